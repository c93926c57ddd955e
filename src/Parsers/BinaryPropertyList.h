// The reader of binary property lists ("bplist00"): the trailer, the offset table and the object table,
// with every offset and count checked, cycles refused and the size of the result bounded.
#pragma once

#include "Parsers/PropertyList.h"

#include <optional>
#include <string_view>

// Nothing for bytes that are not a well-formed binary property list, exceed kPlistMaxInput, nest deeper
// than kPlistMaxDepth, refer to themselves, would expand (through shared objects) past a bounded size, or
// hold a text that is not ASCII (single-byte strings) or well-formed UTF-16 or UTF-8.
std::optional<PlistValue> parseBinaryPropertyList(std::string_view bytes);
