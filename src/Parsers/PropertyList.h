// Property-list values, the reader of the older text form, and the one-line text form used in log lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct PlistValue;
struct PlistEntry;

struct PlistArray {
    std::vector<PlistValue> items;
};

// Entries in stored order. Lookups give the first entry of a key.
struct PlistDictionary {
    std::vector<PlistEntry> entries;
    const PlistValue* find(std::string_view key) const;
};

struct PlistData {
    std::string bytes;
};

// Seconds since 2001-01-01 00:00 UTC, the reference date of property lists.
struct PlistDate {
    double seconds = 0;
};

// Texts are always valid UTF-8.
struct PlistValue {
    std::variant<std::string, std::int64_t, double, bool, PlistData, PlistDate, PlistArray, PlistDictionary>
        value;

    const std::string* string() const { return std::get_if<std::string>(&value); }
    const std::int64_t* integer() const { return std::get_if<std::int64_t>(&value); }
    const PlistArray* array() const { return std::get_if<PlistArray>(&value); }
    const PlistDictionary* dictionary() const { return std::get_if<PlistDictionary>(&value); }
};

struct PlistEntry {
    std::string key;
    PlistValue value;
};

// Nesting deeper than this is refused by every reader, so that no input can exhaust the stack.
inline constexpr std::size_t kPlistMaxDepth = 256;
// The most bytes any property-list reader is handed.
inline constexpr std::size_t kPlistMaxInput = 256 * 1024;

// The older text form: dictionaries "{ key = value; }", arrays "( a, b )", quoted and unquoted strings,
// data "<0fbd>", and comments. Every scalar is a string, as that form has no other. Nothing when the bytes
// do not hold exactly one value (surrounding space and comments aside), are not UTF-8, nest too deeply or
// exceed kPlistMaxInput.
std::optional<PlistValue> parseTextPropertyList(std::string_view bytes);

// The value on one line, in the text form: {key = value; …}, (a, b), "quoted" where a string needs it,
// <hex> for data; integers, reals, booleans and dates as plain text. Dictionary keys in sorted order.
std::string plistDescription(const PlistValue& value);
