// The Files helpers.
#include "Utilities/FileHelpers.h"

#include "Platform/FolderWalk.h"
#include "Platform/Xattr.h"
#include "Utilities/ExtendedAttributes.h"
#include "Utilities/FileSystem.h"
#include "Utilities/FinderComment.h"

#include <cerrno>

// Answers small questions about one item and puts write errors into words. Dates, kind and the
// folder test go through the path's own file system, while the comment and the folder count hand
// the path's text to lower-level helpers. Failed reads come back as an empty optional or a
// default, not as an error.
std::optional<FileDates> Files::dates(const Path& path) {
    const auto basic = path.fileSystem().basicAttributes(path);
    if (!basic) {
        return std::nullopt;
    }
    return FileDates{basic->creationDate(), basic->lastModifiedDate(), basic->lastAccessedDate()};
}

std::optional<std::string> Files::comment(const Path& path) {
    return readFinderComment(path.path());
}

void Files::setComment(const Path& path, const std::optional<std::string>& text) {
    const std::string name = extendedAttributeNameOnDisk(FinderCommentPropertyName);
    // An empty string is still a text, so it goes to the write branch; only an absent optional
    // removes the attribute.
    if (text) {
        if (auto bytes = finderCommentBytes(*text)) {
            (void)Platform::setXattr(path.path(), name, *bytes);
        }
        // Returns even when no bytes were made, since falling through would delete the stored
        // comment.
        return;
    }
    (void)Platform::removeXattr(path.path(), name);
}

// The order decides: a view that is both package and directory gives package.
FileType Files::type(const FullAttributeView& view) {
    if (view.isAlias()) {
        return FileType::alias;
    }
    if (view.isPackage()) {
        return FileType::package;
    }
    if (view.isSymbolicLink()) {
        return FileType::symbolicLink;
    }
    if (view.isDirectory()) {
        return FileType::directory;
    }
    return FileType::regular;
}

FileType Files::type(const Path& path) {
    const auto view = path.fileSystem().allAttributes(path);
    return view ? type(*view) : FileType::regular;
}

std::optional<ContentCounts> Files::countContents(const Path& path, bool recursing) {
    const FileSystem& fileSystem = path.fileSystem();
    // Both tests follow links, so a link to a folder passes and a dangling one gives nothing.
    if (!fileSystem.exists(path) || !fileSystem.isDirectory(path)) {
        return std::nullopt;
    }
    auto counts = Platform::countFolderContents(path.path(), recursing);
    // A folder that cannot be listed counts as empty; counts short of descriptors are no counts at all.
    if (!counts && Platform::isOutOfDescriptors(counts.error())) {
        // Nothing, rather than zeros, makes a counting walk in FolderSizes leave its outcome out
        // of the cache.
        return std::nullopt;
    }
    return counts ? ContentCounts{counts->files, counts->folders} : ContentCounts{};
}

Error Files::refusalInWords(const Error& error, const Path& item, bool extendedAttributes) {
    // Text that differs from the system's wording for the code marks an error already explained,
    // which passes through unchanged.
    if (error.domain != "posix" || error.text != Error::posix(error.code).text) {
        return error;
    }
    const std::string name = "“" + item.name() + "”";
    switch (error.code) {
    case EPERM:
    case EACCES:
        return Error::posix(error.code, "You do not have permission to change " + name + ".");
    case EROFS:
        return Error::posix(error.code, name + " is on a read-only file system, which takes no changes.");
    case ENOSPC:
    case EDQUOT:
        return Error::posix(error.code, "There is not enough space left on the disk to change " + name + ".");
    case EOPNOTSUPP:
        if (extendedAttributes) {
            return Error::posix(error.code,
                                "The file system of " + name + " cannot hold extended attributes.");
        }
        return error;
    // Here the item is taken as the one in the way, so a caller must pass the occupied
    // destination, not the source.
    case EEXIST:
        return existingItem(item);
    default:
        return error;
    }
}

Error Files::existingItem(const Path& inTheWay) {
    const std::string name = inTheWay.name();
    const auto folder = inTheWay.parent();
    // Without a parent the phrase stays unquoted: … already exists in this folder.
    const std::string where = folder ? "“" + folder->name() + "”" : std::string("this folder");
    return Error::posix(EEXIST, "An item named “" + name + "” already exists in " + where + ".");
}
