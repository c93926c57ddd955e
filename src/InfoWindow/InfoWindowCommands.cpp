// The info window's commands: Apply with its rollback, the date sheets, the code clones and the rename.
#include "InfoWindow/InfoWindowCommands.h"

#include "App/AppDelegate.h"
#include "App/ApplicationEvents.h"
#include "App/Dialogs.h"
#include "App/ItemsMoved.h"
#include "Common/RenameDialog/BatchRename.h"
#include "Common/RenameDialog/RenameDialog.h"
#include "Common/Renaming/BasicRenamingStrategy.h"
#include "Controls/Localizable.h"
#include "InfoWindow/DateAdjusterSheet.h"
#include "InfoWindow/DatePickerSheet.h"
#include "InfoWindow/InfoWindowState.h"
#include "InfoWindow/ShownItem.h"
#include "Platform/Desktop/Alerts.h"
#include "Platform/Log.h"
#include "Platform/MountedVolumes.h"
#include "Platform/Threads.h"
#include "Utilities/FileHelpers.h"
#include "Utilities/FileSizeCache.h"
#include "Utilities/FileSystem.h"
#include "Utilities/MutableAttributes.h"

#include <algorithm>
#include <cerrno>
#include <map>

namespace {

// Returns null for any state that is not an info window's. Every command here that uses its state
// goes through this cast and stops on null, so such a state makes it do nothing.
const InfoWindowState* infoState(const StoreState& state) {
    return dynamic_cast<const InfoWindowState*>(&state);
}

// A pending value without text becomes "no code", which place() passes on to the setter. This is
// the reverse of codeValue.
std::optional<std::string> codeOf(const PendingValue& value) {
    const auto* text = valueAs<std::string>(value);
    return text ? std::optional(*text) : std::nullopt;
}

// An absent code becomes an empty pending value, so cloning from an item without a code records
// "no code" as an edit rather than skipping the field.
PendingValue codeValue(const std::optional<std::string>& code) {
    return code ? PendingValue(FieldValue(*code)) : PendingValue();
}

// Where an item goes when it takes a new name in its own folder.
Path renamed(const Path& parent, const std::string& newName) {
    // The separator is added only when the parent's path lacks one: "/a" and "x" give "/a/x",
    // while "/" and "x" give "/x" and not "//x".
    return Path(parent.fileSystem(), parent.path() + (parent.hasFinalSeparator() ? "" : "/") + newName);
}

// What Apply writes: the snapshots the pending edits go into, the new name, and the locked flag, which is
// written apart: an immutable item takes no other change, so it is unlocked first and locked last.
struct Destinations {
    MutableBasicAttributes basic;
    MutableAppleAttributes finder;
    MutablePosixFileAttributes posix;
    bool posixChanged = false;
    std::optional<std::string> newName;
    std::optional<bool> locked;
};

// Hands the pending value to `set` when it is of kind T; an edit holding anything else is refused.
template <typename T, typename Set>
std::optional<Error> placeAs(EditableField field, const PendingValue& value, Set set) {
    if (const auto* held = valueAs<T>(value)) {
        set(*held);
        return std::nullopt;
    }
    return Error::posix(EINVAL,
                        "the edit of " + std::string(caseName(field)) + " holds no value it can take");
}

// Puts one pending edit where Apply writes it.
std::optional<Error> place(Destinations& d, EditableField field, const PendingValue& value) {
    using Text = std::string;
    switch (field) {
    case EditableField::name:
        return placeAs<Text>(field, value, [&](const Text& name) { d.newName = name; });
    case EditableField::icon:
        // The Finder writer refuses it: this system keeps no custom icons.
        return placeAs<IconName>(field, value, [&](const IconName& icon) { d.finder.setIcon(icon); });
    case EditableField::tags:
        return placeAs<FinderTagSet>(field, value, [&](const FinderTagSet& tags) { d.finder.setTags(tags); });
    case EditableField::typeCode:
        d.finder.setTypeCode(codeOf(value));
        return std::nullopt;
    case EditableField::creatorCode:
        d.finder.setCreatorCode(codeOf(value));
        return std::nullopt;
    case EditableField::created:
        return placeAs<Date>(field, value, [&](const Date& date) { d.basic.setCreationDate(date); });
    case EditableField::modified:
        return placeAs<Date>(field, value, [&](const Date& date) { d.basic.setLastModifiedDate(date); });
    case EditableField::accessed:
        if (!value) {
            return Error::posix(EINVAL, "an item's access date cannot be removed");
        }
        return placeAs<Date>(field, value, [&](const Date& date) { d.basic.setLastAccessedDate(date); });
    case EditableField::hiddenExtension:
        return placeAs<bool>(field, value, [&](bool on) { d.basic.setIsExtensionHidden(on); });
    case EditableField::invisible:
        return placeAs<bool>(field, value, [&](bool on) { d.basic.setIsInvisible(on); });
    case EditableField::nameLocked:
        return placeAs<bool>(field, value, [&](bool on) { d.finder.setIsNameLocked(on); });
    case EditableField::stationary:
        return placeAs<bool>(field, value, [&](bool on) { d.finder.setIsStationary(on); });
    case EditableField::fileLocked:
        return placeAs<bool>(field, value, [&](bool on) { d.locked = on; });
    case EditableField::owner:
        d.posixChanged = true;
        return placeAs<Text>(field, value, [&](const Text& name) { d.posix.setOwner(name); });
    case EditableField::group:
        d.posixChanged = true;
        return placeAs<Text>(field, value, [&](const Text& name) { d.posix.setGroup(name); });
    case EditableField::ownerPermissions:
    case EditableField::groupPermissions:
    case EditableField::globalPermissions:
        d.posixChanged = true;
        // Only the bits of the field's own class change: the three edits go into one mode.
        return placeAs<FilePermissions>(field, value, [&](FilePermissions chosen) {
            const FilePermissions bits = accessBits(field).value_or(FilePermissions::none);
            d.posix.setPermissions(FilePermissions((d.posix.permissions().rawValue & ~bits.rawValue) |
                                                   (chosen & bits).rawValue));
        });
    }
    return std::nullopt;
}

// A rename refused because the name is taken names the item in the way; other refusals name the item.
Error moveRefusal(const Error& error, const Path& item, const Path& target) {
    return error.code == EEXIST ? Files::existingItem(target) : Files::refusalInWords(error, item);
}

// An ErrorException carries its Error through unchanged. Any other exception is wrapped with code
// 0 and its what() text, so the callers handle a single type.
Error errorOf(const std::exception& e) {
    if (const auto* error = dynamic_cast<const ErrorException*>(&e)) {
        return error->error();
    }
    return Error{"vantrel", 0, e.what()};
}

// One Apply of the shown item's pending edits: each write in turn, and on a failure the undoing of every
// write that was begun, the failed one included.
class ApplyRun {
public:
    ApplyRun(const Path& item, const BasicAttributeView& basic, const AppleAttributeView& finder,
             const PosixFileAttributeView& posix)
        : m_item(item), m_fs(item.fileSystem()), m_basicBefore(basic, SnapshotSizes::leftUnread),
          m_finderBefore(finder, SnapshotSizes::leftUnread),
          m_posixBefore(posix), m_plan{m_basicBefore, m_finderBefore, m_posixBefore,
                                       false,         std::nullopt,   std::nullopt} {}

    // Nothing on success; else the error of the failed write, after the rollback.
    std::optional<Error> run(const PendingChanges& changes) {
        for (const auto& [field, value] : changes) {
            if (auto refused = place(m_plan, field, value)) {
                return refused;
            }
        }
        // A name beginning with "." hides an item whatever its flag says: clearing the flag under such a
        // name (the one it has, or the one Apply gives it) would leave it invisible and report it shown.
        if (changes.contains(EditableField::invisible) && !m_plan.basic.isInvisible() &&
            m_plan.newName.value_or(m_item.name()).starts_with('.')) {
            return Error::posix(EINVAL, "an item whose name begins with “.” is always invisible");
        }
        // A locked item takes no change while it stays locked; the kernel's bare EPERM would not say why.
        if (m_finderBefore.isLocked() && m_plan.locked != false &&
            std::any_of(changes.begin(), changes.end(),
                        [](const auto& change) { return change.first != EditableField::fileLocked; })) {
            return Error::posix(EPERM, "the item is locked: unlock it to change it");
        }
        try {
            write();
        } catch (const ErrorException& e) {
            rollBack();
            return e.error();
        } catch (const std::exception& e) {
            rollBack();
            return errorOf(e);
        }
        return std::nullopt;
    }

    // Where the item is now: the new name once renamed (and not moved back).
    const std::optional<Path>& destination() const { return m_destination; }

private:
    void write() {
        const bool wasLocked = m_finderBefore.isLocked();
        if (m_plan.locked == false && wasLocked) {
            m_finderBegun = true;
            setLocked(m_item, false);
            m_plan.finder.setIsLocked(false);
        }
        if (m_plan.basic.hasChanges()) {
            m_basicBegun = true;
            m_fs.updateBasicAttributes(m_item, m_plan.basic);
        }
        if (m_plan.finder.hasChanges()) {
            m_finderBegun = true;
            m_fs.updateFinderAttributes(m_item, m_plan.finder);
        }
        if (m_plan.posixChanged) {
            m_posixBegun = true;
            m_fs.updatePosixAttributes(m_item, m_plan.posix);
        }
        if (m_plan.newName) {
            rename(*m_plan.newName);
        }
        if (m_plan.locked == true && !wasLocked) {
            m_finderBegun = true;
            setLocked(m_destination.value_or(m_item), true);
        }
    }

    void setLocked(const Path& where, bool locked) const {
        const auto view = m_fs.finderAttributes(where);
        if (!view) {
            throw ErrorException(Error::posix(ENOENT, "the item's attributes could not be read"));
        }
        MutableAppleAttributes values(*view, SnapshotSizes::leftUnread);
        values.setIsLocked(locked);
        m_fs.updateFinderAttributes(where, values);
    }

    void rename(const std::string& newName) {
        const Path parent = m_item.parent().value_or(m_fs.rootPath());
        const Path target = renamed(parent, newName);
        std::optional<Error> moveError;
        if (const auto problem = singleNameProblem(newName)) {
            moveError = Error::posix(EINVAL, *problem);
        } else if (const auto result = m_fs.move(m_item, target); !result) {
            moveError = moveRefusal(result.error(), m_item, target);
        }
        if (moveError) {
            logError("unable to rename file. path={} destination={} error={}", m_item, target, *moveError);
            throw ErrorException(*moveError);
        }
        m_destination = target;
        FolderSizes::itemRenamed(m_item, target);
    }

    // Puts back what was begun, the rename first, so that the attributes are restored on the item where
    // it was; the Finder attributes last, since they lock an item that was locked.
    void rollBack() {
        Path where = m_item;
        if (m_destination) {
            if (const auto back = m_fs.move(*m_destination, m_item); !back) {
                logError("failed to rollback rename. path={} destination={} error={}", m_item, *m_destination,
                         back.error());
                where = *m_destination;
            } else {
                FolderSizes::itemRenamed(*m_destination, m_item);
                m_destination.reset();
            }
        }
        if (m_basicBegun) {
            try {
                MutableBasicAttributes restore(m_basicBefore);
                // The writer takes only a snapshot marked changed.
                restore.setIsInvisible(restore.isInvisible());
                m_fs.updateBasicAttributes(where, restore);
            } catch (const std::exception& e) {
                logError("failed to rollback basic attributes. path={} error={}", where, errorOf(e));
            }
        }
        if (m_posixBegun) {
            try {
                // The whole mode as it was read, after the owner and group: a chown cleared the set-id bits.
                MutablePosixFileAttributes restore(m_posixBefore);
                restore.setRestoresWholeMode(true);
                m_fs.updatePosixAttributes(where, restore);
            } catch (const std::exception& e) {
                logError("failed to rollback posix attributes. path={} error={}", where, errorOf(e));
            }
        }
        if (m_finderBegun) {
            try {
                m_fs.updateFinderAttributes(where, m_finderBefore);
            } catch (const std::exception& e) {
                logError("failed to rollback finder attributes. path={} error={}", where, errorOf(e));
            }
        }
    }

    const Path m_item;
    const FileSystem& m_fs;
    // The before-values are snapshots: a live view reads some values from disk again when asked.
    const MutableBasicAttributes m_basicBefore;
    const MutableAppleAttributes m_finderBefore;
    const MutablePosixFileAttributes m_posixBefore;
    Destinations m_plan;
    std::optional<Path> m_destination;
    bool m_basicBegun = false;
    bool m_finderBegun = false;
    bool m_posixBegun = false;
};

// Tells the person, over the info window, what did not happen to which item (`message` names it with %1)
// and why.
void alertFailure(const QPointer<QWidget>& window, const QString& message, const Path& item,
                  const Error& error) {
    Threads::onMain([window, message, name = item.displayName(), text = QString::fromStdString(error.text)] {
        Alert alert;
        alert.message = Localizable::lookup(message).arg(name);
        alert.informativeText = asSentence(text);
        alert.window = window;
        Alerts::shared()->show(alert, {});
    });
}

// Sheets, dialogs and background work can finish after the store is gone; the event is then
// dropped. While dispatch runs, the locked pointer keeps the store alive.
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
        // A chosen item on a mount that may wait is read on a worker.
        if (Platform::itemMayWait(chosen.toAbsolutePath().path())) {
            runWhereItMayWait([weak, record, chosen] {
                dispatchIfAlive(weak, record(chosen.fileSystem().finderAttributes(chosen)));
            });
            return;
        }
        dispatchIfAlive(weak, record(chosen.fileSystem().finderAttributes(chosen)));
    });
}

// A null view counts as an item without a code, so the clone commands need no null check of their
// own.
std::optional<std::string> typeCodeOf(const std::shared_ptr<const AppleAttributeView>& view) {
    return view ? view->typeCode() : std::nullopt;
}

std::optional<std::string> creatorCodeOf(const std::shared_ptr<const AppleAttributeView>& view) {
    return view ? view->creatorCode() : std::nullopt;
}

// The closing is reported to the application's reactor, not to the info window's store. A sheet
// that is already gone arrives here as null and is ignored.
void dispatchSheetClosed(const std::shared_ptr<WindowController>& sheet) {
    if (auto* delegate = AppDelegate::shared(); delegate && sheet) {
        delegate->reactor->dispatch(ApplicationEvents::windowClosed(sheet));
    }
}

} // namespace

bool AcceptChanges::apply(const StoreState& state, AnyStore& store) {
    const auto* s = infoState(state);
    const auto item = s ? s->shownItem() : std::nullopt;
    if (!item) {
        return false;
    }
    const FileSystem& fs = item->fileSystem();
    const auto basicView = fs.basicAttributes(*item);
    const auto finderView = fs.finderAttributes(*item);
    const auto posixView = fs.posixAttributes(*item);
    std::optional<Error> failure;
    std::optional<Path> destination;
    if (!basicView || !finderView || !posixView) {
        failure = Error::posix(ENOENT, "the item's attributes could not be read");
    } else {
        ApplyRun run(*item, *basicView, *finderView, *posixView);
        failure = run.run(s->changes);
        destination = run.destination();
    }
    if (!failure) {
        store.dispatchEvent<ChangesApplied>(destination);
        return true;
    }
    // A rename that could not be undone leaves the item under its new name: the window follows it there.
    if (destination) {
        store.dispatchEvent<ItemsMoved>(std::map<Path, Path>{{*item, *destination}});
    }
    store.dispatchEvent<ChangesFailed>(*failure);
    alertFailure(s->window, QStringLiteral("The changes to “%1” could not be applied."), *item, *failure);
    return false;
}

bool AcceptChanges::runOffTheMainThread(const StoreState& state, AnyStore& store,
                                        std::function<void(bool applied)> then) {
    const auto* s = infoState(state);
    if (!s || !Threads::isMainThread() || !s->shownItemMayWait()) {
        return false;
    }
    // The window shows that it is applying and keeps answering; the outcome comes back as events.
    store.dispatchEvent<ApplyStarted>();
    runWhereItMayWait([kept = *s, weak = store.weak(), then = std::move(then)] {
        if (const auto target = weak.lock()) {
            const bool applied = apply(kept, *target);
            if (then) {
                then(applied);
            }
        }
    });
    return true;
}

void AcceptChanges::run(const StoreState& state, AnyStore& store) const {
    if (!runOffTheMainThread(state, store, nullptr)) {
        apply(state, store);
    }
}

void UpdateDate::run(const StoreState& state, AnyStore& store) const {
    const auto* s = infoState(state);
    const auto item = s ? s->shownItem() : std::nullopt;
    if (!item) {
        return;
    }
    // An item on a mount that may wait is not read here: the sheet starts from the dates the window shows,
    // or from a reading on a worker when it has none yet.
    if (Threads::isMainThread() && s->shownItemMayWait()) {
        if (const auto shown = s->shownSnapshot(); shown && shown->dates()) {
            openSheet(*s, store, *shown->dates());
            return;
        }
        runWhereItMayWait([command = *this, kept = *s, weak = store.weak()] {
            const auto dates = Files::dates(*kept.shownItem());
            const auto target = weak.lock();
            if (dates && target) {
                command.openSheet(kept, *target, *dates);
            }
        });
        return;
    }
    const auto dates = Files::dates(*item);
    if (!dates) {
        return;
    }
    openSheet(*s, store, *dates);
}

void UpdateDate::openSheet(const InfoWindowState& state, AnyStore& store, const FileDates& dates) const {
    const InfoWindowState* s = &state;
    std::optional<Date> start;
    switch (field) {
    case EditableField::created:
        start = dates.creation;
        break;
    case EditableField::modified:
        start = dates.lastModified;
        break;
    case EditableField::accessed:
        start = dates.lastAccessed;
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
        // A sheet that gives back the date it started from changes nothing, and drops no edit made before.
        auto callback = [weak, edited, date](std::optional<Date> result) {
            if (result && *result != date) {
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

// The user's choice arrives later as a FieldUpdated event. The code is only a pending edit until
// Apply, and it is dropped if the shown item already has the same one.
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

// Both codes come from one reading of the chosen item and travel in one event, so subscribers
// never see one without the other.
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
        // Only the shown item is renamed, so it is the only one the dialog counts and previews.
        std::vector<Path> renamed;
        if (const auto item = kept.shownItem()) {
            renamed.push_back(*item);
        }
        auto dialog = WindowController::create<RenameDialog>(std::move(renamed));
        std::weak_ptr<RenameDialog> weakDialog = dialog;
        dialog->beginSheet(kept.window, [weakDialog, kept, weak](int responseCode) {
            auto dialog = weakDialog.lock();
            dispatchSheetClosed(dialog);
            if (responseCode != 1 || !dialog || !dialog->finalStrategy()) {
                return;
            }
            BatchRename::start(kept.window, dialog->reactor->state().items, dialog->finalStrategy(), weak);
        });
    });
}
