// The one implementation of FileSystem, on the platform layer's system calls.
#pragma once

#include "Utilities/FileSystem.h"

// Holds no state besides the separator and caches nothing: every call asks the system anew, from any
// thread. The attribute views and writers live in DefaultFileSystemAttributes.cpp.
class DefaultFileSystem final : public FileSystem {
public:
    std::string separator() const override { return m_separator; }
    Path rootPath() const override;
    bool exists(const Path& path) const override;
    void createFile(const Path& path) const override;
    void createDirectory(const Path& path) const override;
    bool isDirectory(const Path& path) const override;
    std::shared_ptr<const BasicAttributeView> basicAttributes(const Path& path) const override;
    std::shared_ptr<const PosixFileAttributeView> posixAttributes(const Path& path) const override;
    std::shared_ptr<const AppleAttributeView> finderAttributes(const Path& path) const override;
    std::shared_ptr<const FullAttributeView> allAttributes(const Path& path) const override;
    std::optional<std::string> volumeName(const Path& path) const override;
    std::optional<Error> copy(const Path& from, const Path& to) const override;
    std::expected<void, Error> move(const Path& from, const Path& to) const override;
    void updateBasicAttributes(const Path& path, const BasicAttributeView& values) const override;
    void updatePosixAttributes(const Path& path, const PosixFileAttributeView& values) const override;
    void updateFinderAttributes(const Path& path, const AppleAttributeView& values) const override;
    std::optional<std::vector<Path>> contentsOf(const Path& directory) const override;

private:
    const std::string m_separator = "/";
};
