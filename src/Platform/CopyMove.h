// Copying and moving items on path bytes, never replacing or merging into an existing item.
#pragma once

#include "Platform/Error.h"

#include <expected>
#include <optional>
#include <string>

namespace Platform {

// Copies the item at `from` to the new path `to`: a folder whole, links as links, FIFOs as FIFOs; mode,
// times and user.* attributes kept. A socket or device fails the copy, and so does a destination that
// exists or lies inside the source folder. On failure everything this copy made is removed again and the
// first error is given.
std::optional<Error> copyItem(const std::string& from, const std::string& to);

// Moves (or renames) the item. Across file systems it copies, then removes the source only once the
// whole copy has succeeded; a mounted volume, or a folder holding one, is refused there. Never replaces an
// existing item.
std::expected<void, Error> moveItem(const std::string& from, const std::string& to);

} // namespace Platform
