// The global file commands and the private commands that do their work.
#include "App/GlobalCommands.h"

#include "App/AppDelegate.h"
#include "App/Dialogs.h"
#include "App/ItemsMoved.h"
#include "App/ItemsTrashed.h"
#include "App/LeftBehind.h"
#include "App/SelectableFileState.h"
#include "App/TrashInTurn.h"
#include "App/WindowController.h"
#include "App/WindowFactory.h"
#include "App/WorkProgress.h"
#include "Controls/Localizable.h"
#include "Platform/Desktop/Alerts.h"
#include "Platform/Desktop/Desktop.h"
#include "Platform/Log.h"
#include "Platform/TerminationSignals.h"
#include "Platform/Threads.h"
#include "Utilities/FileSystem.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QStringList>

#include <map>

namespace {

using Paths = GlobalCommands::Paths;
using StorePtr = std::shared_ptr<AnyStore>;

// The payload, else the store's selection, else nothing (the command's fallback).
Paths resolve(const Paths& payload, const StoreState& state) {
    // Tests whether a list was given, not whether it has items: an empty list counts as given and
    // does not fall back to the selection.
    if (payload) {
        return payload;
    }
    if (const auto* selectable = dynamic_cast<const SelectableFileState*>(&state)) {
        return selectable->selectedItems();
    }
    return std::nullopt;
}

QString localized(const char* text) {
    return Localizable::lookup(QString::fromUtf8(text));
}

// The item's place in the folder: the folder's path with the item's name appended.
Path destinationIn(const Path& folder, const Path& item) {
    std::string path(folder.withoutFinalSeparator());
    // The root already ends in a separator: "/" and "a" give "/a", while "/home" and "a" give
    // "/home/a".
    if (path != "/") {
        path += "/";
    }
    return Path(folder.fileSystem(), path + item.name());
}

// Each item once (a folder with or without a final "/" is one item), paired with its destination.
std::vector<std::pair<Path, Path>> pairsFor(const std::vector<Path>& items, const Path& folder) {
    std::vector<std::pair<Path, Path>> pairs;
    for (const auto& item : items) {
        // Compares with isSameItem against every pair kept so far, so the first spelling wins and
        // the order is kept. The cost grows with the square of the number of items.
        const bool listed =
            std::ranges::any_of(pairs, [&](const auto& p) { return p.first.isSameItem(item); });
        if (!listed) {
            pairs.emplace_back(item, destinationIn(folder, item));
        }
    }
    return pairs;
}

// True when the item already lies in the chosen folder: "/a/x" sent to "/a" has the destination
// "/a/x".
bool overItself(const std::pair<Path, Path>& pair) {
    return pair.first.isSameItem(pair.second);
}

// A name in an alert's message, in the one quotation style of every alert.
QString quoted(const QString& name) {
    return QStringLiteral("\u201C%1\u201D").arg(name);
}

// The window the person acted in, over which alerts about the request sit: the active window when the
// command comes from a window's own store on the main thread (its toolbar, its menus), none for the
// application store.
QPointer<QWidget> windowOf(const StoreState& state) {
    if (dynamic_cast<const AppDelegate::GlobalState*>(&state) || !Threads::isMainThread()) {
        return nullptr;
    }
    return QApplication::activeWindow();
}

struct OpenFileInfo {
    Paths paths;

    static void show(const std::vector<Path>& items) {
        auto window = WindowFactory::shared()->makeInfoWindow(items);
        logVerbose("showing info window. files={}", items);
        // The factory may return no window, in which case nothing is shown.
        if (window) {
            window->showWindow();
        }
    }

    void run(const StoreState& state, AnyStore&) const {
        // An info window with nothing to show could do nothing: an empty list or selection asks too.
        if (auto items = resolve(paths, state); items && !items->empty()) {
            Threads::onMain([items = *items] { show(items); });
            return;
        }
        logDebug("no files provided. showing file chooser");
        Dialogs::chooseFiles(true, true,
                             [](std::vector<Path> chosen) { Threads::onMain([chosen] { show(chosen); }); });
    }
};

// Chooses its items in the same order as OpenFileInfo, but leaves the display to the desktop.
struct OpenFinderInfo {
    Paths paths;

    void run(const StoreState& state, AnyStore&) const {
        if (auto items = resolve(paths, state)) {
            Desktop::shared()->showProperties(*items);
            return;
        }
        Dialogs::chooseFiles(true, true,
                             [](std::vector<Path> chosen) { Desktop::shared()->showProperties(chosen); });
    }
};

struct OpenPaths {
    Paths paths;
    std::optional<std::string> alternateApplication;

    void run(const StoreState& state, AnyStore&) const {
        // There is no chooser behind this command: without paths or a selection it only logs an
        // error.
        if (auto items = resolve(paths, state)) {
            Desktop::shared()->open(*items, alternateApplication);
            return;
        }
        logError("there is no scenario where we ask which files to open");
    }
};

struct OpenList {
    Paths paths;

    void run(const StoreState& state, AnyStore&) const {
        const std::vector<Path> items = resolve(paths, state).value_or(std::vector<Path>{});
        logVerbose("creating list window. top-level-paths={}", items);
        auto window = WindowFactory::shared()->makeListWindow(items);
        Threads::onMain([window] {
            logDebug("showing list window...");
            if (window) {
                window->showWindow();
            }
        });
    }
};

struct CopyItems {
    Paths items;

    static void copyAll(const std::vector<std::pair<Path, Path>>& pairs, const Path& folder,
                        const QPointer<QWidget>& window) {
        LeftBehind leftBehind(localized("Some items were not copied to") + " " +
                                  quoted(folder.displayName()) + ".",
                              "a folder cannot be copied into itself", window);
        WorkProgress progress(QStringLiteral("Copying \u201C%1\u201D\u2026"), pairs.size(), window);
        std::size_t index = 0;
        for (const auto& [source, destination] : pairs) {
            if (Platform::quitting() || progress.cancelled()) {
                break;
            }
            progress.working(index++, source.displayName());
            if (auto error = source.fileSystem().copy(source, destination)) {
                logError("failed to copy file. source={} destination={} error={}", source, destination,
                         *error);
                leftBehind.add(source, destination, *error);
            }
        }
        leftBehind.tell();
    }

    void run(const StoreState& state, AnyStore&) const {
        auto resolved = resolve(items, state);
        if (!resolved) {
            return;
        }
        logDebug("getting destination for copy operation. files={}", *resolved);
        Dialogs::chooseDirectory([items = *resolved, window = windowOf(state)](Path folder) {
            const auto pairs = pairsFor(items, folder);
            if (std::ranges::none_of(pairs, overItself)) {
                copyAll(pairs, folder, window);
                return;
            }
            std::vector<std::pair<Path, Path>> others;
            std::ranges::copy_if(pairs, std::back_inserter(others),
                                 [](const auto& p) { return !overItself(p); });
            Threads::onMain([others, folder, window] {
                Alert alert;
                alert.style = Alert::Style::warning;
                alert.message = localized("At least one of the items copied would be copying over itself.");
                alert.informativeText =
                    localized("You can skip those items and continue copying the rest, or "
                              "cancel copying all items.");
                alert.buttons = {localized("Continue Copying"), localized("Cancel")};
                alert.window = window;
                Alerts::shared()->show(alert, [others, folder, window](int button) {
                    if (button == 0) {
                        Threads::runInBackground(
                            [others, folder, window] { copyAll(others, folder, window); });
                    }
                });
            });
        });
    }
};

struct MoveItems {
    Paths items;

    void run(const StoreState& state, AnyStore& store) const {
        auto resolved = resolve(items, state);
        if (!resolved) {
            return;
        }
        // The store stays alive while the panel is open; the moves report back to it.
        StorePtr target = store.shared_from_this();
        Dialogs::chooseDirectory([items = *resolved, target, window = windowOf(state)](Path folder) {
            std::vector<std::pair<Path, Path>> pairs = pairsFor(items, folder);
            std::erase_if(pairs, overItself);
            if (pairs.empty()) {
                Alert alert;
                alert.style = Alert::Style::informational;
                alert.message =
                    localized("No items needed to be moved to") + " " + quoted(folder.displayName()) + ".";
                alert.window = window;
                Threads::onMain([alert] { Alerts::shared()->show(alert, {}); });
                return;
            }
            std::map<Path, Path> moved;
            LeftBehind leftBehind(localized("Some items were not moved to") + " " +
                                      quoted(folder.displayName()) + ".",
                                  "a folder cannot be moved into itself", window);
            WorkProgress progress(QStringLiteral("Moving \u201C%1\u201D\u2026"), pairs.size(), window);
            std::size_t index = 0;
            for (const auto& [source, destination] : pairs) {
                if (Platform::quitting() || progress.cancelled()) {
                    break;
                }
                progress.working(index++, source.displayName());
                if (auto result = FileSystems::default_().move(source, destination); result) {
                    moved.emplace(source, destination);
                } else {
                    logError("failed to copy file. source={} destination={} error={}", source, destination,
                             result.error());
                    leftBehind.add(source, destination, result.error());
                }
            }
            if (!moved.empty()) {
                target->dispatchEvent<ItemsMoved>(std::move(moved));
            }
            leftBehind.tell();
        });
    }
};

// Has no fallback: without paths or a selection nothing happens.
struct RevealItems {
    Paths items;

    void run(const StoreState& state, AnyStore&) const {
        if (auto resolved = resolve(items, state)) {
            Desktop::shared()->reveal(*resolved);
        }
    }
};

struct TrashItems {
    Paths items;

    void run(const StoreState& state, AnyStore& store) const {
        auto resolved = resolve(items, state);
        if (!resolved) {
            return;
        }
        logInfo("recycling item. items={}", *resolved);
        StorePtr target = store.shared_from_this();
        Threads::runInBackground([items = *resolved, target, window = windowOf(state)] {
            const TrashOutcome outcome = trashInTurn(items, window);
            std::vector<Path> trashed;
            for (const auto& [item, inTrash] : outcome.trashed) {
                trashed.emplace_back(FileSystems::default_(), item.path());
            }
            std::optional<Error> firstError;
            for (const auto& [item, error] : outcome.stayed) {
                logError("failed to move item to the trash. item={} error={}", item, error);
                if (!firstError) {
                    firstError = error;
                }
            }
            target->dispatchEvent<ItemsTrashed>(std::move(trashed), std::move(firstError));
        });
    }
};

// Expects to run on the main thread; GlobalCommands::run makes the hop for it.
struct ShowSearchWindow {
    void run(const StoreState&, AnyStore&) const {
        auto window = WindowFactory::shared()->makeFindWindow();
        logVerbose("showing search window");
        if (window) {
            window->showWindow();
        }
    }
};

// Merges the lambdas into one visitor with an overload for each command. A command type without a
// matching lambda stops the build.
template <typename... F> struct Overloaded : F... { using F::operator()...; };

} // namespace

void GlobalCommands::run(const StoreState& state, AnyStore& store) const {
    std::visit(Overloaded{
                   [&](const FileInfo& c) {
                       logDebug("executing global command: file info. state={}", logText(state));
                       OpenFileInfo{c.paths}.run(state, store);
                   },
                   [&](const FinderInfo& c) { OpenFinderInfo{c.paths}.run(state, store); },
                   [&](const Open& c) {
                       OpenPaths{c.paths, c.application}.run(state, store);
                   },
                   [&](const List& c) { OpenList{c.paths}.run(state, store); },
                   [&](const Copy& c) { CopyItems{c.paths}.run(state, store); },
                   [&](const Move& c) { MoveItems{c.paths}.run(state, store); },
                   [&](const Reveal& c) { RevealItems{c.paths}.run(state, store); },
                   [&](const Trash& c) { TrashItems{c.paths}.run(state, store); },
                   [&](const ShowSearch&) {
                       StorePtr target = store.shared_from_this();
                       Threads::onMain([target] { ShowSearchWindow{}.run(*target->anyState(), *target); });
                   },
               },
               value);
}

// Like the other factories, this only packs its arguments. The selection is looked up when the
// command runs, not when it is made.
CommandPtr GlobalCommands::fileInfo(Paths paths) {
    return std::make_shared<GlobalCommands>(FileInfo{std::move(paths)});
}
CommandPtr GlobalCommands::finderInfo(Paths paths) {
    return std::make_shared<GlobalCommands>(FinderInfo{std::move(paths)});
}
CommandPtr GlobalCommands::open(Paths paths, std::optional<std::string> application) {
    return std::make_shared<GlobalCommands>(Open{std::move(paths), std::move(application)});
}
CommandPtr GlobalCommands::list(Paths paths) {
    return std::make_shared<GlobalCommands>(List{std::move(paths)});
}
CommandPtr GlobalCommands::copy(Paths paths) {
    return std::make_shared<GlobalCommands>(Copy{std::move(paths)});
}
CommandPtr GlobalCommands::move(Paths paths) {
    return std::make_shared<GlobalCommands>(Move{std::move(paths)});
}
CommandPtr GlobalCommands::reveal(Paths paths) {
    return std::make_shared<GlobalCommands>(Reveal{std::move(paths)});
}
CommandPtr GlobalCommands::trash(Paths paths) {
    return std::make_shared<GlobalCommands>(Trash{std::move(paths)});
}
CommandPtr GlobalCommands::showSearch() {
    return std::make_shared<GlobalCommands>(ShowSearch{});
}

// Tries the selection first, then the window registry, for which only the count is written: three
// open windows give "activeWindows=3".
std::string logText(const StoreState& state) {
    if (const auto* selectable = dynamic_cast<const SelectableFileState*>(&state)) {
        return "selectedItems=" + Log::toText(selectable->selectedItems());
    }
    if (const auto* global = dynamic_cast<const AppDelegate::GlobalState*>(&state)) {
        return "activeWindows=" + std::to_string(global->activeWindows.size());
    }
    return "no selection";
}
