// Reading and encoding Finder comments.
#include "Utilities/FinderComment.h"

#include "Platform/Xattr.h"
#include "Utilities/ExtendedAttributes.h"
#include "Utilities/PropertyLists.h"

// Converts between a comment's text and the property list bytes kept in its extended attribute.
// Reading fetches the bytes under the mapped name and then decodes them; a missing attribute, an
// unparsable list and a top object that is no string all give nothing.
std::optional<std::string> finderCommentFromBytes(std::string_view bytes) {
    auto value = parsePropertyList(bytes);
    if (!value || !value->string()) {
        return std::nullopt;
    }
    return *value->string();
}

std::optional<std::string> finderCommentBytes(const std::string& comment) {
    return binaryPropertyList(PlistValue{comment});
}

std::optional<std::string> readFinderComment(const std::string& pathBytes) {
    auto bytes = Platform::getXattr(pathBytes, extendedAttributeNameOnDisk(FinderCommentPropertyName));
    if (!bytes) {
        return std::nullopt;
    }
    return finderCommentFromBytes(*bytes);
}
