// The rename dialog's small subscribers: they show, hide, enable and fill its controls from the state.
#pragma once

#include "Common/Renaming/RenameDialogState.h"
#include "Store/Store.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

// Shows the controls the chosen mode needs and hides the others.
class NameChangeInterfaceUpdater final : public StoreSubscriber<RenameDialogState> {
public:
    NameChangeInterfaceUpdater(QComboBox* mode, QLineEdit* pattern, QLineEdit* replacement,
                               QComboBox* locations, QWidget* warningContainer, QLabel* warningText,
                               QLabel* warningIcon, QWidget* occurancesAndLocationsContainer,
                               QLabel* withLabel);

    void stateDidChange(const RenameDialogState& state) override;

private:
    QPointer<QComboBox> m_mode;
    QPointer<QLineEdit> m_pattern;
    QPointer<QLineEdit> m_replacement;
    QPointer<QComboBox> m_locations;
    QPointer<QWidget> m_warningContainer;
    QPointer<QLabel> m_warningText;
    QPointer<QLabel> m_warningIcon;
    QPointer<QWidget> m_occurancesAndLocationsContainer;
    QPointer<QLabel> m_withLabel;
};

// Hides a view, or disables it when `disable` is set, unless the predicate holds for the state.
class ViewToggler final : public StoreSubscriber<RenameDialogState> {
public:
    ViewToggler(QWidget* view, bool disable, std::function<bool(const RenameDialogState&)> predicate);

    void stateDidChange(const RenameDialogState& state) override;

private:
    QPointer<QWidget> m_view;
    const bool m_disable;
    const std::function<bool(const RenameDialogState&)> m_predicate;
};

// Keeps the length-limit check box in step with the state: the length field can switch the limit.
class NameTrimUpdated final : public StoreSubscriber<RenameDialogState> {
public:
    explicit NameTrimUpdated(QCheckBox* checkbox);

    void stateDidChange(const RenameDialogState& state) override;

private:
    QPointer<QCheckBox> m_checkbox;
};

// Shows how many of the items the rule is meant for, and how many of those would fail.
class ApplicableItemsUpdater final : public StoreSubscriber<RenameDialogState> {
public:
    // The count label's text for a value: "Items to rename: " (localizable) and the number.
    class CountFormatter {
    public:
        // Nothing for a value that is not an integer.
        std::optional<QString> string(const QVariant& value) const;
    };

    explicit ApplicableItemsUpdater(QLabel* field);

    void setFormatter(const CountFormatter& formatter) { m_formatter = formatter; }
    // Whether the item at an index of the state's items would fail, asked at each notice (of the
    // preview, which is told first).
    void setFailures(std::function<bool(std::size_t)> fails) { m_fails = std::move(fails); }
    // Whether the item's new name is still being worked out: such an item is no failure, and is counted
    // apart.
    void setPending(std::function<bool(std::size_t)> pending) { m_pending = std::move(pending); }
    void stateDidChange(const RenameDialogState& state) override;

private:
    QPointer<QLabel> m_field;
    std::optional<CountFormatter> m_formatter;
    std::function<bool(std::size_t)> m_fails;
    std::function<bool(std::size_t)> m_pending;
};

// Enables Execute exactly while the choices make a rule, and says why not when only the rule refuses them.
class ExecuteButtonToggle final : public StoreSubscriber<RenameDialogState> {
public:
    explicit ExecuteButtonToggle(QAbstractButton* button);

    void stateDidChange(const RenameDialogState& state) override;

private:
    QPointer<QAbstractButton> m_button;
};
