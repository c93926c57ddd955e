// Path: lexical rules on the path bytes and the boundaries to Qt text and URLs.
#include "Utilities/Path.h"

#include "Platform/Log.h"
#include "Utilities/FileSystem.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QUrl>

#include <filesystem>
#include <vector>

namespace {

// Names, parents and normal forms are worked out by scanning for "/", without looking at links or
// at whether the item exists; toAbsolutePath alone asks the system, for the working folder. Paths
// derived from another Path keep its file system, while those made from Qt text or URLs get the
// default one. URLs carry the raw bytes percent-encoded in both directions, whereas display text
// is decoded as UTF-8 and may not lead back to the same bytes.
bool isAllSeparators(std::string_view s) {
    return !s.empty() && s.find_first_not_of('/') == std::string_view::npos;
}

// Strips every final "/" but leaves at least one byte, so "///" becomes "/". parent() depends on
// this: if "/a//" lost just one, the last slash found would be the trailing one and the folder
// would be its own parent.
std::string_view withoutTrailingSeparators(std::string_view s) {
    while (s.size() > 1 && s.back() == '/') {
        s.remove_suffix(1);
    }
    return s;
}

// Drops ".", ".." and empty components; ".." above the root stays at the root, above the start of a
// relative path it is kept.
std::string normalized(std::string_view s, bool finalSeparator) {
    const bool absolute = !s.empty() && s.front() == '/';
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Using <= gives the empty piece after a final "/" its turn, and start then passes the size
    // and ends the loop. "a/../../b" pushes "a", pops it, keeps the second ".." and ends as
    // "../b".
    while (start <= s.size()) {
        std::size_t end = s.find('/', start);
        if (end == std::string_view::npos) {
            end = s.size();
        }
        std::string_view part = s.substr(start, end - start);
        if (part.empty() || part == ".") {
            // nothing
        } else if (part == "..") {
            // A kept ".." must not be popped by the next one, or "../.." would collapse to ".".
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!absolute) {
                parts.push_back(part);
            }
        } else {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) {
            out += '/';
        }
        out += parts[i];
    }
    if (out.empty()) {
        out = ".";
    }
    // The root already ends in "/", so the check keeps it from becoming "//".
    if (finalSeparator && out.back() != '/') {
        out += '/';
    }
    return out;
}

} // namespace

Path::Path(const FileSystem& fileSystem, std::string bytes)
    : m_fileSystem(&fileSystem), m_path(std::move(bytes)) {}

Path::Path(std::string bytes) : Path(FileSystems::default_(), std::move(bytes)) {}

std::optional<Path> Path::fromLocalUrl(const QUrl& url) {
    if (!url.isLocalFile()) {
        return std::nullopt;
    }
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    // The fully encoded path is plain ASCII, so toLatin1 loses nothing, and decoding it as bytes
    // lets "%FF" arrive as the byte 0xFF without passing through Unicode text.
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    // "%00" would decode to a NUL byte, which cuts the path short in every system call.
    if (bytes.isEmpty() || bytes.front() != '/' || bytes.contains('\0')) {
        return std::nullopt;
    }
    return Path(bytes.toStdString());
}

Path Path::fromQString(const QString& localPath) {
    return Path(QFile::encodeName(localPath).toStdString());
}

std::string Path::description() const {
    if (m_path.size() > 1 && m_path.back() == '/') {
        return m_path.substr(0, m_path.size() - 1);
    }
    return m_path;
}

std::string Path::name() const {
    if (isAllSeparators(m_path)) {
        return "/";
    }
    std::string_view s = withoutFinalSeparator();
    const std::size_t slash = s.rfind('/');
    return std::string(slash == std::string_view::npos ? s : s.substr(slash + 1));
}

std::optional<Path> Path::parent() const {
    // The absolute form begins with "/" even when the working folder cannot be read, so this
    // recurses only once.
    if (!isAbsolute()) {
        return toAbsolutePath().parent();
    }
    if (isAllSeparators(m_path)) {
        return std::nullopt;
    }
    // For "/a/b/" this leaves "/a/b"; the last slash is at index 2, and the prefix up to and
    // including it gives "/a/".
    std::string_view s = withoutTrailingSeparators(m_path);
    const std::size_t slash = s.rfind('/');
    std::string result = normalized(s.substr(0, slash + 1), true);
    if (result == m_path) {
        return std::nullopt;
    }
    return Path(*m_fileSystem, std::move(result));
}

bool Path::isAbsolute() const {
    return !m_path.empty() && m_path.front() == '/';
}

Path Path::normalize() const {
    return Path(*m_fileSystem, normalized(m_path, !m_path.empty() && m_path.back() == '/'));
}

Path Path::toAbsolutePath() const {
    if (isAbsolute()) {
        return *this;
    }
    std::error_code error;
    std::string cwd = std::filesystem::current_path(error).native();
    if (cwd.empty() || cwd.back() != '/') {
        cwd += '/';
    }
    // A lone "." is dropped, so the result is the folder itself with its final "/". Other dots, as
    // in "./a", stay until normalize() is called.
    return Path(*m_fileSystem, cwd + (m_path == "." ? std::string() : m_path));
}

bool Path::hasFinalSeparator() const {
    return !m_path.empty() && m_path.back() == '/';
}

// The view points into m_path, so it must not outlive this Path or be used after the Path is
// assigned to.
std::string_view Path::withoutFinalSeparator() const {
    std::string_view s = m_path;
    if (s.size() > 1 && s.back() == '/') {
        s.remove_suffix(1);
    }
    return s;
}

QString Path::displayText() const {
    return QString::fromUtf8(description());
}

QString Path::displayName() const {
    return QString::fromUtf8(name());
}

QUrl Path::url() const {
    return QUrl::fromEncoded(QByteArray::fromStdString(uri()), QUrl::StrictMode);
}

std::string Path::uri() const {
    return "file://" +
           QByteArray::fromStdString(toAbsolutePath().path()).toPercentEncoding("/").toStdString();
}

std::string logText(const Path& path) {
    return Log::escaped(path.description());
}
