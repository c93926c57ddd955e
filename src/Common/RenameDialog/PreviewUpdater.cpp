// The rename dialog's preview table model: new names within a time allowance, their marks, and column
// widths that follow the names.
#include "Common/RenameDialog/PreviewUpdater.h"

#include "Common/Renaming/RenamingPattern.h"
#include "Controls/Localizable.h"
#include "Platform/Desktop/IconImages.h"
#include "Platform/Files.h"
#include "Platform/PathText.h"
#include "Utilities/FileSystem.h"

#include <QBrush>
#include <QColor>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

#include <algorithm>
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

} // namespace

PreviewUpdater::PreviewUpdater(QTableView* table) : m_table(table) {
    if (!m_table) {
        return;
    }
    m_table->setModel(this);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_viewport = m_table->viewport();
    m_viewport->installEventFilter(this);
    m_markIcon = m_table->style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, m_table);
}

void PreviewUpdater::stateDidChange(const RenameDialogState& state) {
    beginResetModel();
    if (state.items != m_items) {
        m_items = state.items;
        m_rows.clear();
        m_rows.reserve(m_items.size());
        m_folders.clear();
        std::unordered_map<std::string, int> folderIndex;
        std::vector<const QString*> names;
        for (const Path& item : m_items) {
            int folder = -1;
            if (const auto parent = item.parent()) {
                std::string path(Platform::withoutFinalSeparators(parent->path()));
                const auto [at, added] = folderIndex.try_emplace(path, int(m_folders.size()));
                if (added) {
                    m_folders.push_back(std::move(path));
                }
                folder = at->second;
            }
            m_rows.push_back(
                Row{.item = item, .name = item.name(), .folder = folder, .oldName = item.displayName()});
            names.push_back(&m_rows.back().oldName);
        }
        m_oldNamesWidth = m_table ? widestText(names, m_table->fontMetrics()) : 0;
        m_listings.assign(m_folders.size(), FolderListing());
    }
    // Every notice looks the icons up again, as it works out the new names again.
    for (Row& row : m_rows) {
        row.icon.reset();
        row.newName.reset();
        row.newBytes.clear();
        row.mark = Mark::none;
        row.fails = false;
        row.why.clear();
    }
    if (const auto rule = state.strategy()) {
        workOutNewNames(*rule);
        if (state.validateNewNames) {
            checkNamesInTheirFolders();
        }
    }
    endResetModel();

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

void PreviewUpdater::workOutNewNames(const RenamingStrategy& rule) {
    // One allowance for all the rows: a pattern that runs away costs this keystroke that much at most,
    // however many items there are.
    const auto deadline = Clock::now() + timeAllowance;
    const QString late = Localizable::lookup(QStringLiteral("The rule took too long to work out this name."));
    for (Row& row : m_rows) {
        auto result = Clock::now() < deadline
                          ? rule.applyBefore(row.name, deadline)
                          : std::expected<std::string, Error>(std::unexpect,
                                                              Error{"icu", U_REGEX_STOPPED_BY_CALLER, ""});
        if (result) {
            row.newBytes = std::move(*result);
            row.newName = QString::fromStdString(row.newBytes);
            continue;
        }
        // The rename would leave the item as it is.
        row.newName = row.oldName;
        row.fails = true;
        if (RenamingPattern::ranOutOfTime(result.error())) {
            row.mark = Mark::outOfTime;
            row.why = late;
        } else {
            row.mark = Mark::failed;
            row.why = QString::fromStdString(result.error().text);
        }
    }
}

void PreviewUpdater::checkNamesInTheirFolders() {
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
    for (std::size_t f = 0; f < folders.size(); ++f) {
        FolderListing& listing = m_listings[f];
        if (!folders[f].wanted.empty() && !listing.listed) {
            listing.listed = true;
            if (auto names = Platform::folderEntryNames(m_folders[f])) {
                listing.names.emplace(std::make_move_iterator(names->begin()),
                                      std::make_move_iterator(names->end()));
            }
        }
    }
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (!candidate[i]) {
            continue;
        }
        Row& row = m_rows[i];
        Folder& folder = folders[std::size_t(row.folder)];
        const std::string_view name = row.newBytes;
        // A folder that cannot be listed is asked name by name.
        const auto held = [&] {
            const auto& listed = m_listings[std::size_t(row.folder)].names;
            return listed ? listed->contains(row.newBytes)
                          : heldByAnotherItem(Platform::joinPath(m_folders[std::size_t(row.folder)], name),
                                              row.item);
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
    // The type first, and the viewport kept as itself: while the table is being destroyed its viewport
    // still sends events, and the table can no longer be reached as a table.
    if (event->type() == QEvent::Resize && m_viewport && watched == m_viewport && m_table) {
        fitColumns();
    }
    return QAbstractTableModel::eventFilter(watched, event);
}

int PreviewUpdater::rowCount(const QModelIndex& parent) const {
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
                row.icon = iconFor(row.item);
            }
            return *row.icon;
        default:
            return {};
        }
    case updated:
        switch (role) {
        case Qt::DisplayRole:
            return row.newName.value_or(QString());
        case Qt::ToolTipRole:
            return row.why.isEmpty() ? QVariant(row.newName.value_or(QString())) : QVariant(row.why);
        case Qt::DecorationRole:
            return row.mark == Mark::none ? QVariant() : QVariant(m_markIcon);
        case Qt::ForegroundRole:
            if (row.mark == Mark::none) {
                return {};
            }
            // Red for a name that will not be given, amber for one that will but is not alone.
            return QBrush(row.fails ? QColor(0xc0, 0x1c, 0x28) : QColor(0xa0, 0x5a, 0x00));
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
    return section >= 0 && section < titles.size() ? QVariant(titles[section]) : QVariant();
}

QIcon PreviewUpdater::iconFor(const Path& item) {
    const auto finder = item.fileSystem().finderAttributes(item);
    return iconImage(finder ? finder->icon() : IconName{"", "", IconFallback::file});
}
