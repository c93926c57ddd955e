// The reader of binary property lists ("bplist00"): the trailer, the offset table and the object table,
// with every offset and count checked, cycles refused and the size of the result bounded.
#pragma once

#include "Parsers/PropertyList.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Nothing for bytes that are not a well-formed binary property list, exceed kPlistMaxInput, nest deeper
// than kPlistMaxDepth, refer to themselves, would expand (through shared objects) past a bounded size, or
// hold a text that is not ASCII (single-byte strings) or well-formed UTF-16 or UTF-8.
std::optional<PlistValue> parseBinaryPropertyList(std::string_view bytes);

// The elements of a binary property list whose top object is an array, each read on its own: an element
// that cannot be read (a damaged text, a bad reference) is nothing and hides no other. Nothing when the
// bytes are no binary property list or its top is no array.
std::optional<std::vector<std::optional<PlistValue>>> parseBinaryPropertyListArray(std::string_view bytes);

// An element of a rewritten top array: the element at this index of the old one, or a new text.
using KeptOrNewElement = std::variant<std::size_t, std::string>;

// The binary property list `bytes` with its top array replaced by `elements`. Every object of the old list
// stays as it was, byte for byte, so a kept element keeps what this reader cannot make sense of; a new text
// must be UTF-8. Nothing when `bytes` has no top array or the result would not fit.
std::optional<std::string> withBinaryPropertyListArray(std::string_view bytes,
                                                       const std::vector<KeptOrNewElement>& elements);
