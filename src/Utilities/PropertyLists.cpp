// libplist behind the property-list value model.
#include "Utilities/PropertyLists.h"

#include "Parsers/BinaryPropertyList.h"
#include "Parsers/MacRoman.h"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// Converts between property-list bytes and PlistValue trees. Reading chooses a parser by the
// leading bytes, and only XML goes through libplist, whose nodes fromNode copies into values.
// Writing runs the other way: toNode and NodeMaker call each other to build a libplist tree, which
// is then serialised. A failure at any depth gives up the whole conversion, so no partial result
// comes out. Freeing a libplist node frees its children, so PlistPtr owns roots and nodes not yet
// attached, while nodes met during reading are borrowed.
struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// The byte order mark is looked for before the white space, so it counts only at the very start.
// Input that fails this test goes to the text reader, not to libplist.
bool startsLikeXml(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    while (!bytes.empty() && (bytes.front() == ' ' || bytes.front() == '\t' || bytes.front() == '\r' ||
                              bytes.front() == '\n')) {
        bytes.remove_prefix(1);
    }
    return bytes.starts_with("<?xml") || bytes.starts_with("<!DOCTYPE") || bytes.starts_with("<plist");
}

// The root has depth 0, and a depth equal to kPlistMaxDepth is still accepted. A null node, such
// as the root after failed XML parsing, gives nothing.
std::optional<PlistValue> fromNode(plist_t node, std::size_t depth) {
    if (!node || depth > kPlistMaxDepth) {
        return std::nullopt;
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return PlistValue{b != 0};
    }
    case PLIST_UINT: {
        std::uint64_t n = 0;
        plist_get_uint_val(node, &n);
        // Binary property lists keep signed 64-bit integers; libplist hands them over unsigned.
        return PlistValue{static_cast<std::int64_t>(n)};
    }
    case PLIST_UID: {
        std::uint64_t n = 0;
        // A UID becomes an ordinary integer value, so it can no longer be told from one, and
        // writing it back makes an integer node.
        plist_get_uid_val(node, &n);
        return PlistValue{static_cast<std::int64_t>(n)};
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return PlistValue{d};
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        std::uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        // A null pointer with length 0 is taken as an empty string; with any other length it is a
        // failure.
        if (!text && length != 0) {
            return std::nullopt;
        }
        std::string value(text ? text : "", text ? static_cast<std::size_t>(length) : 0);
        if (!isValidUtf8(value)) {
            return std::nullopt;
        }
        return PlistValue{std::move(value)};
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        // The pointer belongs to the node, so the bytes are copied by length, which also keeps any
        // NUL among them.
        const char* bytes = plist_get_data_ptr(node, &length);
        return PlistValue{
            PlistData{std::string(bytes ? bytes : "", bytes ? static_cast<std::size_t>(length) : 0)}};
    }
    case PLIST_DATE: {
        std::int32_t seconds = 0;
        std::int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        // 5 seconds and 250000 microseconds become 5.25.
        return PlistValue{PlistDate{seconds + microseconds / 1e6}};
    }
    case PLIST_ARRAY: {
        PlistArray array;
        const std::uint32_t count = plist_array_get_size(node);
        array.items.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            auto item = fromNode(plist_array_get_item(node, i), depth + 1);
            if (!item) {
                return std::nullopt;
            }
            array.items.push_back(std::move(*item));
        }
        return PlistValue{std::move(array)};
    }
    case PLIST_DICT: {
        PlistDictionary dictionary;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        if (!iter) {
            return std::nullopt;
        }
        // The iterator is released with free, and owning it here covers the early returns inside
        // the loop.
        std::unique_ptr<void, decltype(&std::free)> iterOwner(iter, &std::free);
        for (;;) {
            char* rawKey = nullptr;
            plist_t item = nullptr;
            // Each call hands over a key that the caller must free, so it gets an owner before
            // anything can leave the loop. A null item marks the end.
            plist_dict_next_item(node, iter, &rawKey, &item);
            std::unique_ptr<char, decltype(&std::free)> key(rawKey, &std::free);
            if (!item) {
                break;
            }
            std::string name = key ? key.get() : "";
            if (!isValidUtf8(name)) {
                return std::nullopt;
            }
            auto value = fromNode(item, depth + 1);
            if (!value) {
                return std::nullopt;
            }
            dictionary.entries.push_back({std::move(name), std::move(*value)});
        }
        return PlistValue{std::move(dictionary)};
    }
    default:
        return std::nullopt;
    }
}

// Declared ahead because NodeMaker calls it for the children of arrays and dictionaries.
PlistPtr toNode(const PlistValue& value, std::size_t depth);

bool storable(const std::string& text) {
    return isValidUtf8(text) && text.find('\0') == std::string::npos;
}

// Visitor with an overload for each kind of value; depth is that of the node being made, and a
// null result means the value cannot be written.
struct NodeMaker {
    std::size_t depth;
    PlistPtr operator()(const std::string& s) const {
        // libplist only ever gets valid UTF-8, and takes texts up to their first NUL: one holding a NUL
        // cannot be written whole.
        return storable(s) ? PlistPtr(plist_new_string(s.c_str())) : nullptr;
    }
    PlistPtr operator()(std::int64_t n) const {
        // The cast mirrors the one in fromNode: -1 goes out as the largest unsigned 64-bit number
        // and is cast back to -1.
        return PlistPtr(plist_new_uint(static_cast<std::uint64_t>(n)));
    }
    PlistPtr operator()(double d) const { return PlistPtr(plist_new_real(d)); }
    PlistPtr operator()(bool b) const { return PlistPtr(plist_new_bool(b ? 1 : 0)); }
    PlistPtr operator()(const PlistData& data) const {
        return PlistPtr(plist_new_data(data.bytes.data(), data.bytes.size()));
    }
    PlistPtr operator()(const PlistDate& date) const {
        // libplist keeps dates as 32-bit seconds.
        if (!(date.seconds >= INT32_MIN && date.seconds <= INT32_MAX)) {
            return nullptr;
        }
        const auto seconds = static_cast<std::int32_t>(date.seconds);
        // The cast truncates toward zero, so -1.5 splits into -1 second and -500000 microseconds,
        // which add up to the same date.
        return PlistPtr(plist_new_date(seconds, static_cast<std::int32_t>((date.seconds - seconds) * 1e6)));
    }
    PlistPtr operator()(const PlistArray& array) const {
        PlistPtr node(plist_new_array());
        for (const PlistValue& item : array.items) {
            PlistPtr child = toNode(item, depth + 1);
            if (!child) {
                return nullptr;
            }
            // The array takes ownership, hence the release. If a later item fails, freeing the
            // array node also frees the children already attached.
            plist_array_append_item(node.get(), child.release());
        }
        return node;
    }
    PlistPtr operator()(const PlistDictionary& dictionary) const {
        PlistPtr node(plist_new_dict());
        for (const auto& [key, item] : dictionary.entries) {
            PlistPtr child = toNode(item, depth + 1);
            if (!child || !storable(key)) {
                return nullptr;
            }
            // The dictionary takes ownership of the child. Setting a key it already has replaces
            // the earlier value, so the last of several equal keys wins.
            plist_dict_set_item(node.get(), key.c_str(), child.release());
        }
        return node;
    }
};

PlistPtr toNode(const PlistValue& value, std::size_t depth) {
    if (depth > kPlistMaxDepth) {
        return nullptr;
    }
    return std::visit(NodeMaker{depth}, value.value);
}

} // namespace

std::optional<PlistValue> parsePropertyList(std::string_view bytes) {
    if (bytes.size() > kPlistMaxInput) {
        return std::nullopt;
    }
    if (bytes.starts_with("bplist")) {
        // Our own reader: libplist 2.2 aborts on a dictionary key holding a NUL byte.
        return parseBinaryPropertyList(bytes);
    }
    if (!startsLikeXml(bytes)) {
        return parseTextPropertyList(bytes);
    }
    // libplist only ever gets valid UTF-8, and XML holds no NUL.
    if (!isValidUtf8(bytes) || bytes.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    // The parser's return code is not needed: if parsing fails, raw stays null and fromNode turns
    // that into nothing.
    plist_t raw = nullptr;
    plist_from_xml(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &raw);
    PlistPtr root(raw);
    return fromNode(root.get(), 0);
}

std::optional<std::string> binaryPropertyList(const PlistValue& value) {
    PlistPtr root = toNode(value, 0);
    if (!root) {
        return std::nullopt;
    }
    // libplist wants a fresh null pointer to fill.
    char* out = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root.get(), &out, &length);
    if (!out) {
        return std::nullopt;
    }
    // Copied by length because the binary form can contain NUL bytes, and before the buffer goes
    // back to libplist.
    std::string bytes(out, length);
    plist_to_bin_free(out);
    return bytes;
}
