// The list window's outline model.
#include "ListWindow/ListWindowDataSource2.h"

#include "Platform/Desktop/IconImages.h"
#include "Utilities/FileSystem.h"

#include <QLocale>

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace {
// Titles, sort keys and column identifiers are three lists matched by position, so a column added
// to one needs its entry at the same place in the others.
const QStringList& defaultTitles() {
    static const QStringList titles{"", "Name", "Date Created", "Date Modified", "Size", "Location"};
    return titles;
}
// These keys are passed to PathListItem::compare. The icon column's key is empty, which makes
// sort() ignore a click on it.
const QStringList& defaultSortKeys() {
    static const QStringList keys{"", "name", "creationDate", "lastModifiedDate", "byteCount", "fullPath"};
    return keys;
}
} // namespace

// objectValue and data compare against these strings to decide what a cell shows, so an identifier
// renamed here alone would leave its column blank.
const QStringList& ListWindowDataSource2::defaultColumnIdentifiers() {
    static const QStringList identifiers{"icon", "name",         "created_timestamp", "modified_timestamp",
                                         "size", "item_location"};
    return identifiers;
}

ListWindowDataSource2::ListWindowDataSource2(QObject* parent)
    : QAbstractItemModel(parent), m_identifiers(defaultColumnIdentifiers()), m_titles(defaultTitles()),
      m_sortKeys(defaultSortKeys()) {}

// A column's meaning can change completely, so the whole model is reset; views drop their
// selection and expansion with it. The number of columns follows `identifiers`, and a missing
// title or sort key reads as empty.
void ListWindowDataSource2::setColumns(const QStringList& identifiers, const QStringList& titles,
                                       const QStringList& sortKeys) {
    beginResetModel();
    m_identifiers = identifiers;
    m_titles = titles;
    m_sortKeys = sortKeys;
    endResetModel();
}

// Parks the change under its ticket, then runs as many consecutive ones as are ready. If ticket 1
// arrives while 0 is due, it waits; when 0 arrives, both run, 0 first. A ticket that never arrives
// holds back all later ones.
void ListWindowDataSource2::applyInOrder(std::uint64_t ticket, std::function<void()> change) {
    m_waiting.emplace(ticket, std::move(change));
    for (auto next = m_waiting.find(m_nextToApply); next != m_waiting.end();
         next = m_waiting.find(m_nextToApply)) {
        // The change is taken out and the counter moved on before it runs, so a change that itself
        // calls applyInOrder finds the queue in a consistent state and cannot start the same entry
        // twice.
        const auto run = std::move(next->second);
        m_waiting.erase(next);
        ++m_nextToApply;
        run();
    }
}

void ListWindowDataSource2::appendItems(const std::vector<std::shared_ptr<PathListItem>>& rows) {
    // An empty insertion would give Qt a last row before the first, so it ends here, without
    // rowsChanged().
    if (rows.empty()) {
        return;
    }
    const int first = int(m_items.size());
    // Qt wants the inclusive range of the new rows: 2 rows added to 3 take places 3 to 4.
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    m_items.insert(m_items.end(), rows.begin(), rows.end());
    // Must come before endInsertRows(), since views may then ask for indexes, which are built from
    // the stored row numbers.
    renumber();
    endInsertRows();
    Q_EMIT rowsChanged();
}

// Walks from the bottom up so that a removal never shifts rows still to be looked at. With rows 1,
// 2 and 4 named, it removes 4 first and then 1 to 2 as one run. rowsChanged() is sent even if
// nothing matched.
void ListWindowDataSource2::removeItems(const std::vector<Path>& paths) {
    // A long list loses many rows at once: each row is looked up once, and each run of neighbouring rows
    // goes in one step.
    std::unordered_set<std::string_view> named;
    for (const auto& p : paths) {
        named.insert(p.withoutFinalSeparator());
    }
    const auto isNamed = [&](int row) {
        return named.contains(m_items[std::size_t(row)]->source.withoutFinalSeparator());
    };
    for (int last = int(m_items.size()) - 1; last >= 0; --last) {
        if (!isNamed(last)) {
            continue;
        }
        int first = last;
        while (first > 0 && isNamed(first - 1)) {
            --first;
        }
        beginRemoveRows({}, first, last);
        m_items.erase(m_items.begin() + first, m_items.begin() + last + 1);
        renumber(first);
        endRemoveRows();
        // The loop's own decrement moves on to first - 1, which is either before the list or
        // already known not to be named.
        last = first;
    }
    Q_EMIT rowsChanged();
}

// The answer has two levels: an empty optional keeps the row, an optional holding a null pointer
// drops it, and one holding a row puts that in the same place. Going from the bottom up keeps the
// numbers of unvisited rows valid.
void ListWindowDataSource2::replaceItems(
    const std::function<std::optional<std::shared_ptr<PathListItem>>(const PathListItem&)>& replacement) {
    for (int row = int(m_items.size()) - 1; row >= 0; --row) {
        auto answer = replacement(*m_items[std::size_t(row)]);
        if (!answer) {
            continue;
        }
        // A replacement is a removal followed by an insertion, because the index carries the
        // address of the old object. Views therefore forget whether the replaced row was selected
        // or expanded.
        beginRemoveRows({}, row, row);
        m_items.erase(m_items.begin() + row);
        renumber();
        endRemoveRows();
        if (*answer) {
            beginInsertRows({}, row, row);
            m_items.insert(m_items.begin() + row, *answer);
            renumber();
            endInsertRows();
        }
    }
    Q_EMIT rowsChanged();
}

// indexOf() and parent() trust the stored number, so each change of m_items has to be followed by
// this. Clearing parentRow marks the row as top-level.
void ListWindowDataSource2::renumber(std::size_t from) {
    for (std::size_t i = from; i < m_items.size(); ++i) {
        m_items[i]->parentRow = nullptr;
        m_items[i]->row = int(i);
    }
}

// The index's internal pointer is the row object itself, which is why an index of another model
// must be refused before the cast.
PathListItem* ListWindowDataSource2::item(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) {
        return nullptr;
    }
    return static_cast<PathListItem*>(index.internalPointer());
}

// Relies on the number stored in the row and does not check that the row still belongs to this
// model; the caller must pass a living row.
QModelIndex ListWindowDataSource2::indexOf(const PathListItem* row, int column) const {
    return row ? createIndex(row->row, column, const_cast<PathListItem*>(row)) : QModelIndex();
}

// Gives one path per index, not per row: pass one index for each row, or an item appears once for
// each of its columns.
std::vector<Path> ListWindowDataSource2::sources(const QModelIndexList& rows) const {
    std::vector<Path> paths;
    for (const auto& index : rows) {
        if (const PathListItem* row = item(index); row && !row->isPlaceholder()) {
            paths.push_back(row->source);
        }
    }
    return paths;
}

// The slots in `children` exist beforehand and are filled on first request; a filled slot is
// returned as it is, without listing the folder again. With 5 slots but only 3 entries left on
// disk, index 4 gets a placeholder without a name.
PathListItem* ListWindowDataSource2::child(PathListItem& parent, int index) const {
    if (index < 0 || std::size_t(index) >= parent.children.size()) {
        return nullptr;
    }
    auto& slot = parent.children[std::size_t(index)];
    if (!slot) {
        // The folder is listed again for each child, as it is now; what can no longer be built still
        // needs a row, but one that no command can take for an item.
        const auto entries = FileSystems::default_().contentsOf(parent.source);
        if (entries && std::size_t(index) < entries->size()) {
            const Path& entry = (*entries)[std::size_t(index)];
            slot = PathListItem::makeTimed(entry);
            if (!slot) {
                slot = PathListItem::placeholder(entry, entry.name());
            }
        } else {
            slot = PathListItem::placeholder(parent.source, std::string());
        }
        // Set for placeholders too: without these two values parent() would take the child for a
        // top-level row.
        slot->parentRow = &parent;
        slot->row = index;
    }
    return slot.get();
}

// Asking for an index below a folder is what builds that child, so this const method can read the
// disk.
QModelIndex ListWindowDataSource2::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= columnCount()) {
        return {};
    }
    if (!parent.isValid()) {
        if (std::size_t(row) >= m_items.size()) {
            return {};
        }
        return createIndex(row, column, m_items[std::size_t(row)].get());
    }
    PathListItem* folder = item(parent);
    PathListItem* made = folder ? child(*folder, row) : nullptr;
    return made ? createIndex(row, column, made) : QModelIndex();
}

QModelIndex ListWindowDataSource2::parent(const QModelIndex& child) const {
    const PathListItem* row = item(child);
    if (!row || !row->parentRow) {
        return {};
    }
    // By Qt's convention a parent index lies in column 0, whichever column the child is in.
    return createIndex(row->parentRow->row, 0, row->parentRow);
}

int ListWindowDataSource2::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return int(m_items.size());
    }
    // Only column 0 has children, to agree with parent(). The count below is that of the slots, so
    // asking for it builds no rows.
    if (parent.column() != 0) {
        return 0;
    }
    const PathListItem* row = item(parent);
    return row ? int(row->children.size()) : 0;
}

int ListWindowDataSource2::columnCount(const QModelIndex&) const {
    return int(m_identifiers.size());
}

bool ListWindowDataSource2::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return !m_items.empty();
    }
    // A folder shows its disclosure triangle even when it is empty.
    const PathListItem* row = item(parent);
    return parent.column() == 0 && row && row->isExpandable;
}

QString ListWindowDataSource2::objectValue(const QString& identifier, const PathListItem& row) const {
    if (identifier == u"name") {
        return QString::fromUtf8(row.name);
    }
    if (row.isPlaceholder()) {
        return {};
    }
    if (identifier == u"created_timestamp") {
        return row.creationDate ? row.creationDate->string() : QString();
    }
    if (identifier == u"modified_timestamp") {
        return row.lastModifiedDate.string();
    }
    if (identifier == u"size") {
        // A byteCount of -1 means that there is no size to show and gives a dash; 0 is a real size
        // and is shown as a number.
        return row.byteCount == -1 ? QStringLiteral("\u2014") : QLocale().toString(qint64(row.byteCount));
    }
    if (identifier == u"item_location") {
        return QString::fromUtf8(row.fullPath);
    }
    return {};
}

// Called by the view for each cell and role it draws, so it only reads values already held by the
// row, plus the cached icon.
QVariant ListWindowDataSource2::data(const QModelIndex& index, int role) const {
    const PathListItem* row = item(index);
    if (!row) {
        return {};
    }
    const QString identifier = columnIdentifier(index.column());
    if (role == Qt::DecorationRole && identifier == u"icon" && !row->isPlaceholder()) {
        return image(row->icon);
    }
    if (role == Qt::DisplayRole) {
        const QString text = objectValue(identifier, *row);
        // A null text becomes an invalid QVariant, which is how a model tells a view that the cell
        // has no value.
        return text.isNull() ? QVariant() : QVariant(text);
    }
    if (role == Qt::TextAlignmentRole && identifier == u"size") {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant ListWindowDataSource2::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return m_titles.value(section);
    }
    return {};
}

Qt::ItemFlags ListWindowDataSource2::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// Rows with the same icon names share one QIcon, made on first use and kept as long as the model.
// The line breaks in the key keep "ab" + "c" apart from "a" + "bc".
QIcon ListWindowDataSource2::image(const IconName& icon) const {
    const QString key = QString::fromStdString(icon.themeName + '\n' + icon.genericThemeName + '\n') +
                        QString::number(int(icon.fallback));
    auto found = m_images.constFind(key);
    if (found != m_images.constEnd()) {
        return *found;
    }
    const QIcon made = iconImage(icon);
    m_images.insert(key, made);
    return made;
}

// Only stores the descriptors; the rows keep their order until sortDescriptorsDidChange() is
// called.
void ListWindowDataSource2::setSortDescriptors(std::vector<SortDescriptor> descriptors) {
    m_sortDescriptors = std::move(descriptors);
}

void ListWindowDataSource2::sort(int column, Qt::SortOrder order) {
    const QString key = m_sortKeys.value(column);
    // Qt passes column -1 to ask for no sorting, and value() then gives an empty key as well; the
    // rows stay as they are.
    if (column < 0 || key.isEmpty()) {
        return;
    }
    auto descriptors = m_sortDescriptors;
    // Removing the key before putting it in front keeps it unique. From size, name, a click on the
    // name column gives name, size, so the earlier order still decides between equal names.
    std::erase_if(descriptors, [&](const SortDescriptor& d) { return d.key == key.toStdString(); });
    descriptors.insert(descriptors.begin(), SortDescriptor{key.toStdString(), order == Qt::AscendingOrder});
    setSortDescriptors(std::move(descriptors));
    sortDescriptorsDidChange();
}

void ListWindowDataSource2::sortDescriptorsDidChange() {
    // The first descriptor that tells two rows apart decides, and later ones only break ties.
    // Returning false for equal rows is required of a sort comparison and, with the stable sort,
    // keeps their present order.
    const auto before = [this](const std::shared_ptr<PathListItem>& a,
                               const std::shared_ptr<PathListItem>& b) {
        for (const auto& d : m_sortDescriptors) {
            const int c = PathListItem::compare(d.key, *a, *b);
            if (c != 0) {
                return d.ascending ? c < 0 : c > 0;
            }
        }
        return false;
    };
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after the signal, because views and selection models may create persistent indexes in
    // answer to it. The row objects are noted before sorting, since they stay the same while their
    // numbers change.
    const QModelIndexList persistent = persistentIndexList();
    std::vector<PathListItem*> held;
    held.reserve(std::size_t(persistent.size()));
    for (const auto& index : persistent) {
        held.push_back(item(index));
    }
    std::stable_sort(m_items.begin(), m_items.end(), before);
    renumber();
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (qsizetype i = 0; i < persistent.size(); ++i) {
        moved.append(held[std::size_t(i)] ? createIndex(held[std::size_t(i)]->row, persistent[i].column(),
                                                        held[std::size_t(i)])
                                          : QModelIndex());
    }
    // Points each persistent index at its row's new number, so selection and expansion follow the
    // item and not the position. It must happen before layoutChanged tells views to use them.
    changePersistentIndexList(persistent, moved);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    Q_EMIT rowsChanged();
}

void ListWindowDataSource2::reload() {
    // With no rows there is no first or last cell to name in the signal.
    if (m_items.empty()) {
        return;
    }
    Q_EMIT dataChanged(index(0, 0), index(int(m_items.size()) - 1, columnCount() - 1));
}
