// The batch-rename sheet: builds a renaming rule from the user's choices, previews it on every item and
// hands the confirmed rule back to the window that opened it.
#pragma once

#include "App/Sheet.h"
#include "Common/Renaming/RenameDialogState.h"
#include "Common/Renaming/RenamingStrategy.h"
#include "Store/Store.h"
#include "Utilities/Debouncer.h"
#include "Utilities/Path.h"

#include <memory>
#include <vector>

class QLineEdit;
class ExecuteButtonToggle;

namespace Ui {
class RenameDialog;
}

// How an opener uses it:
//
//     auto dialog = WindowController::create<RenameDialog>(items);
//     dialog->beginSheet(window, [weak = std::weak_ptr(dialog)](int responseCode) {
//         auto dialog = weak.lock();
//         AppDelegate::shared()->reactor->dispatch(ApplicationEvents::windowClosed(dialog));
//         if (responseCode == 1 && dialog->finalStrategy()) {
//             BatchRename::start(window, dialog->reactor->state().items, dialog->finalStrategy(), store);
//         }
//     });
//
// The items renamed are the ones the dialog previewed, never the window's selection at that moment. The
// completion runs once, when Execute (1), Cancel, Escape or the window's close button (0) ends the
// sheet, on the main thread, and is then dropped, so what it captures is released. The dialog stays in
// the registry until the opener sends windowClosed. When the parent window goes away while the sheet is
// open, the completion is dropped without being called and the dialog leaves the registry by itself.
class RenameDialog final : public Sheet {
    Q_OBJECT

public:
    ~RenameDialog() override;

    // The rule confirmed by Execute; nothing before and after Cancel. Execute is offered only while the
    // choices make a rule that passes its own validation. Read it in or after the completion.
    std::shared_ptr<const RenamingStrategy> finalStrategy() const { return m_finalStrategy; }

    const std::shared_ptr<Store<RenameDialogState>> reactor;

protected:
    void setupSheet(QDialog* dialog) override;
    void windowDidLoad() override;

private:
    friend class WindowController;
    explicit RenameDialog(std::vector<Path> items);

    // Actions of the pop-ups, check boxes and buttons, and the text fields' edits.
    void onModeChange();
    void updatePrefix();
    void updateSuffix();
    void toggleNameTrimming();
    void toggleCaseSensitivity();
    void togglePreserveExtensions();
    void onCaseFormatChanged();
    void onOccurancesAdjusted();
    void onMatchLocationChanged();
    void controlTextDidChange(QLineEdit* field);
    // Dispatches a choice to the store.
    template <typename E, typename... A> void send(A&&... args);
    void execute();
    void cancel();

    Debouncer m_debouncer;
    std::vector<std::shared_ptr<StoreSubscriber<RenameDialogState>>> m_subscribers;
    std::shared_ptr<const RenamingStrategy> m_finalStrategy;
    std::shared_ptr<ExecuteButtonToggle> m_executeToggle;

    std::unique_ptr<Ui::RenameDialog> m_ui;
};
