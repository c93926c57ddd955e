// The one loop that moves the person's items to the trash.
#include "App/TrashInTurn.h"

#include "App/LeftBehind.h"
#include "App/WorkProgress.h"
#include "Controls/Localizable.h"
#include "Platform/TerminationSignals.h"
#include "Platform/Trash.h"

TrashOutcome trashInTurn(const std::vector<Path>& items, const QPointer<QWidget>& window) {
    TrashOutcome outcome;
    {
        WorkProgress progress(QStringLiteral("Moving \u201C%1\u201D to the trash\u2026"), items.size(),
                              window);
        std::size_t index = 0;
        for (const auto& item : items) {
            if (Platform::quitting() || progress.cancelled()) {
                break;
            }
            progress.working(index++, item.displayName());
            if (auto inTrash = Platform::moveToTrash(item.path()); inTrash) {
                outcome.trashed.emplace_back(item, std::move(*inTrash));
            } else {
                outcome.stayed.emplace_back(item, inTrash.error());
            }
        }
    }
    LeftBehind leftBehind(
        Localizable::lookup(outcome.stayed.size() == 1
                                ? QStringLiteral("An item was not moved to the trash.")
                                : QStringLiteral("Some items were not moved to the trash.")),
        nullptr, window);
    for (const auto& [item, error] : outcome.stayed) {
        leftBehind.add(item, item, error);
    }
    leftBehind.tell();
    return outcome;
}
