// How an info window's state folds its events, and how an edit is told apart from the file's value.
#include "InfoWindow/InfoWindowState.h"

#include "App/ItemsMoved.h"
#include "App/ItemsTrashed.h"
#include "InfoWindow/ShownItem.h"
#include "Parsers/TextBytes.h"
#include "Platform/Log.h"
#include "Platform/MountedVolumes.h"
#include "Platform/Threads.h"
#include "Utilities/AttributeViews.h"
#include "Utilities/FileSystem.h"

#include <chrono>

namespace {

// Bytes are compared first; only when they differ are both texts brought to NFC. So "é" stored as
// C3 A9 equals "é" stored as 65 CC 81, and a name that differs only in its composition is no edit.
bool sameText(const std::string& a, const std::string& b) {
    if (a == b) {
        return true;
    }
    // Normalizing needs valid UTF-8, so text that is not valid matches only byte for byte.
    if (!isValidUtf8(a) || !isValidUtf8(b)) {
        return false;
    }
    return nfc(a) == nfc(b);
}

// A missing value, or one of another kind, equals nothing here, so such an edit stays pending. The
// flag, date and access comparisons below treat it the same way.
bool textEquals(const PendingValue& value, const std::string& current) {
    const auto* text = valueAs<std::string>(value);
    return text && sameText(*text, current);
}

bool flagEquals(const PendingValue& value, bool current) {
    const auto* flag = valueAs<bool>(value);
    return flag && *flag == current;
}

// An item without this date differs from whatever date is entered, so the edit is kept.
bool dateEquals(const PendingValue& value, const std::optional<Date>& current) {
    const auto* date = valueAs<Date>(value);
    return date && current && *date == *current;
}

// Both absent, or both the same text.
bool codeEquals(const PendingValue& value, const std::optional<std::string>& current) {
    // For a code, an edit without value means "no code". It is no change on a file that has none,
    // but a real edit on a file whose code is "TEXT".
    if (!value) {
        return !current;
    }
    return current && textEquals(value, *current);
}

// The same read and write bits of the field's class.
bool accessEquals(const PendingValue& value, EditableField field, FilePermissions current) {
    // Both sides are masked before comparing. With a mask of 0600, 0644 and 0755 both give 0600
    // and count as equal, so bits outside the field's class do not make an edit.
    const auto* permissions = valueAs<FilePermissions>(value);
    const auto bits = accessBits(field);
    return permissions && bits && (*permissions & *bits) == (current & *bits);
}

// Applies the edit-tracking rule for one pair.
void track(PendingChanges& changes, const InfoWindowState& state, EditableField field,
           const PendingValue& value) {
    // The comparison uses the state before the event. Ticking a box stores an edit; unticking it
    // matches the file again and erases the entry, so no empty change is left for Apply.
    if (state.isField(field, value)) {
        changes.erase(field);
    } else {
        changes[field] = value;
    }
}

} // namespace

Date currentDate() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // Rounds down instead of towards zero, so the nanoseconds stay between 0 and 999,999,999 even
    // before 1970: -0.25 s becomes -1 s and 750,000,000 ns.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
    return Date{seconds.count(), static_cast<std::int32_t>(nanoseconds.count())};
}

InfoWindowState::InfoWindowState() : lastUpdate(currentDate()) {}

std::optional<Path> InfoWindowState::shownItem() const {
    // Covers both the -1 of a window whose items are all gone and the initial index 0 while paths
    // is still empty.
    if (displayed < 0 || displayed >= static_cast<int>(paths.size())) {
        return std::nullopt;
    }
    return paths[static_cast<std::size_t>(displayed)];
}

std::vector<Path> InfoWindowState::selectedItems() const {
    if (auto item = shownItem()) {
        return {*item};
    }
    return {};
}

bool InfoWindowState::shownItemMayWait() const {
    const auto item = shownItem();
    return item && Platform::itemMayWait(item->toAbsolutePath().path());
}

// Takes one of three ways: the stored worker reading for an item that may wait, a fresh reading
// off the main thread, or the reading cached for the main thread.
std::shared_ptr<const ItemSnapshot> InfoWindowState::shownSnapshot() const {
    const auto item = shownItem();
    if (!item) {
        return nullptr;
    }
    if (shownItemMayWait()) {
        // A snapshot of another item is withheld, so the panels do not show its values under the
        // new name. An older reading of the same item is still returned, whatever its generation.
        return snapshot && snapshot->item.isSameItem(*item) ? snapshot : nullptr;
    }
    // The cache below has no lock and belongs to the main thread, so other threads read for
    // themselves.
    if (!Threads::isMainThread()) {
        return ItemSnapshot::read(*item);
    }
    // The panels of one redraw ask one after another for the same state: one reading serves them all.
    struct Last {
        std::optional<Path> item;
        std::uint64_t generation = 0;
        Date lastUpdate;
        std::shared_ptr<const ItemSnapshot> read;
    };
    // One cache serves all info windows. Two windows on the same item can have equal generations,
    // since each counts from 0; lastUpdate, set when each state is constructed, helps tell them
    // apart.
    static Last last;
    if (!last.read || last.item != *item || last.generation != generation || last.lastUpdate != lastUpdate) {
        last = Last{*item, generation, lastUpdate, ItemSnapshot::read(*item)};
    }
    return last.read;
}

bool InfoWindowState::needsRead() const {
    const auto item = shownItem();
    if (!item || !shownItemMayWait()) {
        return false;
    }
    // A reading is wanted when there is none, when it is of another item, or when it is out of
    // date. If ChangesApplied raises readGeneration from 1 to 2, this stays true until an ItemRead
    // carrying 2 is folded.
    return !snapshot || !snapshot->item.isSameItem(*item) || snapshotGeneration != readGeneration;
}

bool InfoWindowState::isField(EditableField field, const PendingValue& value) const {
    const auto item = shownItem();
    if (!item) {
        return false;
    }
    // The name comes from the path alone, so it can be compared even when the attributes cannot be
    // read or have not arrived yet.
    if (field == EditableField::name) {
        return textEquals(value, item->name());
    }
    std::shared_ptr<const BasicAttributeView> basic;
    std::shared_ptr<const PosixFileAttributeView> posix;
    std::shared_ptr<const AppleAttributeView> finder;
    if (shownItemMayWait()) {
        // Compared with what a worker read: the handler never waits on the mount. Before the reading
        // arrives the edit is kept.
        const auto shot = snapshot && snapshot->item.isSameItem(*item) ? snapshot : nullptr;
        if (shot && shot->readable()) {
            // These pointers share ownership of the whole snapshot while pointing at one view
            // inside it, so the views stay valid for as long as they are used here.
            basic = std::shared_ptr<const BasicAttributeView>(shot, &*shot->basic);
            posix = std::shared_ptr<const PosixFileAttributeView>(shot, &*shot->posix);
            finder = std::shared_ptr<const AppleAttributeView>(shot, &*shot->finder);
        }
    } else {
        const FileSystem& fs = item->fileSystem();
        basic = fs.basicAttributes(*item);
        posix = fs.posixAttributes(*item);
        finder = fs.finderAttributes(*item);
    }
    // An item that cannot be read has nothing to compare with: the edit is kept, and Apply reports it.
    if (!basic || !posix || !finder) {
        return false;
    }
    switch (field) {
    case EditableField::name:
        return textEquals(value, item->name());
    case EditableField::hiddenExtension:
        return flagEquals(value, basic->isExtensionHidden());
    case EditableField::invisible:
        return flagEquals(value, basic->isInvisible());
    case EditableField::nameLocked:
        return flagEquals(value, finder->isNameLocked());
    case EditableField::fileLocked:
        return flagEquals(value, finder->isLocked());
    case EditableField::stationary:
        return flagEquals(value, finder->isStationary());
    case EditableField::created:
        return dateEquals(value, basic->creationDate());
    case EditableField::modified:
        return dateEquals(value, basic->lastModifiedDate());
    case EditableField::accessed:
        return dateEquals(value, basic->lastAccessedDate());
    case EditableField::owner:
        return textEquals(value, posix->owner());
    case EditableField::group:
        return textEquals(value, posix->group());
    case EditableField::typeCode:
        return codeEquals(value, finder->typeCode());
    case EditableField::creatorCode:
        return codeEquals(value, finder->creatorCode());
    case EditableField::ownerPermissions:
    case EditableField::groupPermissions:
    case EditableField::globalPermissions:
        return accessEquals(value, field, posix->permissions());
    // Icons and tags are not compared with the file, so tracking such an edit keeps it even if it
    // restores the old value.
    case EditableField::icon:
    case EditableField::tags:
        return false;
    }
    return false;
}

// Folds one event into a copy. `*this` remains the state before the event, which several branches
// need for comparison.
InfoWindowState InfoWindowState::handle(const StoreEvent& event, Effects&) const {
    InfoWindowState next = *this;
    // Raised for every event, even one no branch handles, so the next redraw reads a local item
    // anew.
    ++next.generation;
    if (dynamic_cast<const Initialized*>(&event) || dynamic_cast<const ChangesApplied*>(&event) ||
        dynamic_cast<const ChangesFailed*>(&event) || dynamic_cast<const SelectedPathUpdated*>(&event) ||
        dynamic_cast<const ItemsTrashed*>(&event) || dynamic_cast<const ItemsMoved*>(&event)) {
        // ItemRead must stay out of this list: if it raised the number, each reading would be out
        // of date on arrival and needsRead would ask for another without end.
        ++next.readGeneration;
    }
    if (dynamic_cast<const ChangesApplied*>(&event) || dynamic_cast<const ChangesFailed*>(&event)) {
        next.applying = false;
    }
    if (const auto* e = dynamic_cast<const ItemRead*>(&event)) {
        const auto item = shownItem();
        // A reading may arrive after the person picked another item; it is then dropped.
        if (e->snapshot && item && e->snapshot->item.isSameItem(*item)) {
            next.snapshot = e->snapshot;
            // The number comes from the event, not from the current state: a reading begun before
            // a write keeps its older number, so needsRead still asks for a new one.
            next.snapshotGeneration = e->readGeneration;
        }
    } else if (dynamic_cast<const ApplyStarted*>(&event)) {
        next.applying = true;
    } else if (const auto* e = dynamic_cast<const Initialized*>(&event)) {
        next.paths = e->paths;
        next.itemIds.clear();
        for (std::size_t i = 0; i < e->paths.size(); ++i) {
            // Three items get 0, 1 and 2. Trashing the middle one later leaves 0 and 2, so the ids
            // are not indexes.
            next.itemIds.push_back(i);
        }
    } else if (const auto* e = dynamic_cast<const WindowLoaded*>(&event)) {
        next.window = e->window;
    } else if (const auto* e = dynamic_cast<const FieldUpdated*>(&event)) {
        track(next.changes, *this, e->field, e->value);
    } else if (const auto* e = dynamic_cast<const FieldsUpdated*>(&event)) {
        for (const auto& [field, value] : e->update) {
            track(next.changes, *this, field, value);
        }
    } else if (dynamic_cast<const InterfaceInvalidated*>(&event)) {
        next.lastUpdate = currentDate();
    } else if (dynamic_cast<const StateReset*>(&event)) {
        next.changes.clear();
    } else if (const auto* e = dynamic_cast<const ChangesApplied*>(&event)) {
        if (e->replacementPath && shownItem()) {
            // Replaced in place, so the renamed item keeps its position and its id.
            next.paths[static_cast<std::size_t>(displayed)] = *e->replacementPath;
        }
        next.changes.clear();
    } else if (const auto* e = dynamic_cast<const ChangesFailed*>(&event)) {
        logError("failed to apply changes. patah={} err={}", shownItem(), e->error);
    } else if (const auto* e = dynamic_cast<const SelectedPathUpdated*>(&event)) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (paths[i].isSameItem(e->path)) {
                next.displayed = static_cast<int>(i);
                break;
            }
        }
        next.changes.clear();
    } else if (const auto* e = dynamic_cast<const ItemsTrashed*>(&event)) {
        if (e->error) {
            logError("failed to delete some items. error={}", *e->error);
        }
        std::vector<Path> kept;
        std::vector<std::uint64_t> keptIds;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (!e->contains(paths[i])) {
                kept.push_back(paths[i]);
                if (i < itemIds.size()) {
                    keptIds.push_back(itemIds[i]);
                }
            }
        }
        // Keeps the index within the remaining items. With three items and the last one shown,
        // trashing it gives min(2, 1) = 1; with none left the result is -1.
        next.displayed = std::min(displayed, static_cast<int>(kept.size()) - 1);
        // When everything was trashed, paths keeps its old entries; the index -1 alone says that
        // no item is shown.
        if (!kept.empty()) {
            next.paths = std::move(kept);
            next.itemIds = std::move(keptIds);
        }
        // The edits were made for the item shown before: written to the one now shown, they would rename
        // or re-date an item the person never edited.
        const auto before = shownItem();
        const auto after = next.shownItem();
        if (before && after && !before->isSameItem(*after)) {
            next.changes.clear();
        }
    } else if (const auto* e = dynamic_cast<const ItemsMoved*>(&event)) {
        // Paths are changed in place for all the window's items, so the shown index and the ids
        // still fit.
        for (auto& path : next.paths) {
            if (auto moved = e->newPath(path)) {
                path = *moved;
            }
        }
        // A new name the item now has is no edit any more (a rename a failed Apply could not undo): kept,
        // it would make every later Apply try the same rename again and fail.
        if (const auto name = next.changes.find(EditableField::name);
            name != next.changes.end() && next.isField(EditableField::name, name->second)) {
            // The check above asks `next`, not `*this`, because only `next` holds the moved path
            // whose name is compared.
            next.changes.erase(name);
        }
    }
    return next;
}
