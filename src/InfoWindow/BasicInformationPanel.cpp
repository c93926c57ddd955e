// The basic information panel.
#include "InfoWindow/BasicInformationPanel.h"

#include "Controls/Localizable.h"
#include "Formatters/FileSizeFormatter.h"
#include "InfoWindow/DateText.h"
#include "InfoWindow/InfoWindowCommands.h"
#include "InfoWindow/PanelHelpers.h"
#include "Platform/Desktop/IconImages.h"
#include "Platform/Log.h"
#include "Platform/Threads.h"
#include "Utilities/FileHelpers.h"
#include "Utilities/FileSizeCache.h"
#include "Utilities/FileSystem.h"

#include <QStandardItemModel>
#include <QVariant>

// Draws the shown item's attributes into the panel's widgets and turns edits of the name and dates
// into store events or commands. connectControls runs once, before the first redraw, because it
// saves the layout titles that later redraws put back. Each call of stateDidChange then rewrites
// the widgets from the state, preferring a pending edit to the file's own value. A date pop-up
// carries its choices as item data, a Date or a keyword string, which onDateChanged reads back to
// decide what to dispatch. The handlers change no widget themselves; they only hand the edit to
// the store.
Q_DECLARE_METATYPE(Date)

namespace {

// What the date pop-ups' items stand for, besides dates.
const QString kNow = QStringLiteral("now");
const QString kSet = QStringLiteral("set");
const QString kAdjust = QStringLiteral("adjust");
const QString kNone = QStringLiteral("none");

// Positions in a date pop-up's item list, so they must change together with the layout's item
// order. Positions 1 and 4 have no constant, as nothing here addresses them by number.
constexpr int kCurrentItem = 0;
constexpr int kNowItem = 2;
constexpr int kRelatedItem = 3;
constexpr int kSetItem = 5;
constexpr int kAdjustItem = 6;
constexpr int kNoneItem = 7;
// No file system of this platform takes a new creation date.
constexpr bool kCreationDateWritable = false;
// Where a pop-up keeps the title its item 3 has in the layout.
constexpr int kLayoutTitleRole = Qt::UserRole + 1;

// The layout marks a separator with the title "-".
void makeSeparators(QComboBox* popup) {
    auto* model = qobject_cast<QStandardItemModel*>(popup->model());
    for (int i = 0; i < popup->count(); ++i) {
        if (popup->itemText(i) == QLatin1String("-")) {
            popup->setItemText(i, QString());
            // QComboBox's own delegate recognises a separator by this exact value in this role and
            // draws a line instead of text.
            popup->setItemData(i, QStringLiteral("separator"), Qt::AccessibleDescriptionRole);
            if (model) {
                // Without flags the item can be neither highlighted nor chosen. Only a
                // QStandardItemModel offers flags per item, hence the cast above.
                model->item(i)->setFlags(Qt::NoItemFlags);
            }
        }
    }
}

// Does nothing when the pop-up is too short, so a layout may leave out trailing choices.
void setItem(QComboBox* popup, int index, const QVariant& represented) {
    if (index < popup->count()) {
        popup->setItemData(index, represented);
    }
}

} // namespace

BasicInfoController::BasicInfoController() : m_sizeFormatter(std::make_unique<FileSizeFormatter>()) {}

// Defined here because the header only forward-declares FileSizeFormatter, and destroying the
// unique_ptr needs the complete type.
BasicInfoController::~BasicInfoController() = default;

void BasicInfoController::connectControls() {
    if (nameField) {
        connect(nameField, &QLineEdit::editingFinished, this,
                [this] { controlTextDidEndEditing(nameField); });
    }
    for (QComboBox* popup : {createdField.data(), modifiedField.data(), accessedField.data()}) {
        if (!popup) {
            continue;
        }
        makeSeparators(popup);
        // Saved before any redraw, since updateDateCombobox overwrites this title with one that
        // contains a date.
        if (kRelatedItem < popup->count()) {
            popup->setItemData(kRelatedItem, popup->itemText(kRelatedItem), kLayoutTitleRole);
        }
        // activated is emitted only when the person chooses an item, unlike currentIndexChanged,
        // so the setCurrentIndex calls of a redraw record no edit.
        connect(popup, &QComboBox::activated, this, [this, popup] { onDateChanged(popup); });
    }
}

void BasicInfoController::stateDidChange(const InfoWindowState& s) {
    const auto shown = s.shownItem();
    if (!shown) {
        return;
    }
    const Path& p = *shown;
    const FileSystem& fs = p.fileSystem();
    // Nothing while a worker reads an item of a mount that may wait; unreadable parts when it vanished.
    const auto item = s.shownSnapshot();
    // The placeholder tells two cases apart: a snapshot that exists but lacks the value gives
    // "Unknown", while no snapshot yet gives "Loading…".
    const QString unknown = Localizable::lookup(item ? "Unknown" : "Loading…");

    if (window) {
        window->setWindowTitle(p.displayName());
    }

    if (nameField) {
        const auto pending = pendingValue<std::string>(s, EditableField::name);
        const QString name = pending ? QString::fromStdString(*pending) : p.displayName();
        // setText moves the cursor and clears the undo history and the modified flag, so a redraw
        // with an unchanged name leaves the field alone.
        if (nameField->text() != name) {
            nameField->setText(name);
        }
    }
    setMarkerVisible(nameModifiedMarker, hasPendingEdit(s, EditableField::name));

    // Points into the snapshot, so it is valid only while item is in scope. It is null both before
    // the snapshot arrives and when the snapshot has no Finder attributes.
    const MutableAppleAttributes* finder = item && item->finder ? &*item->finder : nullptr;
    if (kindLabel) {
        const auto kind = finder ? finder->kind() : std::nullopt;
        kindLabel->setText(kind ? QString::fromStdString(*kind)
                                : (item ? Localizable::lookup("Unknown File Type") : unknown));
    }

    if (locationField) {
        // An item without a parent is shown as lying in the root.
        const Path folder = p.parent().value_or(fs.rootPath());
        const auto volume = item ? item->volumeName : std::nullopt;
        locationField->setText(QString::fromUtf8(volume.value_or(std::string())) + folder.displayText());
    }

    if (iconButton) {
        const IconName icon = finder ? finder->icon() : IconName{"", "", IconFallback::file};
        iconButton->setPixmap(iconImage(icon).pixmap(64, 64));
    }
    setMarkerVisible(iconModifiedMarker, hasPendingEdit(s, EditableField::icon));

    if (const auto dates = item ? item->dates() : std::nullopt) {
        // Gives the pending date if there is one, else the file's. The results also serve as the
        // related dates below, so with a pending modified date of 1 May the created pop-up offers
        // to copy 1 May, not the date on disk.
        const auto shownDate = [&](EditableField field, const std::optional<Date>& fileDate) {
            const auto pending = pendingValue<Date>(s, field);
            return pending ? std::optional<Date>(*pending) : fileDate;
        };
        const auto created = shownDate(EditableField::created, dates->creation);
        // The file always supplies this date and the next, so the optional is never empty here;
        // only the creation date can be missing.
        const Date modified = *shownDate(EditableField::modified, dates->lastModified);
        const Date accessed = *shownDate(EditableField::accessed, dates->lastAccessed);

        if (createdField) {
            if (!created) {
                showNoDate(createdField, QStringLiteral("No Created Date"));
            } else {
                // Undoes the disabling that showNoDate did for an item shown earlier.
                createdField->setEnabled(true);
                updateDateCombobox(createdField, *created, modified, QStringLiteral("Modified"));
                offerCreationDateChanges();
            }
        }
        if (modifiedField) {
            modifiedField->setEnabled(true);
            updateDateCombobox(modifiedField, modified, created, QStringLiteral("Creation"));
        }
        if (accessedField) {
            accessedField->setEnabled(true);
            updateDateCombobox(accessedField, accessed, modified, QStringLiteral("Modified"));
            // Only the accessed pop-up gets this choice. An item at that position in another
            // pop-up has no data, and onDateChanged ignores it.
            setItem(accessedField, kNoneItem, kNone);
        }
    } else {
        // Never the dates of the item shown before.
        for (QComboBox* popup : {createdField.data(), modifiedField.data(), accessedField.data()}) {
            if (popup) {
                showNoDate(popup, unknown);
            }
        }
    }
    setMarkerVisible(createdModifiedMarker, hasPendingEdit(s, EditableField::created));
    setMarkerVisible(modifiedModifiedMarker, hasPendingEdit(s, EditableField::modified));
    setMarkerVisible(accessedModifiedMarker, hasPendingEdit(s, EditableField::accessed));

    if (totalSizeField) {
        if (const auto known = FolderSizes::known(p, false)) {
            // A size already in the cache makes a request under way pointless; dropping it also
            // keeps an older answer from overwriting this one.
            m_sizeRequest.reset();
            showSize(known->size);
        } else {
            totalSizeField->setText(Localizable::lookup("Calculating..."));
            computeSize(p);
        }
    }

    // Rebuilt even when there is no tag field, because tagTokens() hands the list out. A tag
    // "Work" with the colour "Red" becomes "Work (Red)"; one without a colour stays "Work".
    m_tokens.clear();
    if (finder) {
        for (const FinderTag& tag : finder->tags()) {
            QString token = QString::fromStdString(tag.name);
            if (tag.color) {
                token += " (" + QString::fromStdString(tag.color->name) + ")";
            }
            m_tokens.append(token);
        }
    }
    if (tagTokenField) {
        tagTokenField->setText(m_tokens.join(QStringLiteral(", ")));
    }
}

void BasicInfoController::showNoDate(QComboBox* popup, const QString& text) {
    popup->setItemText(kCurrentItem, text);
    // Clears the Date a previous item left here, so that no stale value remains behind the
    // placeholder text.
    popup->setItemData(kCurrentItem, QVariant());
    popup->setCurrentIndex(kCurrentItem);
    popup->setEnabled(false);
}

void BasicInfoController::offerCreationDateChanges() {
    // Linux keeps a birth time that nothing can set: every choice that would record a new creation date
    // is offered disabled, since Apply could only fail.
    auto* model = qobject_cast<QStandardItemModel*>(createdField->model());
    // Items can be disabled one by one only in a QStandardItemModel; with another model the
    // choices stay as they are.
    if (!model) {
        return;
    }
    for (const int index : {kNowItem, kRelatedItem, kSetItem, kAdjustItem}) {
        if (index < createdField->count()) {
            model->item(index)->setEnabled(kCreationDateWritable);
        }
    }
}

// Item 0 shows the date in force and is selected again on each redraw, so the pop-up returns to it
// after a choice has gone through the store. The other items are choices and get their data anew
// each time.
void BasicInfoController::updateDateCombobox(QComboBox* popup, const Date& date,
                                             const std::optional<Date>& related, const QString& name) {
    popup->setItemText(kCurrentItem, dateText(date));
    popup->setItemData(kCurrentItem, QVariant::fromValue(date));
    popup->setCurrentIndex(kCurrentItem);
    setItem(popup, kNowItem, kNow);
    if (kRelatedItem < popup->count()) {
        if (related) {
            popup->setItemText(kRelatedItem, "Copy from " + name + " Date (" + dateText(*related) + ")");
            popup->setItemData(kRelatedItem, QVariant::fromValue(*related));
        } else {
            // Another item's date must neither stay behind to be chosen for this one nor show in the title.
            popup->setItemText(kRelatedItem, popup->itemData(kRelatedItem, kLayoutTitleRole).toString());
            popup->setItemData(kRelatedItem, QVariant());
        }
    }
    setItem(popup, kSetItem, kSet);
    setItem(popup, kAdjustItem, kAdjust);
}

void BasicInfoController::onDateChanged(QComboBox* sender) {
    if (!sender || !reactor) {
        return;
    }
    // Item 0 holds a valid Date, so without this check choosing it would record the unchanged date
    // as a pending edit.
    if (sender->currentIndex() == kCurrentItem) {
        logDebug("skipping selection of current value");
        return;
    }
    const auto field = fieldOfTag(sender);
    if (!field) {
        return;
    }
    const QVariant represented = sender->currentData();
    // Covers items that were given no data, such as a related date that is absent.
    if (!represented.isValid()) {
        return;
    }
    // Keywords and dates share the same role, so the stored type decides. The exact type is
    // compared, which leaves every Date to the branch below.
    if (represented.metaType() == QMetaType::fromType<QString>()) {
        const QString text = represented.toString();
        if (text == kNow) {
            reactor->dispatchEvent<FieldUpdated>(*field, PendingValue(currentDate()));
        } else if (text == kSet) {
            // Now, none and a copied date are complete values and become pending at once. Set and
            // adjust need more input, so they go out as a command whose flag is true for adjust.
            reactor->dispatchCommand<UpdateDate>(*field, false);
        } else if (text == kAdjust) {
            reactor->dispatchCommand<UpdateDate>(*field, true);
        } else if (text == kNone) {
            // An empty PendingValue is itself an edit, distinct from having no edit for the field.
            reactor->dispatchEvent<FieldUpdated>(*field, PendingValue());
        }
    } else if (represented.canConvert<Date>()) {
        reactor->dispatchEvent<FieldUpdated>(*field, PendingValue(represented.value<Date>()));
    }
}

void BasicInfoController::controlTextDidEndEditing(QLineEdit* field) {
    const auto edited = fieldOfTag(field);
    // Unless the person typed, the text is the one the panel showed: for a name that is not UTF-8 that
    // text is not the name, and recording it would rename the item on Apply.
    if (!edited || !reactor || !field->isModified()) {
        return;
    }
    reactor->dispatchEvent<FieldUpdated>(*edited, PendingValue(field->text().toStdString()));
}

// Dereferences the size label unchecked, so callers must test totalSizeField first.
void BasicInfoController::showSize(const FileSize& size) {
    totalSizeField->setText(m_sizeFormatter->string(size));
}

void BasicInfoController::computeSize(const Path& item) {
    // One request for the shown item however often the panel redraws; the one for an item shown before
    // is dropped, so that its late size is not shown for this one.
    if (m_sizeRequest && m_sizeItem == item) {
        return;
    }
    m_sizeItem = item;
    m_sizeRequest = FolderSizes::measure(item, false, [this](const ItemMeasure& measured) {
        // Marks the measurement as finished, so that a later redraw that finds no cached size may
        // ask again.
        m_sizeRequest.reset();
        // The label may have been destroyed while the size was being measured.
        if (totalSizeField) {
            showSize(measured.size);
        }
    });
}
