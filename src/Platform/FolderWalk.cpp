// Folder walks on getdents64 and *at calls: one descriptor per level, no per-entry path building except
// for the one attribute call that needs a path.
#include "Platform/FolderWalk.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace Platform {
namespace {

// Deeper trees are not entered: each level holds one descriptor open.
constexpr int kMaxDepth = 512;

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

struct Entry {
    std::string name;
    unsigned char type;
};

// Reads a whole folder into `entries` (without "." and ".."), so that its descriptor is free for *at
// calls and its buffer for the next level.
void readEntries(int fd, std::vector<char>& buffer, std::vector<Entry>& entries) {
    entries.clear();
    for (;;) {
        const ssize_t got = ::getdents64(fd, buffer.data(), buffer.size());
        if (got <= 0) {
            if (got < 0 && errno == EINTR) {
                continue;
            }
            return;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* d = reinterpret_cast<const dirent64*>(buffer.data() + at);
            at += d->d_reclen;
            const std::string_view name = d->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            entries.push_back({std::string(name), d->d_type});
        }
    }
}

int openFolderAt(int parent, const std::string& name) {
    return ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Depth first over the real folders on the top folder's device. `visit(fd, entry)` sees every entry of
// every folder reached (fd is the entry's folder) and answers whether the entry is a real folder to enter.
class TreeWalk {
public:
    TreeWalk() : m_buffer(64 * 1024) {}

    template <typename Visit> std::expected<void, Error> run(const std::string& folder, Visit&& visit) {
        Fd top(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct ::stat st {};
        if (top.fd < 0 || ::fstat(top.fd, &st) != 0) {
            return std::unexpected(Error::posix(errno));
        }
        m_device = st.st_dev;
        m_path = folder;
        walk(top.fd, 0, visit);
        return {};
    }

    // The folder whose entries are being visited.
    const std::string& folderPath() const { return m_path; }

private:
    template <typename Visit> void walk(int fd, int depth, Visit& visit) {
        std::vector<Entry> entries;
        readEntries(fd, m_buffer, entries);
        std::vector<std::string> folders;
        for (Entry& entry : entries) {
            if (visit(fd, entry)) {
                folders.push_back(std::move(entry.name));
            }
        }
        if (depth >= kMaxDepth) {
            return;
        }
        for (const std::string& name : folders) {
            Fd child(openFolderAt(fd, name));
            struct ::stat st {};
            if (child.fd < 0 || ::fstat(child.fd, &st) != 0 || st.st_dev != m_device) {
                continue;
            }
            const std::size_t length = m_path.size();
            m_path += '/';
            m_path += name;
            walk(child.fd, depth + 1, visit);
            m_path.resize(length);
        }
    }

    std::vector<char> m_buffer;
    std::string m_path;
    dev_t m_device = 0;
};

// The attribute length of a file in the walk's current folder; stops asking once the device says it
// keeps no attributes (the walk never leaves that device).
class ForkLengths {
public:
    explicit ForkLengths(std::string attribute) : m_attribute(std::move(attribute)) {}

    std::int64_t of(const std::string& folder, const std::string& name) {
        if (!m_supported) {
            return 0;
        }
        m_full.assign(folder).append(1, '/').append(name);
        if (m_full.size() >= PATH_MAX) {
            return 0;
        }
        const ssize_t length = ::lgetxattr(m_full.c_str(), m_attribute.c_str(), nullptr, 0);
        if (length < 0) {
            if (errno == ENOTSUP) {
                m_supported = false;
            }
            return 0;
        }
        return length;
    }

private:
    std::string m_attribute;
    std::string m_full;
    bool m_supported = true;
};

} // namespace

std::expected<std::int64_t, Error> regularFilesSize(const std::string& folder,
                                                    const std::string& forkAttribute) {
    TreeWalk tree;
    ForkLengths forks(forkAttribute);
    std::int64_t total = 0;
    auto done = tree.run(folder, [&](int fd, const Entry& entry) {
        unsigned char type = entry.type;
        struct ::stat st {};
        if (type == DT_REG || type == DT_UNKNOWN) {
            if (::fstatat(fd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                return false;
            }
            type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        if (type == DT_REG) {
            total += st.st_size + forks.of(tree.folderPath(), entry.name);
        }
        return type == DT_DIR;
    });
    if (!done) {
        return std::unexpected(done.error());
    }
    return total;
}

std::expected<FolderCounts, Error> countFolderContents(const std::string& folder, bool recursing) {
    TreeWalk tree;
    FolderCounts counts;
    auto done = tree.run(folder, [&](int fd, const Entry& entry) {
        bool realFolder = entry.type == DT_DIR;
        bool folder = realFolder;
        struct ::stat st {};
        if (entry.type == DT_UNKNOWN && ::fstatat(fd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode)) {
            realFolder = folder = true;
        } else if ((entry.type == DT_UNKNOWN || entry.type == DT_LNK) &&
                   ::fstatat(fd, entry.name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode)) {
            folder = true; // a link to a folder: counted, never entered
        }
        if (!folder) {
            ++counts.files;
            return false;
        }
        if (!recursing) {
            return false;
        }
        ++counts.folders;
        return realFolder;
    });
    if (!done) {
        return std::unexpected(done.error());
    }
    return counts;
}

} // namespace Platform
