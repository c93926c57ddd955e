// Helpers for the file-system tests: making fixture items, running an action as another user.
#pragma once

#include "Platform/ItemAttributes.h"
#include "Support/FuseMount.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace FileSystemTestSupport {

// The helper program of one file-system action, beside this test executable.
inline std::string helperPath() {
    return TestSupport::helperBesideThisTest("vantrel_fs_helper");
}

// Runs the helper action as the unprivileged user 65534 when we are root, else as ourselves; gives its
// standard output: one "result=" line, then the captured "log=" lines.
inline QString runAsOtherUser(const QStringList& arguments) {
    const QString helper = QString::fromStdString(helperPath());
    QProcess process;
    if (::geteuid() == 0) {
        QStringList all{"--reuid=65534", "--regid=65534", "--clear-groups", helper};
        all += arguments;
        process.start("setpriv", all);
    } else {
        process.start(helper, arguments);
    }
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Lowers the soft limit on open descriptors while it lives.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t soft) {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        struct rlimit lowered = m_saved;
        lowered.rlim_cur = soft;
        m_set = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;
    bool set() const { return m_set; }

private:
    struct rlimit m_saved {};
    bool m_set = false;
};

inline bool isThere(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The bytes of the item's extended attribute `name` (with its namespace), not following a link; nothing
// when it has none.
inline std::optional<std::string> rawAttribute(const std::string& path, const std::string& name) {
    char buffer[4096];
    const ssize_t n = ::lgetxattr(path.c_str(), name.c_str(), buffer, sizeof buffer);
    return n < 0 ? std::nullopt : std::optional(std::string(buffer, static_cast<std::size_t>(n)));
}

// Sets the item's extended attribute `name` (with its namespace) to the bytes, not following a link.
inline void setRawAttribute(const std::string& path, const std::string& name, const std::string& bytes) {
    ASSERT_EQ(::lsetxattr(path.c_str(), name.c_str(), bytes.data(), bytes.size(), 0), 0)
        << name << " on " << path;
}

// Clears the immutable flag of the items when the test ends, so that its folder can be removed.
struct Unlocker {
    std::vector<std::string> paths;
    ~Unlocker() {
        for (const auto& path : paths) {
            (void)Platform::setItemImmutable(path, false);
        }
    }
};

} // namespace FileSystemTestSupport

#include <sys/mount.h>

namespace FileSystemTestSupport {

// A mount made for one test and undone when it ends; `made()` is false where we may not mount.
class ScopedMount {
public:
    // A fresh file system of `type` at `target`, or with `bindSource`, that folder bound there.
    explicit ScopedMount(const std::string& target, const std::string& bindSource = {},
                         const char* type = "tmpfs")
        : m_target(target) {
        const int result = bindSource.empty()
                               ? ::mount("vantrel-test", target.c_str(), type, 0, nullptr)
                               : ::mount(bindSource.c_str(), target.c_str(), nullptr, MS_BIND, nullptr);
        m_made = result == 0;
    }
    ~ScopedMount() {
        if (m_made) {
            ::umount2(m_target.c_str(), MNT_DETACH);
        }
    }
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;
    bool made() const { return m_made; }

private:
    std::string m_target;
    bool m_made = false;
};

} // namespace FileSystemTestSupport

namespace FileSystemTestSupport {

// Removes a tree of any depth, relative to open folders (std::filesystem gives up past PATH_MAX).
inline void removeDeepTree(int parent, const std::string& name) {
    const int folder = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        ::unlinkat(parent, name.c_str(), 0);
        return;
    }
    if (DIR* dir = ::fdopendir(::dup(folder))) {
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string child = entry->d_name;
            if (child != "." && child != "..") {
                names.push_back(child);
            }
        }
        ::closedir(dir);
        for (const std::string& child : names) {
            removeDeepTree(folder, child);
        }
    }
    ::close(folder);
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// A chain of folders too deep for a path to name, made relative to open folders and removed again when
// it goes out of scope: `levels` folders with 20-byte names in the new folder `root`, each holding one
// file of (level + 1) bytes and, every third level where the file system takes them, a resource fork of
// `level` bytes.
class DeepChain {
public:
    DeepChain(std::string root, int levels) : root(std::move(root)) {
        ::mkdir(this->root.c_str(), 0755);
        int folder = ::open(this->root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int level = 0; level < levels && folder >= 0; ++level) {
            addFile(folder, level);
            char name[32];
            std::snprintf(name, sizeof name, "level-%04d-long-name", level);
            const int next = ::mkdirat(folder, name, 0755) == 0
                                 ? ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                 : -1;
            ::close(folder);
            folder = next;
            folders += next >= 0 ? 1 : 0;
        }
        if (folder >= 0) {
            ::close(folder);
        }
    }
    ~DeepChain() { removeDeepTree(AT_FDCWD, root); }
    DeepChain(const DeepChain&) = delete;
    DeepChain& operator=(const DeepChain&) = delete;

    const std::string root;
    std::int64_t total = 0; // every file's size plus its fork
    std::int64_t files = 0;
    std::int64_t folders = 0;
    bool forks = true; // whether the forks could be written

private:
    void addFile(int folder, int level) {
        const int file = ::openat(folder, "file", O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        if (file < 0) {
            return;
        }
        const std::string bytes(std::size_t(level + 1), 'x');
        if (::write(file, bytes.data(), bytes.size()) == ssize_t(bytes.size())) {
            total += level + 1;
        }
        if (forks && level % 3 == 0) {
            if (::fsetxattr(file, "user.com.apple.ResourceFork", bytes.data(), std::size_t(level), 0) == 0) {
                total += level;
            } else {
                forks = false;
            }
        }
        ::close(file);
        ++files;
    }
};

} // namespace FileSystemTestSupport
