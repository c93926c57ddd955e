#!/usr/bin/env bash
# Sets up, builds and starts Vantrel.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/setup.sh"
exec "${VANTREL_BUILD_DIR:-$here/build}/vantrel" "$@"
