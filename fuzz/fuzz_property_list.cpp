// Fuzz target: the property-list readers (binary and XML through libplist, the text form) and what is read
// out of their values: label lists, tag lists and the one-line description; a parsed value is also written
// back in the binary form and read again; a binary list's top array is read element by element, and
// rewritten keeping its elements and adding a text, which must read back with the same elements.
#include "Parsers/BinaryPropertyList.h"
#include "Parsers/LabelList.h"
#include "Parsers/PropertyList.h"
#include "Parsers/TagList.h"
#include "Utilities/PropertyLists.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {
void exercise(const PlistValue& value) {
    (void)labelListEntries(value);
    (void)userTagNames(value);
    (void)plistDescription(value);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)xdgTagNames(bytes);
    (void)xdgTagText(bytes, {"added", "\xC3\xA9t\xC3\xA9"});
    if (const auto entries = parseBinaryPropertyListArray(bytes)) {
        (void)userTagNames(*entries);
        auto kept = keptUserTagEntries(*entries, {{"Red", "Red\n6"}, {"Zw\xC3\xB6lf", "Zw\xC3\xB6lf\n0"}});
        if (const auto rewritten = withBinaryPropertyListArray(bytes, kept)) {
            const auto again = parseBinaryPropertyListArray(*rewritten);
            if (!again || again->size() != kept.size()) {
                std::abort();
            }
        }
    }
    if (const auto text = parseTextPropertyList(bytes)) {
        exercise(*text);
    }
    if (const auto value = parsePropertyList(bytes)) {
        exercise(*value);
        if (const auto binary = binaryPropertyList(*value)) {
            (void)parsePropertyList(*binary);
        }
    }
    return 0;
}
