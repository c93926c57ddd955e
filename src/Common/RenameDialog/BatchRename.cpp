// The batch rename's loop on the file-work pool, its progress sheet and its report.
#include "Common/RenameDialog/BatchRename.h"

#include "App/ItemsMoved.h"
#include "Common/Renaming/BasicRenamingStrategy.h"
#include "Common/Renaming/RenamingPattern.h"
#include "Controls/Localizable.h"
#include "Platform/Desktop/Alerts.h"
#include "Platform/Log.h"
#include "Platform/PathText.h"
#include "Platform/TerminationSignals.h"
#include "Platform/Threads.h"
#include "Utilities/FileSystem.h"

#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace BatchRename {

namespace {

std::size_t depthOf(const Path& item) {
    const std::string_view path = Platform::withoutFinalSeparators(item.path());
    return std::size_t(std::count(path.begin(), path.end(), '/'));
}

// A reason a person can read: what the rule or the system said, made a sentence by the alert.
QString reason(const Error& error) {
    if (RenamingPattern::ranOutOfTime(error)) {
        return Localizable::lookup(QStringLiteral("The rule took too long to work out this name."));
    }
    if (error.domain == "posix" && error.code == EEXIST) {
        return Localizable::lookup(QStringLiteral("An item of this name is already in the folder."));
    }
    return QString::fromStdString(error.text);
}

// Where each renamed item ends up once every folder above it that the batch renamed has its new name,
// by the bare path it had. Folders are renamed after everything inside them, so going through the
// renames the other way round meets every folder before what it held.
using FinalPlaces = std::unordered_map<std::string, std::string>;

// The place of `path` (as it was left by its own rename, or where it stayed) under the final names of
// the folders above it: the nearest renamed folder above decides, as its final place holds the names
// of those above it.
std::string finalPlace(const std::string& path, const FinalPlaces& places) {
    std::string folder(Platform::withoutFinalSeparators(path));
    while (folder != "/" && folder != ".") {
        folder = Platform::parentFolder(folder);
        if (const auto found = places.find(folder); found != places.end()) {
            return found->second + path.substr(folder.size());
        }
    }
    return path;
}

} // namespace

std::vector<std::size_t> renameOrder(const std::vector<Path>& items) {
    std::vector<std::size_t> order;
    order.reserve(items.size());
    std::unordered_set<std::string_view> seen;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (seen.insert(items[i].withoutFinalSeparator()).second) {
            order.push_back(i);
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return depthOf(items[a]) > depthOf(items[b]); });
    return order;
}

Outcome renameAll(const std::vector<Path>& items, const RenamingStrategy& rule, const std::atomic<bool>& stop,
                  std::atomic<std::size_t>& done) {
    Outcome outcome;
    std::vector<std::pair<Path, Path>> moves;
    for (const std::size_t index : renameOrder(items)) {
        // Quitting stops the loop as Cancel does: between items, never inside a move.
        if (stop.load() || Platform::quitting()) {
            outcome.cancelled = true;
            break;
        }
        const Path& item = items[index];
        const auto fail = [&](const Error& error) {
            logError("failed to rename item: {}. error={}", item, error);
            outcome.failures.push_back(Failure{item, reason(error)});
        };
        const auto folder = item.parent();
        const std::string oldName = item.name();
        if (!folder) {
            fail(Error::posix(EBUSY, "the root folder cannot be renamed"));
        } else if (auto name = rule.apply(oldName); !name) {
            fail(name.error());
        } else if (*name == oldName) {
            // Nothing to do: the item already has the name the rule gives it.
        } else if (const auto problem = singleNameProblem(*name)) {
            fail(Error::posix(EINVAL, *problem));
        } else {
            std::string destination =
                Platform::joinPath(Platform::withoutFinalSeparators(folder->path()), *name);
            if (item.hasFinalSeparator()) {
                destination += '/';
            }
            Path to(item.fileSystem(), std::move(destination));
            if (auto moved = item.fileSystem().move(item, to); moved) {
                moves.emplace_back(item, std::move(to));
            } else {
                fail(moved.error());
            }
        }
        done.fetch_add(1);
    }

    FinalPlaces places;
    for (auto move = moves.rbegin(); move != moves.rend(); ++move) {
        Path final(move->second.fileSystem(), finalPlace(move->second.path(), places));
        places.insert_or_assign(std::string(move->first.withoutFinalSeparator()),
                                std::string(final.withoutFinalSeparator()));
        outcome.moves.insert_or_assign(move->first, std::move(final));
    }
    // A failed item inside a renamed folder is named where it still is.
    for (Failure& failure : outcome.failures) {
        failure.item = Path(failure.item.fileSystem(), finalPlace(failure.item.path(), places));
    }
    return outcome;
}

namespace {

// The one alert over the window for the items that kept their names.
void tellFailures(QPointer<QWidget> window, const std::vector<Failure>& failures) {
    if (failures.empty()) {
        return;
    }
    std::vector<ItemFailure> items;
    items.reserve(failures.size());
    for (const Failure& failure : failures) {
        items.push_back(ItemFailure{failure.item.displayName(), failure.why});
    }
    const QString message =
        failures.size() == 1
            ? Localizable::lookup(QStringLiteral("“%1” could not be renamed.")).arg(items[0].item)
            : Localizable::lookup(QStringLiteral("%1 items could not be renamed.")).arg(failures.size());
    Alerts::shared()->show(failedItemsAlert(message, items, window), {});
}

struct Job {
    std::atomic<bool> stop = false;
    std::atomic<std::size_t> done = 0;
    std::size_t total = 0;
    bool finished = false; // main thread only
    QPointer<QProgressDialog> progress;
};

void showProgress(const std::shared_ptr<Job>& job, QWidget* window) {
    if (job->finished || !window) {
        return;
    }
    auto* progress = new QProgressDialog(window->window());
    progress->setObjectName(QStringLiteral("renameProgress"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setLabelText(Localizable::lookup(QStringLiteral("Renaming %1 items…")).arg(job->total));
    progress->setCancelButtonText(Localizable::lookup(QStringLiteral("Cancel")));
    progress->setRange(0, int(std::min<std::size_t>(job->total, INT_MAX)));
    progress->setMinimumDuration(0);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setValue(int(job->done.load()));
    job->progress = progress;
    QObject::connect(progress, &QProgressDialog::canceled, progress, [job, progress] {
        job->stop.store(true);
        progress->setLabelText(Localizable::lookup(QStringLiteral("Stopping after the item under way…")));
        progress->setCancelButton(nullptr);
        // canceled() hides the dialog; it stays up until the loop has stopped.
        progress->show();
    });
    auto* timer = new QTimer(progress);
    QObject::connect(timer, &QTimer::timeout, progress,
                     [job, progress] { progress->setValue(int(job->done.load())); });
    timer->start(100);
    progress->show();
}

} // namespace

void start(QWidget* window, std::vector<Path> items, std::shared_ptr<const RenamingStrategy> rule,
           std::weak_ptr<AnyStore> target, std::function<void(const Outcome&)> finished) {
    if (!rule) {
        return;
    }
    auto job = std::make_shared<Job>();
    job->total = items.size();
    QPointer<QWidget> shownOver = window;
    QTimer::singleShot(Progress::showAfter, [job, shownOver] { showProgress(job, shownOver); });
    Threads::runInBackground(
        [job, items = std::move(items), rule, target, shownOver, finished = std::move(finished)]() mutable {
            auto outcome = std::make_shared<Outcome>(renameAll(items, *rule, job->stop, job->done));
            if (auto store = target.lock()) {
                store->dispatchEvent<ItemsMoved>(outcome->moves);
            }
            Threads::runOnMain([job, outcome, shownOver, finished = std::move(finished)] {
                job->finished = true;
                if (job->progress) {
                    job->progress->close();
                    job->progress->deleteLater();
                }
                tellFailures(shownOver, outcome->failures);
                if (finished) {
                    finished(*outcome);
                }
            });
        });
}

} // namespace BatchRename
