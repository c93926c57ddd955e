// Moves items to the trash one after another, for every command that trashes what the person chose.
#pragma once

#include "Platform/Error.h"
#include "Utilities/Path.h"

#include <QPointer>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

struct TrashOutcome {
    // Each item that went, with its path in the trash, in the order given.
    std::vector<std::pair<Path, std::string>> trashed;
    // Each item that stayed where it was, with why.
    std::vector<std::pair<Path, Error>> stayed;
};

// On the calling thread, which must not be the main one: the items go in turn, with the progress of long
// work over `window` (none: over the application). The work stops between items when the person cancels
// or the application quits; the items not reached then are in neither list. The items that stayed are told
// in one alert over `window`.
TrashOutcome trashInTurn(const std::vector<Path>& items, const QPointer<QWidget>& window);
