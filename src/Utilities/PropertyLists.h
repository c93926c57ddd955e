// Property lists in every form the system reads (XML through libplist, binary and the older text form by
// our own readers) and the binary form it writes through libplist. Free of Qt so that the fuzz build can
// take it.
#pragma once

#include "Parsers/PropertyList.h"

#include <optional>
#include <string>
#include <string_view>

// Binary ("bplist00"), XML, or else the older text form. Nothing for bytes that do not parse, exceed
// kPlistMaxInput, nest deeper than kPlistMaxDepth or hold text that is not UTF-8.
std::optional<PlistValue> parsePropertyList(std::string_view bytes);

// The binary form, version 00. Nothing when the value nests too deeply or holds a text (or key) that is
// not UTF-8 or holds a NUL, which could not be written whole.
std::optional<std::string> binaryPropertyList(const PlistValue& value);
