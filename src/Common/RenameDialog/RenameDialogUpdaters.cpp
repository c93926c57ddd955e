// The rename dialog's small subscribers.
#include "Common/RenameDialog/RenameDialogUpdaters.h"

#include "Controls/Localizable.h"
#include "Utilities/FileSystem.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <cstddef>
#include <utility>

namespace {

// Pushes the dialog's state into its widgets: each subscriber is handed the whole state and sets
// its controls from that alone, so a repeated notice ends in the same display. The widgets are
// held weakly and tested for null before use, because a notice can arrive after one is destroyed.
// Nothing here dispatches to the store. The item count also depends on two callbacks, asked by
// index into the state's items, and the Execute button on whether the state can build a rule.
void setShown(QWidget* widget, bool shown) {
    if (widget) {
        widget->setVisible(shown);
    }
}

} // namespace

NameChangeInterfaceUpdater::NameChangeInterfaceUpdater(QComboBox* mode, QLineEdit* pattern,
                                                       QLineEdit* replacement, QComboBox* locations,
                                                       QWidget* warningContainer, QLabel* warningText,
                                                       QLabel* warningIcon,
                                                       QWidget* occurancesAndLocationsContainer,
                                                       QLabel* withLabel)
    : m_mode(mode), m_pattern(pattern), m_replacement(replacement), m_locations(locations),
      m_warningContainer(warningContainer), m_warningText(warningText), m_warningIcon(warningIcon),
      m_occurancesAndLocationsContainer(occurancesAndLocationsContainer), m_withLabel(withLabel) {}

void NameChangeInterfaceUpdater::stateDidChange(const RenameDialogState& state) {
    struct Shown {
        bool pattern, replacement, withLabel, warning, occurancesAndLocations, locations;
    };
    // The braces below are positional, in the order of the fields above, so reordering the fields
    // would silently change which control each mode shows.
    Shown shown{};
    if (const auto* replace = std::get_if<ChangeMode::Replace>(&state.mode.value)) {
        shown = replace->characters ? Shown{true, true, true, true, false, true}
                                    : Shown{true, true, true, false, true, true};
    } else if (const auto* deletion = std::get_if<ChangeMode::Delete>(&state.mode.value)) {
        shown = deletion->characters ? Shown{true, false, false, true, false, true}
                                     : Shown{true, false, false, false, true, true};
    } else if (std::holds_alternative<ChangeMode::Regex>(state.mode.value)) {
        shown = Shown{true, true, true, false, true, false};
    } else {
        shown = Shown{false, false, false, false, false, true};
    }
    setShown(m_pattern, shown.pattern);
    setShown(m_replacement, shown.replacement);
    setShown(m_withLabel, shown.withLabel);
    setShown(m_warningContainer, shown.warning);
    setShown(m_occurancesAndLocationsContainer, shown.occurancesAndLocations);
    setShown(m_locations, shown.locations);
}

ViewToggler::ViewToggler(QWidget* view, bool disable, std::function<bool(const RenameDialogState&)> predicate)
    : m_view(view), m_disable(disable), m_predicate(std::move(predicate)) {}

void ViewToggler::stateDidChange(const RenameDialogState& state) {
    // Evaluated even when the view is gone, and calling an empty std::function throws, so a
    // predicate must be given.
    const bool holds = m_predicate(state);
    if (!m_view) {
        return;
    }
    if (m_disable) {
        m_view->setEnabled(holds);
    } else {
        m_view->setVisible(holds);
    }
}

NameTrimUpdated::NameTrimUpdated(QCheckBox* checkbox) : m_checkbox(checkbox) {}

void NameTrimUpdated::stateDidChange(const RenameDialogState& state) {
    if (m_checkbox) {
        // setChecked emits toggled only when the value changes, and does not emit clicked, so a
        // notice with an unchanged trimLength raises no signal.
        m_checkbox->setChecked(state.trimLength);
    }
}

std::optional<QString> ApplicableItemsUpdater::CountFormatter::string(const QVariant& value) const {
    // Only these two integer types are accepted: a QString "12" gives nothing, while the qlonglong
    // count passed below gives "Items to rename: 12".
    if (value.typeId() != QMetaType::Int && value.typeId() != QMetaType::LongLong) {
        return std::nullopt;
    }
    return Localizable::lookup(QStringLiteral("Items to rename: ")) + QString::number(value.toLongLong());
}

ApplicableItemsUpdater::ApplicableItemsUpdater(QLabel* field) : m_field(field) {}

void ApplicableItemsUpdater::stateDidChange(const RenameDialogState& state) {
    qlonglong count = 0;
    qlonglong failing = 0;
    qlonglong pending = 0;
    const bool everyItem = state.includeFiles && state.includeFolders;
    for (std::size_t i = 0; i < state.items.size(); ++i) {
        // Asked afresh every time: an item may have been replaced on disk while the dialog is open.
        const Path& item = state.items[i];
        // With both kinds included the disk is not asked. With files alone, a folder gives true !=
        // true and is skipped; with folders alone, it gives true != false and is counted.
        if (everyItem || item.fileSystem().isDirectory(item) != state.includeFiles) {
            ++count;
            // Pending is asked first, so an item lands in at most one of the two tallies. A
            // callback that was not set adds nothing.
            if (m_pending && m_pending(i)) {
                ++pending;
            } else if (m_fails && m_fails(i)) {
                ++failing;
            }
        }
    }
    if (!m_field) {
        return;
    }
    const QVariant value(count);
    QString text = (m_formatter ? m_formatter->string(value) : std::optional(QString::number(count)))
                       .value_or(QString());
    // With 12 items, 2 failing and 3 pending, the label ends in "(2 will fail, 3 still being
    // worked out)". Each arg call fills the lowest-numbered marker left, so a translation may swap
    // %1 and %2 freely.
    if (failing > 0 && pending > 0) {
        text += u' ' + Localizable::lookup(QStringLiteral("(%1 will fail, %2 still being worked out)"))
                           .arg(failing)
                           .arg(pending);
    } else if (failing > 0) {
        text += u' ' + Localizable::lookup(QStringLiteral("(%1 will fail)")).arg(failing);
    } else if (pending > 0) {
        text += u' ' + Localizable::lookup(QStringLiteral("(%1 still being worked out)")).arg(pending);
    }
    m_field->setText(text);
}

ExecuteButtonToggle::ExecuteButtonToggle(QAbstractButton* button) : m_button(button) {}

void ExecuteButtonToggle::stateDidChange(const RenameDialogState& state) {
    if (!m_button) {
        return;
    }
    // The rule is built just to see whether there is one, then dropped. With a limit of 5 and
    // otherwise complete choices, strategy() is null while isValid() is true, which brings up the
    // tooltip.
    const bool hasRule = state.strategy() != nullptr;
    m_button->setEnabled(hasRule);
    // Complete choices that make no rule are refused by the rule for its length limit alone.
    m_button->setToolTip(
        !hasRule && state.isValid()
            ? Localizable::lookup(QStringLiteral("Names cannot be shortened to fewer than 8 characters."))
            : QString());
}
