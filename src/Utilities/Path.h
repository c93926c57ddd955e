// A file-system item: the file system it lives on and its absolute POSIX path, kept as bytes.
#pragma once

#include <QHashFunctions>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class FileSystem;
class QString;
class QUrl;

class Path {
public:
    // `bytes` is the POSIX path exactly as the file system names it (not necessarily UTF-8). A folder
    // may be written with a final "/"; that makes a different Path (equality compares the bytes).
    Path(const FileSystem& fileSystem, std::string bytes);
    // On FileSystems::default_().
    explicit Path(std::string bytes);
    // From Qt (panels, drops): the local file of the URL, turned into bytes with QFile::encodeName.
    static std::optional<Path> fromLocalUrl(const QUrl& url);
    static Path fromQString(const QString& localPath);

    const FileSystem& fileSystem() const { return *m_fileSystem; }
    // The POSIX path handed to every system call.
    const std::string& path() const { return m_path; }
    // The path without one final "/" ("/" stays "/"); what is shown and logged.
    std::string description() const;
    // The last component, without a final "/"; the name of "/" is "/".
    std::string name() const;
    // The containing folder, ending in "/", worked out lexically; nothing for "/".
    std::optional<Path> parent() const;
    bool isAbsolute() const;
    // Removes ".", ".." and doubled "/" lexically, keeping a final "/".
    Path normalize() const;
    // Relative paths are taken against the current working folder.
    Path toAbsolutePath() const;
    // Whether the path ends in "/" (a folder entry of contentsOf, a search result folder).
    bool hasFinalSeparator() const;
    // The same item without a final "/", for "same item" decisions.
    std::string_view withoutFinalSeparator() const;
    bool isSameItem(const Path& other) const { return withoutFinalSeparator() == other.withoutFinalSeparator(); }

    // Text shown to a person (invalid bytes as U+FFFD).
    QString displayText() const;
    QString displayName() const;
    // file:// URL built from the bytes.
    QUrl url() const;
    std::string uri() const;

    bool operator==(const Path& other) const { return m_path == other.m_path; }
    bool operator!=(const Path& other) const { return m_path != other.m_path; }
    bool operator<(const Path& other) const { return m_path < other.m_path; }

private:
    const FileSystem* m_fileSystem;
    std::string m_path;
};

template <> struct std::hash<Path> {
    std::size_t operator()(const Path& p) const noexcept { return std::hash<std::string>{}(p.path()); }
};

inline size_t qHash(const Path& p, size_t seed = 0) noexcept {
    return qHash(QByteArrayView(p.path().data(), qsizetype(p.path().size())), seed);
}

// Log text of a path: its description.
std::string logText(const Path& path);
