// DefaultFileSystem's attribute views and writers.
#include "Utilities/DefaultFileSystem.h"

#include <cerrno>

std::shared_ptr<const BasicAttributeView> DefaultFileSystem::basicAttributes(const Path&) const {
    return nullptr;
}

std::shared_ptr<const PosixFileAttributeView> DefaultFileSystem::posixAttributes(const Path&) const {
    return nullptr;
}

std::shared_ptr<const AppleAttributeView> DefaultFileSystem::finderAttributes(const Path&) const {
    return nullptr;
}

std::shared_ptr<const FullAttributeView> DefaultFileSystem::allAttributes(const Path&) const {
    return nullptr;
}

void DefaultFileSystem::updateBasicAttributes(const Path&, const BasicAttributeView&) const {
    throw ErrorException(Error::posix(ENOTSUP));
}

void DefaultFileSystem::updatePosixAttributes(const Path&, const PosixFileAttributeView&) const {
    throw ErrorException(Error::posix(ENOTSUP));
}

void DefaultFileSystem::updateFinderAttributes(const Path&, const AppleAttributeView&) const {
    throw ErrorException(Error::posix(ENOTSUP));
}
