// The permissions panel.
#include "InfoWindow/PermissionsPanel.h"

#include "Controls/Localizable.h"
#include "InfoWindow/PanelHelpers.h"
#include "Utilities/AttributeViews.h"
#include "Utilities/FileSystem.h"
#include "Utilities/SystemInfo.h"

#include <algorithm>
#include <tuple>

namespace {

// Fills the five pop-ups from the shown item and turns each choice in them into a FieldUpdated
// event on the store. stateDidChange rebuilds the owner and group lists and sets every selection,
// letting a pending edit take the place of the file's own value. The choice handlers touch neither
// the file nor the pop-ups; they only dispatch. The access pop-ups depend on windowDidLoad having
// run, because permissionsChanged reads the bits from the item data stored there.
struct AccessClass {
    FilePermissions read;
    FilePermissions write;
};
constexpr AccessClass kOwner{FilePermissions::ownerRead, FilePermissions::ownerWrite};
constexpr AccessClass kGroup{FilePermissions::groupRead, FilePermissions::groupWrite};
constexpr AccessClass kGlobal{FilePermissions::globalRead, FilePermissions::globalWrite};

// Item 0 no access, 1 read only, 2 read and write.
void representPermissions(QComboBox* popup, const AccessClass& access) {
    // The indices below are fixed, so three items must exist. Items left without data make
    // permissionsChanged drop the choice, because toInt then reports failure.
    if (!popup || popup->count() < 3) {
        return;
    }
    popup->setItemData(0, FilePermissions::none.rawValue);
    popup->setItemData(1, access.read.rawValue);
    // Holds bits of this class alone: for kGroup, groupRead | groupWrite, with nothing of the
    // owner or of everyone else.
    popup->setItemData(2, (access.read | access.write).rawValue);
}

// The item's tag is its index: the number of access bits of the class that are set, so write without
// read also shows as 1.
void selectAccess(QComboBox* popup, const AccessClass& access, FilePermissions permissions) {
    if (!popup) {
        return;
    }
    const int bits = int(permissions.contains(access.read)) + int(permissions.contains(access.write));
    // Both bits set give 1 + 1 = 2, the third item. A pop-up with only two items has no index 2
    // and shows no selection instead.
    popup->setCurrentIndex(bits < popup->count() ? bits : -1);
}

// The pop-up must not be null; both callers test it first. A title that is not in the list makes
// findText return -1, which leaves nothing selected.
void selectTitle(QComboBox* popup, const QString& title) {
    popup->setCurrentIndex(popup->findText(title, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

} // namespace

PermissionsController::PermissionsController()
    : passwdFile(Platform::kPasswdFile), groupFile(Platform::kGroupFile) {}

// Call this once: a second call would connect each pop-up again and dispatch every choice twice.
// The activated signal comes from the user's choice and not from setCurrentIndex, so refilling the
// pop-ups in stateDidChange sends no events back to the store.
void PermissionsController::connectControls() {
    for (QComboBox* popup :
         {ownerPermissionsPopup.data(), groupPermissionsPopup.data(), globalPermissionsPopup.data()}) {
        if (popup) {
            connect(popup, &QComboBox::activated, this, [this, popup] { permissionsChanged(popup); });
        }
    }
    if (ownerPopup) {
        connect(ownerPopup, &QComboBox::activated, this, [this] { ownerChanged(ownerPopup); });
    }
    if (groupPopup) {
        connect(groupPopup, &QComboBox::activated, this, [this] { groupChanged(groupPopup); });
    }
}

void PermissionsController::windowDidLoad() {
    representPermissions(ownerPermissionsPopup, kOwner);
    representPermissions(groupPermissionsPopup, kGroup);
    representPermissions(globalPermissionsPopup, kGlobal);
}

void PermissionsController::stateDidChange(const InfoWindowState& s) {
    const auto shown = s.shownItem();
    if (!shown) {
        return;
    }
    const auto item = s.shownSnapshot();
    const bool known = item && item->posix;
    for (QComboBox* popup : {ownerPopup.data(), groupPopup.data(), ownerPermissionsPopup.data(),
                             groupPermissionsPopup.data(), globalPermissionsPopup.data()}) {
        if (popup) {
            popup->setEnabled(known);
        }
    }
    // Being read, or no longer readable: neither the owner nor the group of the item shown before.
    if (!known) {
        // A snapshot without its POSIX view gives "Unknown"; no snapshot at all gives "Loading…".
        const QString text = Localizable::lookup(item ? "Unknown" : "Loading…");
        for (QComboBox* popup : {ownerPopup.data(), groupPopup.data()}) {
            if (popup) {
                popup->clear();
                popup->addItem(text);
            }
        }
        // Only the selection is dropped here. Clearing the items would lose the permissions
        // windowDidLoad attached to them, which stateDidChange does not restore.
        for (QComboBox* popup :
             {ownerPermissionsPopup.data(), groupPermissionsPopup.data(), globalPermissionsPopup.data()}) {
            if (popup) {
                popup->setCurrentIndex(-1);
            }
        }
        setMarkerVisible(ownerChangedMarker, false);
        setMarkerVisible(groupChangedMarker, false);
        return;
    }
    const MutablePosixFileAttributes* v = &*item->posix;
    const std::string owner = v->owner();
    const std::string group = v->group();

    const std::string shownOwner = pendingValue<std::string>(s, EditableField::owner).value_or(owner);
    if (ownerPopup) {
        // The order is owner, separator, root, separator, then the other accounts from index 4. An
        // owner of root therefore stands at 0 and 2, and selectTitle picks the first. If the
        // accounts cannot be read, the owner and root are still offered.
        ownerPopup->clear();
        ownerPopup->addItem(QString::fromStdString(owner));
        ownerPopup->insertSeparator(ownerPopup->count());
        ownerPopup->addItem(QStringLiteral("root"));
        ownerPopup->insertSeparator(ownerPopup->count());
        if (const auto users = allUsers(passwdFile)) {
            for (const auto& user : *users) {
                if (user != owner && user != "root") {
                    ownerPopup->addItem(QString::fromStdString(user));
                }
            }
        }
        selectTitle(ownerPopup, QString::fromStdString(shownOwner));
    }
    // The names are compared, so a pending edit that equals the present owner shows no marker. The
    // access markers below differ: they show whenever an edit is pending.
    setMarkerVisible(ownerChangedMarker, shownOwner != owner);

    const std::string shownGroup = pendingValue<std::string>(s, EditableField::group).value_or(group);
    if (groupPopup) {
        groupPopup->clear();
        auto groups = allGroups(groupFile).value_or(std::vector<std::string>{group});
        // The item's own group is always there to show, also one the account list leaves out (a name
        // beginning with "_", as Debian's _ssh).
        if (std::ranges::find(groups, group) == groups.end()) {
            groups.push_back(group);
        }
        // Sorts by character code, not by language rules: "_ssh" comes before "adm" but after a
        // name in capitals.
        std::ranges::sort(groups);
        for (const auto& name : groups) {
            groupPopup->addItem(QString::fromStdString(name));
        }
        selectTitle(groupPopup, QString::fromStdString(shownGroup));
    }
    setMarkerVisible(groupChangedMarker, shownGroup != group);

    // Each access pop-up shows its pending edit, else the file's permissions.
    const std::tuple<QComboBox*, QLabel*, const AccessClass&, EditableField> access[] = {
        {ownerPermissionsPopup, ownerPermissionsChangedMarker, kOwner, EditableField::ownerPermissions},
        {groupPermissionsPopup, groupPermissionsChangedMarker, kGroup, EditableField::groupPermissions},
        {globalPermissionsPopup, globalPermissionsChangedMarker, kGlobal, EditableField::globalPermissions},
    };
    for (const auto& [popup, marker, bits, field] : access) {
        // A pending value from permissionsChanged holds one class's bits, while the file's
        // permissions hold all of them. Both work here because selectAccess looks only at the bits
        // of the given class.
        selectAccess(popup, bits, pendingValue<FilePermissions>(s, field).value_or(v->permissions()));
        setMarkerVisible(marker, hasPendingEdit(s, field));
    }
}

void PermissionsController::permissionsChanged(QComboBox* sender) {
    const auto field = fieldOfTag(sender);
    bool ok = false;
    // Zero bits is a real choice, no access, so `ok` and not the value tells whether something was
    // chosen. It stays false without a sender or a selection.
    const int bits = sender && sender->currentIndex() >= 0 ? sender->currentData().toInt(&ok) : 0;
    if (!field || !ok || !reactor) {
        return;
    }
    reactor->dispatchEvent<FieldUpdated>(*field, PendingValue(FilePermissions(bits)));
}

void PermissionsController::ownerChanged(QComboBox*) {
    dispatchChoice(EditableField::owner, ownerPopup);
}

void PermissionsController::groupChanged(QComboBox*) {
    dispatchChoice(EditableField::group, groupPopup);
}

// The item's text is sent as the account name, so items must carry bare names. The "Loading…" and
// "Unknown" texts are kept out because stateDidChange disables the pop-up while it shows one.
void PermissionsController::dispatchChoice(EditableField field, QComboBox* popup) {
    if (!popup || !reactor || popup->currentIndex() < 0) {
        return;
    }
    reactor->dispatchEvent<FieldUpdated>(field, PendingValue(popup->currentText().toStdString()));
}
