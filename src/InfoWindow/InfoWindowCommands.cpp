// The info window's commands: Apply with its rollback, the date sheets, the code clones and the rename.
#include "InfoWindow/InfoWindowCommands.h"

#include "App/AppDelegate.h"
#include "App/ApplicationEvents.h"
#include "App/Dialogs.h"
#include "App/ItemsMoved.h"
#include "Common/RenameDialog/RenameDialog.h"
#include "Common/Renaming/BasicRenamingStrategy.h"
#include "InfoWindow/DateAdjusterSheet.h"
#include "InfoWindow/DatePickerSheet.h"
#include "InfoWindow/InfoWindowState.h"
#include "Platform/Log.h"
#include "Platform/Threads.h"
#include "Utilities/FileHelpers.h"
#include "Utilities/FileSystem.h"
#include "Utilities/MutableAttributes.h"

#include <cerrno>
#include <map>

namespace {

const InfoWindowState* infoState(const StoreState& state) {
    return dynamic_cast<const InfoWindowState*>(&state);
}

std::optional<std::string> codeOf(const PendingValue& value) {
    const auto* text = valueAs<std::string>(value);
    return text ? std::optional(*text) : std::nullopt;
}

PendingValue codeValue(const std::optional<std::string>& code) {
    return code ? PendingValue(FieldValue(*code)) : PendingValue();
}

// Where an item goes when it takes a new name in its own folder.
Path renamed(const Path& parent, const std::string& newName) {
    return Path(parent.fileSystem(), parent.path() + (parent.hasFinalSeparator() ? "" : "/") + newName);
}

void logUnhandled(const Path& item, EditableField field, const PendingValue& value) {
    logWarning("unhandled update. item={} field={} value={}", item, field, value);
}

// The snapshots the pending edits go into, and the new name.
struct Destinations {
    MutableBasicAttributes basic;
    MutableAppleAttributes finder;
    std::optional<std::string> newName;
};

void place(Destinations& d, const Path& item, EditableField field, const PendingValue& value) {
    auto flag = [&](auto set) {
        if (const auto* b = valueAs<bool>(value)) {
            set(*b);
        }
    };
    switch (field) {
    case EditableField::name:
        if (const auto* text = valueAs<std::string>(value)) {
            d.newName = *text;
        }
        return;
    case EditableField::icon:
        if (const auto* icon = valueAs<IconName>(value)) {
            d.finder.setIcon(*icon);
        }
        return;
    case EditableField::tags:
        if (const auto* tags = valueAs<FinderTagSet>(value)) {
            d.finder.setTags(*tags);
        }
        return;
    case EditableField::nameLocked:
        return flag([&](bool b) { d.finder.setIsNameLocked(b); });
    case EditableField::fileLocked:
        return flag([&](bool b) { d.finder.setIsLocked(b); });
    case EditableField::stationary:
        return flag([&](bool b) { d.finder.setIsStationary(b); });
    case EditableField::typeCode:
        d.finder.setTypeCode(codeOf(value));
        return;
    case EditableField::creatorCode:
        d.finder.setCreatorCode(codeOf(value));
        return;
    case EditableField::hiddenExtension:
        return flag([&](bool b) { d.basic.setIsExtensionHidden(b); });
    case EditableField::invisible:
        return flag([&](bool b) { d.basic.setIsInvisible(b); });
    case EditableField::created:
        if (const auto* date = valueAs<Date>(value)) {
            d.basic.setCreationDate(*date);
        }
        return;
    case EditableField::modified:
        if (const auto* date = valueAs<Date>(value)) {
            d.basic.setLastModifiedDate(*date);
        }
        return;
    case EditableField::accessed:
        // An access date cannot be removed: an edit without date is reported like the other unwritable ones.
        if (const auto* date = valueAs<Date>(value)) {
            d.basic.setLastAccessedDate(*date);
        } else {
            logUnhandled(item, field, value);
        }
        return;
    case EditableField::owner:
    case EditableField::group:
    case EditableField::ownerPermissions:
    case EditableField::groupPermissions:
    case EditableField::globalPermissions:
        logUnhandled(item, field, value);
        return;
    }
}

Error errorOf(const std::exception& e) {
    if (const auto* error = dynamic_cast<const ErrorException*>(&e)) {
        return error->error();
    }
    return Error{"vantrel", 0, e.what()};
}

// Puts both attribute sets back as they were before Apply; failures are only logged.
void rollBack(const Path& item, const MutableBasicAttributes& basicBefore,
              const MutableAppleAttributes& finderBefore) {
    const FileSystem& fs = item.fileSystem();
    try {
        MutableBasicAttributes restore(basicBefore);
        // The writer takes only a snapshot marked changed.
        restore.setIsInvisible(restore.isInvisible());
        fs.updateBasicAttributes(item, restore);
    } catch (const std::exception& e) {
        logError("failed to rollback basic attributes. path={} error={}", item, errorOf(e));
    }
    try {
        fs.updateFinderAttributes(item, finderBefore);
    } catch (const std::exception& e) {
        logError("failed to rollback finder attributes. path={} error={}", item, errorOf(e));
    }
}

void dispatchIfAlive(const std::weak_ptr<AnyStore>& weak, EventPtr event) {
    if (auto store = weak.lock()) {
        store->dispatch(std::move(event));
    }
}

// Reads the Finder view of the item the user chooses and hands it to `record`, on the main thread.
void chooseCodesFrom(AnyStore& store,
                     std::function<EventPtr(const std::shared_ptr<const AppleAttributeView>&)> record) {
    std::weak_ptr<AnyStore> weak = store.weak();
    Dialogs::chooseFile(true, [weak, record = std::move(record)](Path chosen) {
        dispatchIfAlive(weak, record(chosen.fileSystem().finderAttributes(chosen)));
    });
}

std::optional<std::string> typeCodeOf(const std::shared_ptr<const AppleAttributeView>& view) {
    return view ? view->typeCode() : std::nullopt;
}

std::optional<std::string> creatorCodeOf(const std::shared_ptr<const AppleAttributeView>& view) {
    return view ? view->creatorCode() : std::nullopt;
}

void dispatchSheetClosed(const std::shared_ptr<WindowController>& sheet) {
    if (auto* delegate = AppDelegate::shared(); delegate && sheet) {
        delegate->reactor->dispatch(ApplicationEvents::windowClosed(sheet));
    }
}

// Renames the shown item of `kept` with the rule and reports the move, empty when nothing moved.
void renameShownItem(const InfoWindowState& kept, const RenamingStrategy& strategy,
                     const std::weak_ptr<AnyStore>& weak) {
    std::map<Path, Path> moved;
    const auto item = kept.shownItem();
    const auto parent = item ? item->parent() : std::nullopt;
    if (item && parent) {
        auto fail = [&](const Error& error) {
            logError("failed to rename item: {}. error={}", *item, error);
        };
        const auto newName = strategy.apply(item->name());
        if (!newName) {
            fail(newName.error());
        } else if (const auto problem = singleNameProblem(*newName)) {
            fail(Error::posix(EINVAL, *problem));
        } else {
            const Path destination = renamed(*parent, *newName);
            if (const auto result = item->fileSystem().move(*item, destination); !result) {
                fail(result.error());
            } else {
                moved.emplace(*item, destination);
            }
        }
    }
    dispatchIfAlive(weak, std::make_shared<const ItemsMoved>(std::move(moved)));
}

} // namespace

void AcceptChanges::run(const StoreState& state, AnyStore& store) const {
    const auto* s = infoState(state);
    const auto item = s ? s->shownItem() : std::nullopt;
    if (!item) {
        return;
    }
    const FileSystem& fs = item->fileSystem();
    const auto basicView = fs.basicAttributes(*item);
    const auto finderView = fs.finderAttributes(*item);
    if (!basicView || !finderView) {
        store.dispatchEvent<ChangesFailed>(Error::posix(ENOENT, "the item's attributes could not be read"));
        return;
    }
    // The before-values are snapshots: a live view reads some values from disk again when asked.
    const MutableBasicAttributes basicBefore(*basicView);
    const MutableAppleAttributes finderBefore(*finderView);
    Destinations d{basicBefore, finderBefore, std::nullopt};
    for (const auto& [field, value] : s->changes) {
        place(d, *item, field, value);
    }

    std::optional<Error> failure;
    std::optional<Path> destination;
    try {
        if (d.basic.hasChanges()) {
            fs.updateBasicAttributes(*item, d.basic);
        }
        if (d.finder.hasChanges()) {
            fs.updateFinderAttributes(*item, d.finder);
        }
    } catch (const std::exception& e) {
        failure = errorOf(e);
    }
    if (!failure && d.newName) {
        const Path parent = item->parent().value_or(fs.rootPath());
        const Path target = renamed(parent, *d.newName);
        std::optional<Error> moveError;
        if (const auto problem = singleNameProblem(*d.newName)) {
            moveError = Error::posix(EINVAL, *problem);
        } else if (const auto result = fs.move(*item, target); !result) {
            moveError = result.error();
        }
        if (moveError) {
            logError("unable to rename file. path={} destination={} error={}", *item, target, *moveError);
            failure = moveError;
        } else {
            destination = target;
        }
    }

    if (failure) {
        rollBack(*item, basicBefore, finderBefore);
        store.dispatchEvent<ChangesFailed>(*failure);
    } else {
        store.dispatchEvent<ChangesApplied>(destination);
    }
}

void UpdateDate::run(const StoreState& state, AnyStore& store) const {
    const auto* s = infoState(state);
    const auto item = s ? s->shownItem() : std::nullopt;
    if (!item) {
        return;
    }
    const auto dates = Files::dates(*item);
    if (!dates) {
        return;
    }
    std::optional<Date> start;
    switch (field) {
    case EditableField::created:
        start = dates->creation;
        break;
    case EditableField::modified:
        start = dates->lastModified;
        break;
    case EditableField::accessed:
        start = dates->lastAccessed;
        break;
    default:
        return;
    }
    if (!start) {
        return;
    }
    const auto type = timestampType(rawValue(field) - 9);
    std::weak_ptr<AnyStore> weak = store.weak();
    QPointer<QWidget> window = s->window;
    const EditableField edited = field;
    const bool adjusting = adjust;
    Threads::onMain([weak, window, edited, adjusting, date = *start, type] {
        auto callback = [weak, edited](std::optional<Date> result) {
            if (result) {
                dispatchIfAlive(weak, std::make_shared<const FieldUpdated>(edited, FieldValue(*result)));
            } else {
                dispatchIfAlive(weak, std::make_shared<const InterfaceInvalidated>());
            }
        };
        std::shared_ptr<DateSheet> sheet;
        if (adjusting) {
            sheet = WindowController::create<DateAdjusterSheet>(*type, date, callback);
        } else {
            sheet = WindowController::create<DatePickerSheetController>(edited, date, callback);
        }
        std::weak_ptr<DateSheet> weakSheet = sheet;
        sheet->beginSheet(window, [weakSheet] { dispatchSheetClosed(weakSheet.lock()); });
    });
}

void CloneFileType::run(const StoreState&, AnyStore& store) const {
    chooseCodesFrom(store, [](const std::shared_ptr<const AppleAttributeView>& view) -> EventPtr {
        return std::make_shared<const FieldUpdated>(EditableField::typeCode, codeValue(typeCodeOf(view)));
    });
}

void CloneCreator::run(const StoreState&, AnyStore& store) const {
    chooseCodesFrom(store, [](const std::shared_ptr<const AppleAttributeView>& view) -> EventPtr {
        return std::make_shared<const FieldUpdated>(EditableField::creatorCode,
                                                    codeValue(creatorCodeOf(view)));
    });
}

void CloneTypeAndCreator::run(const StoreState&, AnyStore& store) const {
    chooseCodesFrom(store, [](const std::shared_ptr<const AppleAttributeView>& view) -> EventPtr {
        return std::make_shared<const FieldsUpdated>(PendingChanges{
            {EditableField::creatorCode, codeValue(creatorCodeOf(view))},
            {EditableField::typeCode, codeValue(typeCodeOf(view))},
        });
    });
}

void InfoWindowRenameItems::run(const StoreState& state, AnyStore& store) const {
    const auto* s = infoState(state);
    if (!s) {
        return;
    }
    const InfoWindowState kept = *s;
    std::weak_ptr<AnyStore> weak = store.weak();
    Threads::onMain([kept, weak] {
        auto dialog = WindowController::create<RenameDialog>(kept.paths);
        std::weak_ptr<RenameDialog> weakDialog = dialog;
        dialog->beginSheet(kept.window, [weakDialog, kept, weak](int responseCode) {
            auto dialog = weakDialog.lock();
            dispatchSheetClosed(dialog);
            if (responseCode != 1 || !dialog || !dialog->finalStrategy()) {
                return;
            }
            std::shared_ptr<const RenamingStrategy> strategy = dialog->finalStrategy();
            Threads::runInBackground([kept, strategy, weak] { renameShownItem(kept, *strategy, weak); });
        });
    });
}
