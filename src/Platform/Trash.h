// Our own freedesktop.org trash, working on path bytes: the item's own trash folder, an info file
// written first, then one rename into the trash that never replaces anything.
#pragma once

#include "Platform/Error.h"

#include <expected>
#include <string>

namespace Platform {

struct TrashFolder {
    std::string folder; // holds files/ and info/
    std::string topdir; // the volume's top folder for a volume trash; empty for the home trash
};

// The trash an item goes to, chosen by the item itself (never following a final link): the home trash
// ($XDG_DATA_HOME/Trash) when the item is on its device, else the trash of the item's volume. Missing
// trash folders (and a missing data home below the home folder) are made 0700; a missing home folder is
// never made. A trash folder, its files/ and info/ are used only as real folders (no link) of this user
// that nobody else may write into: one of ours that others may write into is tightened to 0700, any
// other is refused.
std::expected<TrashFolder, Error> trashFolderFor(const std::string& item);

// The trash on the volume whose top folder is `topdir`, for the user `uid`: "$topdir/.Trash/$uid" when
// ".Trash" is a real folder (no link) with the sticky bit and its "$uid" passes the checks above, else
// "$topdir/.Trash-$uid".
std::expected<TrashFolder, Error> volumeTrashFolder(const std::string& topdir, unsigned uid);

// Moves the item at the absolute path into its trash and gives the item's path there. Nothing is ever
// copied, deleted or replaced: when the move fails, the info file is removed again and the item stays.
// An item inside any trash's files/ or info/ is refused with EINVAL. A name too long for its info file
// is shortened in files/; the info file's Path= keeps the whole original.
std::expected<std::string, Error> moveToTrash(const std::string& item);

// The same into a trash already chosen for the item. The trash's folders are checked again and held
// open for the move, which works relative to them and to the item's folder, so that a folder swapped
// for a link since the trash was chosen is refused rather than followed. A volume trash records the
// item's path relative to the volume's top folder, the home trash its absolute path.
std::expected<std::string, Error> moveIntoTrash(const std::string& item, const TrashFolder& trash);

} // namespace Platform
