// Extended attributes under the "user." mapping, with failures thrown as POSIX errors.
#include "Utilities/ExtendedAttributes.h"

#include "Platform/Xattr.h"

namespace {
// Linux lets ordinary programs name attributes freely only in the "user." namespace, and a name in
// no namespace is refused.
constexpr std::string_view kUserPrefix = "user.";
}

// Applying the mapping twice changes nothing: "a" becomes "user.a", and "user.a" stays so. Both
// spellings therefore name the same attribute.
std::string extendedAttributeNameOnDisk(std::string_view name) {
    if (name.starts_with(kUserPrefix)) {
        return std::string(name);
    }
    return std::string(kUserPrefix) + std::string(name);
}

std::string extendedAttribute(const std::string& pathBytes, std::string_view name) {
    auto value = Platform::getXattr(pathBytes, extendedAttributeNameOnDisk(name));
    if (!value) {
        throw ErrorException(value.error());
    }
    return std::move(*value);
}

std::string extendedAttribute(const Path& path, std::string_view name) {
    return extendedAttribute(path.path(), name);
}

// Data comes before the name, and both are string views, so swapped arguments would still compile.
void setExtendedAttribute(const std::string& pathBytes, std::string_view data, std::string_view name) {
    auto done = Platform::setXattr(pathBytes, extendedAttributeNameOnDisk(name), data);
    if (!done) {
        throw ErrorException(done.error());
    }
}

void setExtendedAttribute(const Path& path, std::string_view data, std::string_view name) {
    setExtendedAttribute(path.path(), data, name);
}

// Code that must carry on when the removal fails, such as Files::setComment, calls
// Platform::removeXattr itself.
void removeExtendedAttribute(const std::string& pathBytes, std::string_view name) {
    auto done = Platform::removeXattr(pathBytes, extendedAttributeNameOnDisk(name));
    if (!done) {
        throw ErrorException(done.error());
    }
}

void removeExtendedAttribute(const Path& path, std::string_view name) {
    removeExtendedAttribute(path.path(), name);
}
