// Reads the local account files with the C library's own entry parsers.
#include "Platform/Accounts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <type_traits>

namespace Platform {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

bool isAccountName(const char* name) {
    return name && name[0] != '\0' && name[0] != '+' && name[0] != '-';
}

// Reads past the rest of the current line; false at the end of the file.
bool skipLine(std::FILE* stream) {
    char chunk[4096];
    while (std::fgets(chunk, sizeof chunk, stream)) {
        if (std::strchr(chunk, '\n')) {
            return true;
        }
    }
    return false;
}

// Walks the entries with `next` (fgetpwent_r or fgetgrent_r), growing the line buffer on ERANGE: the
// reader rewinds to the start of the entry it could not hold, so the retry reads it again, up to a limit.
template <typename Entry, typename Next>
std::expected<std::vector<std::string>, Error> readNames(const std::string& file, Next next) {
    std::unique_ptr<std::FILE, FileCloser> stream(std::fopen(file.c_str(), "re"));
    if (!stream) {
        return std::unexpected(Error::posix(errno));
    }
    std::vector<std::string> names;
    std::vector<char> buffer(4096);
    constexpr std::size_t kMaxBuffer = 1 << 20;
    for (;;) {
        Entry entry{};
        Entry* result = nullptr;
        const int rc = next(stream.get(), &entry, buffer.data(), buffer.size(), &result);
        if (rc == ERANGE && buffer.size() < kMaxBuffer) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc == ERANGE) {
            // One entry too long to hold (a group with a huge member list) is left out, not the others.
            if (!skipLine(stream.get())) {
                break;
            }
            continue;
        }
        if (rc == ENOENT || (rc == 0 && !result)) {
            break;
        }
        if (rc != 0) {
            return std::unexpected(Error::posix(rc));
        }
        if constexpr (std::is_same_v<Entry, passwd>) {
            if (isAccountName(entry.pw_name)) {
                names.emplace_back(entry.pw_name);
            }
        } else {
            if (isAccountName(entry.gr_name)) {
                names.emplace_back(entry.gr_name);
            }
        }
    }
    // The parsers report a failed read as the end of the file; a folder, for one, must not pass as empty.
    if (std::ferror(stream.get())) {
        return std::unexpected(Error::posix(errno ? errno : EIO));
    }
    return names;
}

} // namespace

std::expected<std::vector<std::string>, Error> userNames(const std::string& passwdFile) {
    return readNames<passwd>(passwdFile, ::fgetpwent_r);
}

std::expected<std::vector<std::string>, Error> groupNames(const std::string& groupFile) {
    return readNames<group>(groupFile, ::fgetgrent_r);
}

} // namespace Platform
