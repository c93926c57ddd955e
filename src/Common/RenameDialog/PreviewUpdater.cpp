// The rename dialog's preview table model: new names within a time allowance, their marks, and column
// widths that follow the names.
#include "Common/RenameDialog/PreviewUpdater.h"

#include "Common/Renaming/RenamingPattern.h"
#include "Controls/Localizable.h"
#include "Platform/Desktop/IconImages.h"
#include "Platform/Files.h"
#include "Platform/MountedVolumes.h"
#include "Platform/PathText.h"
#include "Platform/Threads.h"
#include "Utilities/FileSystem.h"

#include <QBrush>
#include <QColor>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPalette>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace {

using Clock = std::chrono::steady_clock;

// The widest of the texts. Only the longest few are measured, counting a wide (East Asian) character
// twice: that ranks them closely enough, and a preview of many items must not lay out every name on
// every keystroke.
int widestText(const std::vector<const QString*>& texts, const QFontMetrics& metrics) {
    constexpr std::size_t measured = 16;
    std::vector<std::pair<qsizetype, const QString*>> ranked;
    ranked.reserve(texts.size());
    for (const QString* text : texts) {
        qsizetype weight = text->size();
        for (const QChar c : *text) {
            weight += c.unicode() >= 0x1100 ? 1 : 0;
        }
        ranked.emplace_back(weight, text);
    }
    const auto longest = [](const auto& a, const auto& b) { return a.first > b.first; };
    if (ranked.size() > measured) {
        std::nth_element(ranked.begin(), ranked.begin() + measured, ranked.end(), longest);
        ranked.resize(measured);
    }
    int widest = 0;
    for (const auto& [weight, text] : ranked) {
        widest = std::max(widest, metrics.horizontalAdvance(*text));
    }
    return widest;
}

// Whether another item already holds `path`. Links are not followed: a dangling link holds its name too.
// On a folder that ignores case a change of case finds the item itself, which is no other item.
bool heldByAnotherItem(const std::string& path, const Path& item) {
    const auto there = Platform::statItem(path, Platform::Links::noFollow);
    if (!there) {
        return false;
    }
    const auto self = Platform::statItem(std::string(Platform::withoutFinalSeparators(item.path())),
                                         Platform::Links::noFollow);
    return !self || self->stx_ino != there->stx_ino || self->stx_dev_major != there->stx_dev_major ||
           self->stx_dev_minor != there->stx_dev_minor;
}

// Whether reading in the folder may wait on a server or a daemon, so that it must not be read on the
// main thread.
bool readingMayWait(const std::string& folder) {
    return Platform::itemMayWait(folder);
}

// A mark's colour from the palette: the hue says what it means, the lightness follows the text colour so
// that it reads on the table's base as the text does, dark palette or light.
QColor markColour(bool fails, const QPalette& palette) {
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    const bool darkBase = base.lightness() < text.lightness();
    return QColor::fromHsl(fails ? 0 : 35, 200, darkBase ? 185 : 75);
}

} // namespace

PreviewUpdater::PreviewUpdater(QTableView* table) : m_table(table) {
    if (!m_table) {
        return;
    }
    m_table->setModel(this);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->viewport()->installEventFilter(this);
    m_markIcon = m_table->style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, m_table);
}

PreviewUpdater::~PreviewUpdater() {
    m_generation->fetch_add(1);
}

void PreviewUpdater::stateDidChange(const RenameDialogState& state) {
    // Whatever the workers of the last notice still work out is for choices that no longer hold.
    m_generation->fetch_add(1);
    beginResetModel();
    if (state.items != m_items) {
        m_items = state.items;
        m_rows.clear();
        m_rows.reserve(m_items.size());
        m_folders.clear();
        m_mayWait.clear();
        m_iconsUnderWay.clear();
        std::unordered_map<std::string, int> folderIndex;
        std::vector<const QString*> names;
        for (const Path& item : m_items) {
            int folder = -1;
            if (const auto parent = item.parent()) {
                std::string path(Platform::withoutFinalSeparators(parent->path()));
                const auto [at, added] = folderIndex.try_emplace(path, int(m_folders.size()));
                if (added) {
                    m_mayWait.push_back(readingMayWait(path));
                    m_folders.push_back(std::move(path));
                }
                folder = at->second;
            }
            const bool mayWait = folder >= 0 ? bool(m_mayWait[std::size_t(folder)]) : false;
            m_rows.push_back(Row{.item = item,
                                 .name = item.name(),
                                 .folder = folder,
                                 .oldName = item.displayName(),
                                 .mayWait = mayWait});
            names.push_back(&m_rows.back().oldName);
        }
        m_oldNamesWidth = m_table ? widestText(names, m_table->fontMetrics()) : 0;
        m_listings.assign(m_folders.size(), FolderListing());
    }
    // Every notice looks the icons up again, as it works out the new names again; an icon read on a
    // worker is kept.
    for (Row& row : m_rows) {
        if (!row.mayWait) {
            row.icon.reset();
        }
        row.newName.reset();
        row.newBytes.clear();
        row.mark = Mark::none;
        row.fails = false;
        row.why.clear();
    }
    m_rule = state.strategy();
    m_validate = state.validateNewNames;
    if (m_rule) {
        workOutNewNames(*m_rule);
        if (m_validate) {
            checkNamesInTheirFolders();
        }
    }
    endResetModel();
    redraw();
    workOutTheRest();
}

void PreviewUpdater::workOutNewNames(const RenamingStrategy& rule) {
    // One allowance for all the rows: a pattern that runs away costs this keystroke that much at most,
    // however many items there are. What it leaves is worked out on a worker.
    const auto deadline = Clock::now() + timeAllowance;
    for (Row& row : m_rows) {
        if (Clock::now() >= deadline) {
            row.mark = Mark::pending;
            row.why = Localizable::lookup(QStringLiteral("This name is still being worked out."));
            continue;
        }
        auto result = rule.applyBefore(row.name, deadline);
        if (!result && RenamingPattern::ranOutOfTime(result.error()) && Clock::now() >= deadline) {
            // Stopped by the shared allowance, not by the pattern's own limit: not known yet.
            row.mark = Mark::pending;
            row.why = Localizable::lookup(QStringLiteral("This name is still being worked out."));
            continue;
        }
        setNewName(row, std::move(result));
    }
}

void PreviewUpdater::setNewName(Row& row, std::expected<std::string, Error> result) {
    row.mark = Mark::none;
    row.fails = false;
    row.why.clear();
    if (result) {
        row.newBytes = std::move(*result);
        row.newName = QString::fromStdString(row.newBytes);
        return;
    }
    // The rename would leave the item as it is.
    row.newName = row.oldName;
    row.fails = true;
    if (RenamingPattern::ranOutOfTime(result.error())) {
        row.mark = Mark::outOfTime;
        row.why = Localizable::lookup(QStringLiteral("The rule took too long to work out this name."));
    } else {
        row.mark = Mark::failed;
        row.why = QString::fromStdString(result.error().text);
    }
}

void PreviewUpdater::workOutTheRest() {
    std::vector<std::pair<std::size_t, std::string>> todo;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].mark == Mark::pending) {
            todo.emplace_back(i, m_rows[i].name);
        }
    }
    if (!m_rule || todo.empty()) {
        return;
    }
    // Each name gets its pattern's whole time limit, as Execute gives it: the preview then shows what
    // Execute will do. Answers come back in batches; a new notice stops the worker between names.
    const unsigned generation = m_generation->load();
    Threads::runInBackground(
        [self = QPointer(this), counter = m_generation, generation, rule = m_rule, todo = std::move(todo)] {
            using Answers = std::vector<std::pair<std::size_t, std::expected<std::string, Error>>>;
            const auto deliver = [&](Answers answers) {
                Threads::runOnMain([self, generation, answers = std::move(answers)]() mutable {
                    if (self) {
                        self->namesWorkedOut(generation, std::move(answers));
                    }
                });
            };
            Answers answers;
            auto sent = Clock::now();
            for (const auto& [row, name] : todo) {
                if (counter->load() != generation) {
                    return;
                }
                answers.emplace_back(row, rule->apply(name));
                if (Clock::now() - sent > std::chrono::milliseconds(100)) {
                    deliver(std::move(answers));
                    answers.clear();
                    sent = Clock::now();
                }
            }
            deliver(std::move(answers));
        });
}

void PreviewUpdater::namesWorkedOut(
    unsigned generation, std::vector<std::pair<std::size_t, std::expected<std::string, Error>>> names) {
    if (generation != m_generation->load()) {
        return;
    }
    for (auto& [index, result] : names) {
        if (index < m_rows.size() && m_rows[index].mark == Mark::pending) {
            setNewName(m_rows[index], std::move(result));
        }
    }
    // The folder checks follow the order of the renames: they are made again once every name is known.
    if (m_validate && std::none_of(m_rows.begin(), m_rows.end(),
                                   [](const Row& row) { return row.mark == Mark::pending; })) {
        checkNamesInTheirFolders();
    }
    answersArrived();
}

void PreviewUpdater::folderListed(std::size_t folder, std::optional<std::unordered_set<std::string>> names) {
    FolderListing& listing = m_listings[folder];
    listing.underWay = false;
    listing.listed = true;
    listing.names = std::move(names);
    if (!m_rule || !m_validate) {
        return;
    }
    checkNamesInTheirFolders();
    answersArrived();
}

void PreviewUpdater::answersArrived() {
    if (!m_rows.empty()) {
        Q_EMIT dataChanged(index(0, updated), index(int(m_rows.size()) - 1, updated));
    }
    redraw();
    if (m_changed) {
        m_changed();
    }
}

void PreviewUpdater::checkNamesInTheirFolders() {
    // Made again from the names alone: the marks of an earlier check go.
    for (Row& row : m_rows) {
        if (row.mark == Mark::sharedName || row.mark == Mark::existing || row.mark == Mark::checking) {
            row.mark = Mark::none;
            row.fails = false;
            row.why.clear();
        }
    }
    // The items are renamed one after another in this order, and nothing is overwritten: a name is free
    // for an item when no item is there by its turn, or the item there has been renamed away before it.
    struct Folder {
        std::unordered_map<std::string_view, int> wanted;
        std::unordered_set<std::string_view> given;
        std::unordered_set<std::string_view> freed;
    };
    std::vector<Folder> folders(m_folders.size());
    std::vector<bool> candidate(m_rows.size(), false);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        if (row.mark == Mark::none && row.folder >= 0 && row.newBytes != row.name) {
            candidate[i] = true;
            ++folders[std::size_t(row.folder)].wanted[row.newBytes];
        }
    }
    // A folder is listed the first time a new name must be looked up in it, and the listing serves every
    // later keystroke: a keystroke then costs no disk access, however many items and folders there are.
    // An item that turns up meanwhile goes unmarked, and its rename later fails without overwriting it.
    // A folder on a mount that may wait is listed on a thread of its own, which a server that never
    // answers holds alone; its rows show as being checked until the listing comes.
    for (std::size_t f = 0; f < folders.size(); ++f) {
        FolderListing& listing = m_listings[f];
        if (folders[f].wanted.empty() || listing.listed) {
            continue;
        }
        if (!m_mayWait[f]) {
            listing.listed = true;
            if (auto names = Platform::folderEntryNames(m_folders[f])) {
                listing.names.emplace(std::make_move_iterator(names->begin()),
                                      std::make_move_iterator(names->end()));
            }
        } else if (!listing.underWay) {
            listing.underWay = true;
            std::thread([self = QPointer(this), f, path = m_folders[f]] {
                auto names = Platform::folderEntryNames(path);
                std::optional<std::unordered_set<std::string>> listed;
                if (names) {
                    listed.emplace(std::make_move_iterator(names->begin()),
                                   std::make_move_iterator(names->end()));
                }
                Threads::runOnMain([self, f, path, listed = std::move(listed)]() mutable {
                    if (self && f < self->m_folders.size() && self->m_folders[f] == path) {
                        self->folderListed(f, std::move(listed));
                    }
                });
            }).detach();
        }
    }
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (!candidate[i]) {
            continue;
        }
        Row& row = m_rows[i];
        const std::size_t f = std::size_t(row.folder);
        Folder& folder = folders[f];
        const std::string_view name = row.newBytes;
        if (!m_listings[f].listed) {
            row.mark = Mark::checking;
            row.why = Localizable::lookup(QStringLiteral("The folder is still being checked for this name."));
            continue;
        }
        // A folder that cannot be listed is asked name by name, unless asking may wait.
        const auto held = [&] {
            const auto& listed = m_listings[f].names;
            if (listed) {
                return listed->contains(row.newBytes);
            }
            return !m_mayWait[f] && heldByAnotherItem(Platform::joinPath(m_folders[f], name), row.item);
        };
        if (folder.given.contains(name)) {
            row.mark = Mark::sharedName;
            row.fails = true;
            row.why = Localizable::lookup(QStringLiteral("An item above gets this name first."));
        } else if (!folder.freed.contains(name) && held()) {
            row.mark = Mark::existing;
            row.fails = true;
            row.why = Localizable::lookup(QStringLiteral("An item of this name is already in the folder."));
        } else {
            folder.given.insert(name);
            folder.freed.insert(row.name);
            if (folder.wanted[name] > 1) {
                row.mark = Mark::sharedName;
                row.why = Localizable::lookup(
                    QStringLiteral("Another item of this folder would get this name too."));
            }
        }
    }
}

void PreviewUpdater::redraw() {
    std::vector<const QString*> names;
    m_anyMarked = false;
    for (const Row& row : m_rows) {
        if (row.newName) {
            names.push_back(&*row.newName);
        }
        m_anyMarked = m_anyMarked || row.mark != Mark::none;
    }
    m_newNamesWidth = m_table ? widestText(names, m_table->fontMetrics()) : 0;
    fitColumns();
}

void PreviewUpdater::fitColumns() {
    if (!m_table) {
        return;
    }
    // The action column has nothing to show: it takes no room.
    m_table->setColumnHidden(action, true);
    QHeaderView* header = m_table->horizontalHeader();
    const QStyle* style = m_table->style();
    const int margin = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_table) + 1) + 4;
    const int icon =
        (m_table->iconSize().isValid() ? m_table->iconSize().width()
                                       : style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, m_table)) +
        margin;
    const int wantedOriginal = std::max(m_oldNamesWidth + icon + margin, header->sectionSizeHint(original));
    const int wantedUpdated =
        std::max(m_newNamesWidth + (m_anyMarked ? icon : 0) + margin, header->sectionSizeHint(updated));
    // Both as wide as their names when they fit; otherwise the room is shared, and a column that needs
    // less than half leaves the rest to the other. The new-name column, the last, takes what is left.
    const int room = m_table->viewport()->width();
    int width = wantedOriginal;
    if (room > 0 && wantedOriginal + wantedUpdated > room && wantedOriginal > room / 2) {
        width = wantedUpdated <= room / 2 ? room - wantedUpdated : room / 2;
    }
    header->resizeSection(original, std::max(width, header->minimumSectionSize()));
}

bool PreviewUpdater::eventFilter(QObject* watched, QEvent* event) {
    if (m_table && watched == m_table->viewport() && event->type() == QEvent::Resize) {
        fitColumns();
    }
    return QAbstractTableModel::eventFilter(watched, event);
}

int PreviewUpdater::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PreviewUpdater::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QString PreviewUpdater::oldName(int row) const {
    return row >= 0 && size_t(row) < m_rows.size() ? m_rows[size_t(row)].oldName : QString();
}

std::optional<QString> PreviewUpdater::newName(int row) const {
    return row >= 0 && size_t(row) < m_rows.size() ? m_rows[size_t(row)].newName : std::nullopt;
}

bool PreviewUpdater::fails(int row) const {
    return row >= 0 && size_t(row) < m_rows.size() && m_rows[size_t(row)].fails;
}

bool PreviewUpdater::pending(int row) const {
    if (row < 0 || size_t(row) >= m_rows.size()) {
        return false;
    }
    const Mark mark = m_rows[size_t(row)].mark;
    return mark == Mark::pending || mark == Mark::checking;
}

QVariant PreviewUpdater::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= m_rows.size()) {
        return {};
    }
    Row& row = m_rows[size_t(index.row())];
    switch (index.column()) {
    case original:
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return row.oldName;
        case Qt::DecorationRole:
            if (!row.icon) {
                return iconFor(size_t(index.row()));
            }
            return *row.icon;
        default:
            return {};
        }
    case updated:
        switch (role) {
        case Qt::DisplayRole:
            return row.mark == Mark::pending ? QStringLiteral("…") : row.newName.value_or(QString());
        case Qt::ToolTipRole:
            return row.why.isEmpty() ? QVariant(row.newName.value_or(QString())) : QVariant(row.why);
        case Qt::DecorationRole:
            return row.mark == Mark::none || row.mark == Mark::pending || row.mark == Mark::checking
                       ? QVariant()
                       : QVariant(m_markIcon);
        case Qt::ForegroundRole:
            if (row.mark == Mark::none) {
                return {};
            }
            if (row.mark == Mark::pending || row.mark == Mark::checking) {
                return m_table ? QVariant(m_table->palette().brush(QPalette::Disabled, QPalette::Text))
                               : QVariant();
            }
            // Red for a name that will not be given, amber for one that will but is not alone.
            return QBrush(markColour(row.fails, m_table ? m_table->palette() : QPalette()));
        case markRole:
            return int(row.mark);
        default:
            return {};
        }
    default:
        return {};
    }
}

QVariant PreviewUpdater::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !m_table) {
        return {};
    }
    // The titles are the layout's.
    const QStringList titles = m_table->property("columnTitles").toStringList();
    // A table without the "columnTitles" property gives an empty list, so its sections get no
    // title from here.
    return section >= 0 && section < titles.size() ? QVariant(titles[section]) : QVariant();
}

QIcon PreviewUpdater::iconFor(std::size_t index) const {
    Row& row = m_rows[index];
    if (!row.mayWait) {
        const auto finder = row.item.fileSystem().finderAttributes(row.item);
        row.icon = iconImage(finder ? finder->icon() : IconName{"", "", IconFallback::file});
        return *row.icon;
    }
    // Read on a thread of its own: the item's mount may keep it waiting. A plain image stands in meanwhile.
    if (m_iconsUnderWay.insert(index).second) {
        std::thread([self = QPointer(const_cast<PreviewUpdater*>(this)), index, item = row.item] {
            const auto finder = item.fileSystem().finderAttributes(item);
            IconName name = finder ? finder->icon() : IconName{"", "", IconFallback::file};
            Threads::runOnMain([self, index, item, name = std::move(name)] {
                if (!self || index >= self->m_rows.size() || self->m_rows[index].item != item) {
                    return;
                }
                self->m_rows[index].icon = iconImage(name);
                Q_EMIT self->dataChanged(self->index(int(index), original),
                                         self->index(int(index), original));
            });
        }).detach();
    }
    return iconImage(IconName{"", "", IconFallback::file});
}
