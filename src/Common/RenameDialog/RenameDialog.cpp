// The batch-rename sheet: its controls' events, its subscribers and the end of the sheet.
#include "Common/RenameDialog/RenameDialog.h"

#include "Common/RenameDialog/PreviewUpdater.h"
#include "Common/RenameDialog/RenameDialogUpdaters.h"
#include "Controls/Localizable.h"

#include "ui_RenameDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <climits>
#include <optional>
#include <utility>

namespace {

constexpr double kDebounceInterval = 0.5;

// The layout names each mode item's tag in the pop-up's "itemTags" list, by item index.
std::optional<int> selectedTag(const QComboBox* popup) {
    // A pop-up without the property gives an empty list, so every index falls out of range below
    // and the result is no tag. The same holds for a list shorter than the pop-up's items, and for
    // an index of -1, when no item is current.
    const QStringList tags = popup->property("itemTags").toStringList();
    const int index = popup->currentIndex();
    if (index < 0 || index >= tags.size()) {
        return std::nullopt;
    }
    bool ok = false;
    // An entry that is not a number clears ok; without that check it would read as 0, which
    // modeForTag takes for a real mode.
    const int tag = tags[index].toInt(&ok);
    return ok ? std::optional(tag) : std::nullopt;
}

// Tags 0 and 2 both give replace, and 1 and 3 both give delete_; within each pair only the flag
// differs. Tag 2, for instance, gives replace(true). A tag outside 0 to 5 gives nothing, and
// onModeChange then sends no event.
std::optional<ChangeMode> modeForTag(int tag) {
    switch (tag) {
    case 0:
        return ChangeMode::replace(false);
    case 1:
        return ChangeMode::delete_(false);
    case 2:
        return ChangeMode::replace(true);
    case 3:
        return ChangeMode::delete_(true);
    case 4:
        return ChangeMode::regex();
    case 5:
        return ChangeMode::none();
    default:
        return std::nullopt;
    }
}

// What a pop-up item stands for is kept as its item data.
template <typename E> void represent(QComboBox* popup, int index, std::optional<E> value) {
    // An empty value is stored as an invalid QVariant, which keeps it apart from an enumerator
    // whose number is 0. An index past the last item is ignored.
    if (index < popup->count()) {
        popup->setItemData(index, value ? QVariant(int(*value)) : QVariant());
    }
}

// The reverse of represent. Nothing comes back for an item stored with an empty value, for one
// never given data, and when no item is current; callers can't tell these apart.
template <typename E> std::optional<E> represented(const QComboBox* popup) {
    const QVariant value = popup->currentData();
    return value.isValid() ? std::optional(E(value.toInt())) : std::nullopt;
}

// A text field's integer value: the leading whole number after any blanks, 0 when there is none, held
// to the range of int.
int integerValue(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) {
        ++i;
    }
    // One sign at most is taken, and it must touch the digits: " -12abc" gives -12, while "- 12"
    // and "abc" give 0.
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // The cap stops a long run of digits from overflowing long long. It sits one above INT_MAX
        // because INT_MIN has that magnitude: "-2147483648" reaches 2147483648 and negates to
        // exactly INT_MIN, while "99999999999" stops at the same cap and is clamped to 2147483647.
        value = std::min<long long>(value * 10 + (text[i].unicode() - u'0'), 1LL + INT_MAX);
    }
    value = negative ? -value : value;
    return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

} // namespace

RenameDialog::RenameDialog(std::vector<Path> items)
    : Sheet(ClosedBy::opener), reactor(Store<RenameDialogState>::create(RenameDialogState(std::move(items)))),
      m_debouncer(kDebounceInterval) {}

RenameDialog::~RenameDialog() = default;

// Must run before windowDidLoad, which dereferences m_ui.
void RenameDialog::setupSheet(QDialog* dialog) {
    m_ui = std::make_unique<Ui::RenameDialog>();
    m_ui->setupUi(dialog);
    Localizable::wakeUp(dialog);
}

void RenameDialog::windowDidLoad() {
    Ui::RenameDialog& ui = *m_ui;

    // Registration with the application store follows in the base class, once the window has loaded.
    auto add = [this](std::shared_ptr<StoreSubscriber<RenameDialogState>> subscriber) {
        // The list shares ownership, so a subscriber made in an add call below outlives that
        // statement.
        m_subscribers.push_back(subscriber);
        reactor->subscribe(subscriber);
    };
    add(std::make_shared<NameChangeInterfaceUpdater>(ui.nameModificationType, ui.nameValue,
                                                     ui.replacementValue, ui.matchLocations,
                                                     ui.warningTextContainer, ui.warningText, ui.warningIcon,
                                                     ui.occurancesAndLocationsContainer, ui.withLabel));
    // The test is for presence, not content: a prefix that is set but empty still counts.
    add(std::make_shared<ViewToggler>(ui.prefixField, false,
                                      [](const RenameDialogState& s) { return s.prefix.has_value(); }));
    add(std::make_shared<ViewToggler>(ui.suffixField, false,
                                      [](const RenameDialogState& s) { return s.suffix.has_value(); }));
    add(std::make_shared<NameTrimUpdated>(ui.shortenNamesCheckbox));
    // Added ahead of the count, whose two callbacks read the row results the preview works out.
    auto preview = std::make_shared<PreviewUpdater>(ui.previewTable);
    add(preview);
    // Maintaining case is carried into the rule but changes no name in any mode: it is not offered.
    ui.maintainCaseCheckbox->setEnabled(false);
    ui.maintainCaseCheckbox->hide();
    auto count = std::make_shared<ApplicableItemsUpdater>(ui.applicableCountLabel);
    count->setFormatter(ApplicableItemsUpdater::CountFormatter());
    // The preview's own callback refers back to the count, so strong pointers on both sides would
    // form a cycle and neither object would be freed. Once the preview is gone, no row counts as
    // failing.
    count->setFailures([weak = std::weak_ptr(preview)](std::size_t row) {
        const auto preview = weak.lock();
        return preview && preview->fails(int(row));
    });
    count->setPending([weak = std::weak_ptr(preview)](std::size_t row) {
        const auto preview = weak.lock();
        return preview && preview->pending(int(row));
    });
    add(count);
    // Names worked out after the keystroke change the count.
    preview->setChanged([this, weak = std::weak_ptr(count)] {
        // The state itself has not changed when a worker's answers arrive, so the count is handed
        // the current state directly to make it count again.
        if (const auto count = weak.lock()) {
            count->stateDidChange(reactor->state());
        }
    });

    // The indexes are item positions in the layout, so reordering the items there means changing
    // these lines too. The type is spelled out because it can't be deduced from nullopt.
    represent<CaseFormat>(ui.caseTransformPopup, 0, std::nullopt);
    represent(ui.caseTransformPopup, 1, std::optional(CaseFormat::lower));
    represent(ui.caseTransformPopup, 2, std::optional(CaseFormat::upper));
    represent(ui.caseTransformPopup, 3, std::optional(CaseFormat::title));
    represent(ui.replacementOccurances, 0, std::optional(ReplacementMode::first));
    represent(ui.replacementOccurances, 1, std::optional(ReplacementMode::last));
    represent(ui.replacementOccurances, 2, std::optional(ReplacementMode::all));
    represent(ui.matchLocations, 0, std::optional(MatchLocation::everywhere));
    represent(ui.matchLocations, 1, std::optional(MatchLocation::beginning));
    represent(ui.matchLocations, 2, std::optional(MatchLocation::end));

    // Kept in a member as well as in the list, since send calls it directly.
    m_executeToggle = std::make_shared<ExecuteButtonToggle>(ui.executeButton);
    add(m_executeToggle);

    // QComboBox emits activated only for a choice by the user, so a subscriber that sets a
    // pop-up's index does not send an event back into the store.
    connect(ui.nameModificationType, &QComboBox::activated, this, &RenameDialog::onModeChange);
    connect(ui.prefixPopup, &QComboBox::activated, this, &RenameDialog::updatePrefix);
    connect(ui.suffixPopup, &QComboBox::activated, this, &RenameDialog::updateSuffix);
    connect(ui.caseTransformPopup, &QComboBox::activated, this, &RenameDialog::onCaseFormatChanged);
    connect(ui.replacementOccurances, &QComboBox::activated, this, &RenameDialog::onOccurancesAdjusted);
    connect(ui.matchLocations, &QComboBox::activated, this, &RenameDialog::onMatchLocationChanged);
    connect(ui.shortenNamesCheckbox, &QCheckBox::clicked, this, &RenameDialog::toggleNameTrimming);
    connect(ui.caseSensitiveCheckbox, &QCheckBox::clicked, this, &RenameDialog::toggleCaseSensitivity);
    connect(ui.preserveExtensionsCheckbox, &QCheckBox::clicked, this,
            &RenameDialog::togglePreserveExtensions);
    connect(ui.enableValidationCheckbox, &QCheckBox::clicked, this,
            [this](bool on) { send<RenameDialogState::NewNameValidationToggled>(on); });
    for (QLineEdit* field :
         {ui.nameValue, ui.replacementValue, ui.prefixField, ui.suffixField, ui.maxNameLengthField}) {
        // Edits by the user only: text set by code is no choice of theirs.
        connect(field, &QLineEdit::textEdited, this, [this, field] { controlTextDidChange(field); });
    }
    connect(ui.executeButton, &QPushButton::clicked, this, &RenameDialog::execute);
    connect(ui.cancelButton, &QPushButton::clicked, this, &RenameDialog::cancel);
}

template <typename E, typename... A> void RenameDialog::send(A&&... args) {
    reactor->dispatchEvent<E>(std::forward<A>(args)...);
    // Execute follows each choice at once rather than at the next notice, so that a press right after a
    // keystroke meets the rule that keystroke made.
    if (m_executeToggle) {
        // The same state may reach the toggle again with the store's notice, so its stateDidChange
        // has to bear repetition.
        m_executeToggle->stateDidChange(reactor->state());
    }
}

void RenameDialog::onModeChange() {
    const auto tag = selectedTag(m_ui->nameModificationType);
    if (const auto mode = tag ? modeForTag(*tag) : std::nullopt) {
        send<RenameDialogState::NameChangeModeUpdated>(*mode);
    }
}

void RenameDialog::updatePrefix() {
    // The text goes along even when the first item is not the chosen one and the flag is false.
    send<RenameDialogState::PrefixChanged>(m_ui->prefixPopup->currentIndex() == 0,
                                           m_ui->prefixField->text().toStdString());
}

void RenameDialog::updateSuffix() {
    send<RenameDialogState::SuffixChanged>(m_ui->suffixPopup->currentIndex() == 0,
                                           m_ui->suffixField->text().toStdString());
}

void RenameDialog::toggleNameTrimming() {
    // QCheckBox flips before it emits clicked, so isChecked already gives the new value.
    send<RenameDialogState::TrimNameToggled>(m_ui->shortenNamesCheckbox->isChecked());
}

void RenameDialog::toggleCaseSensitivity() {
    send<RenameDialogState::CaseSensitivityToggled>(m_ui->caseSensitiveCheckbox->isChecked());
}

void RenameDialog::togglePreserveExtensions() {
    send<RenameDialogState::ExtensionPreservationChanged>(m_ui->preserveExtensionsCheckbox->isChecked());
}

void RenameDialog::onCaseFormatChanged() {
    // An empty result is passed on rather than dropped, unlike in the next two handlers: it is
    // what the first item stands for.
    send<RenameDialogState::CaseFormatChanged>(represented<CaseFormat>(m_ui->caseTransformPopup));
}

void RenameDialog::onOccurancesAdjusted() {
    if (const auto mode = represented<ReplacementMode>(m_ui->replacementOccurances)) {
        send<RenameDialogState::ReplacementModeChanged>(*mode);
    }
}

void RenameDialog::onMatchLocationChanged() {
    if (const auto locations = represented<MatchLocation>(m_ui->matchLocations)) {
        send<RenameDialogState::MatchLocationsChanged>(*locations);
    }
}

void RenameDialog::controlTextDidChange(QLineEdit* field) {
    bool ok = false;
    const int tag = field->property("tag").toInt(&ok);
    // A field without the property would otherwise read as tag 0 and have its text sent as the
    // pattern.
    if (!ok) {
        return;
    }
    const QString text = field->text();
    switch (tag) {
    case 0:
        send<RenameDialogState::PatternUpdated>(text.toStdString());
        break;
    case 1:
        // An emptied field sends no replacement value instead of an empty string.
        send<RenameDialogState::ReplacementValueUpdated>(text.isEmpty() ? std::nullopt
                                                                        : std::optional(text.toStdString()));
        break;
    case 2:
        // Typing here sends true whatever the pop-up shows, and clearing the field sends an empty
        // string, still with true.
        send<RenameDialogState::PrefixChanged>(true, text.toStdString());
        break;
    case 3:
        send<RenameDialogState::SuffixChanged>(true, text.toStdString());
        break;
    case 4:
        // Emptiness is tested first because integerValue gives 0 for it: "" sends no limit, "12"
        // sends 12 and "abc" sends 0.
        send<RenameDialogState::MaxNameLengthUpdated>(text.isEmpty() ? std::nullopt
                                                                     : std::optional(integerValue(text)));
        break;
    default:
        break;
    }
}

void RenameDialog::execute() {
    // Choices that make no rule have nothing to confirm: the sheet stays up rather than end as if it
    // had renamed something.
    auto rule = reactor->state().strategy();
    if (!rule) {
        return;
    }
    // Stored before the sheet ends, so the rule is in place by the time the result 1 is given.
    m_finalStrategy = std::move(rule);
    endSheet(1);
}

void RenameDialog::cancel() {
    // Ends with 0, where execute ends with 1, and leaves m_finalStrategy untouched.
    endSheet(0);
}
