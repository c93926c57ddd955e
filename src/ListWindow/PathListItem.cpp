// Building a list row from the file system.
#include "ListWindow/PathListItem.h"

#include "Platform/Files.h"
#include "Platform/PathText.h"
#include "Utilities/DefaultAttributeViews.h"

#include <mutex>

namespace {
// Rows name few distinct icons: each is kept once for the whole process.
const IconName* internedIcon(IconName icon) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<const IconName>> icons;
    std::string key =
        icon.themeName + '\n' + icon.genericThemeName + '\n' + std::to_string(int(icon.fallback));
    std::lock_guard lock(mutex);
    auto& slot = icons[std::move(key)];
    if (!slot) {
        slot = std::make_unique<const IconName>(std::move(icon));
    }
    return slot.get();
}

const std::string& noVolume() {
    static const std::string empty;
    return empty;
}
} // namespace

std::shared_ptr<const std::string> RowContext::volumeNameOf(const std::string& path) {
    const auto name = m_volumes.nameOf(path);
    if (!name) {
        return nullptr;
    }
    auto found = m_names.find(*name);
    if (found == m_names.end()) {
        found = m_names.emplace(*name, std::make_shared<const std::string>(*name)).first;
    }
    return found->second;
}

std::shared_ptr<PathListItem> PathListItem::made(Path path) {
    // The row and its reference count in one block: a million rows are a million blocks fewer.
    struct Made : PathListItem {
        explicit Made(Path p) : PathListItem(std::move(p)) {}
    };
    return std::make_shared<Made>(std::move(path));
}

std::shared_ptr<PathListItem> PathListItem::make(const Path& path) {
    RowContext context;
    return make(path, context);
}

std::shared_ptr<PathListItem> PathListItem::make(const Path& path, RowContext& context) {
    return build(path, context, false);
}

std::shared_ptr<PathListItem> PathListItem::makeEntry(const Path& path, RowContext& context) {
    return build(path, context, true);
}

std::shared_ptr<PathListItem> PathListItem::build(Path path, RowContext& context, bool entry) {
    // One reading of the item itself serves its dates, its size and its icon; a link is followed only to
    // learn whether it leads to a folder. A link is an item of its own: one whose target is missing or
    // cannot be reached still gets its row, which describes the link. Only an item that does not exist
    // has none.
    auto read = ItemRecord::read(path);
    if (!read) {
        return nullptr;
    }
    const auto record = std::make_shared<const ItemRecord>(std::move(*read));
    bool folder = record->isDirectory();
    if (record->isSymbolicLink()) {
        const auto target = Platform::statItem(record->path, Platform::Links::follow);
        folder = target && S_ISDIR(target->stx_mode);
    }
    auto volume = context.volumeNameOf(record->path);
    if (!volume) {
        return nullptr;
    }
    if (entry && folder && !path.hasFinalSeparator()) {
        path = Path(path.fileSystem(), path.path() + '/');
    }
    const DefaultBasicAttributes basic(path, record);
    auto item = made(std::move(path));
    item->creationDate = basic.creationDate();
    item->lastModifiedDate = basic.lastModifiedDate();
    item->isExpandable = folder;
    // A folder's total is its whole tree: the row never walks it.
    item->byteCount = folder ? -1 : basic.totalSize().actual;
    if (folder) {
        // Only the number of entries is wanted: they are counted, not looked at.
        const auto names = Platform::folderEntryNames(record->path);
        item->childCount = names ? std::int64_t(names->size()) : 0;
    }
    item->m_volume = std::move(volume);
    item->m_mode = record->status.stx_mode;
    item->m_mountRoot = (record->status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
                        (record->status.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    return item;
}

std::shared_ptr<PathListItem> PathListItem::placeholder(const Path& path) {
    auto item = made(path);
    item->m_placeholder = true;
    return item;
}

std::shared_ptr<PathListItem> PathListItem::copyWithoutChildren() const {
    auto copy = made(source);
    copy->creationDate = creationDate;
    copy->lastModifiedDate = lastModifiedDate;
    copy->byteCount = byteCount;
    copy->childCount = childCount;
    copy->isExpandable = isExpandable;
    copy->m_volume = m_volume;
    copy->m_mode = m_mode;
    copy->m_mountRoot = m_mountRoot;
    copy->m_placeholder = m_placeholder;
    copy->m_icon = m_icon;
    return copy;
}

std::shared_ptr<PathListItem> PathListItem::movedTo(const Path& path,
                                                    std::shared_ptr<const std::string> volume) const {
    auto moved = copyWithoutChildren();
    moved->source = path;
    moved->m_volume = std::move(volume);
    // The icon may depend on where the item is (the trash folder): it is named again.
    moved->m_icon = nullptr;
    return moved;
}

std::string_view PathListItem::name() const {
    return Platform::lastComponent(source.path());
}

const std::string& PathListItem::volumeName() const {
    return m_volume ? *m_volume : noVolume();
}

std::string PathListItem::fullPath() const {
    return volumeName() + Platform::parentFolder(source.path());
}

std::shared_ptr<const ItemRecord> PathListItem::recorded() const {
    // What the row recorded of the item when it was built: its own type bits and name, nothing read now.
    auto record = std::make_shared<ItemRecord>();
    record->path = std::string(Platform::withoutFinalSeparators(source.path()));
    record->name = std::string(name());
    record->status.stx_mode = m_mode;
    if (m_mountRoot) {
        record->status.stx_attributes_mask = STATX_ATTR_MOUNT_ROOT;
        record->status.stx_attributes = STATX_ATTR_MOUNT_ROOT;
    }
    return record;
}

const IconName& PathListItem::icon() const {
    if (!m_icon) {
        // The Finder view names the icon from the item's own status and name, exactly as it would have
        // when the row was built.
        m_icon = internedIcon(m_placeholder ? IconName{} : DefaultAppleAttributes(source, recorded()).icon());
    }
    return *m_icon;
}

std::optional<std::string> PathListItem::kind() const {
    if (m_placeholder) {
        return std::nullopt;
    }
    return DefaultAppleAttributes(source, recorded()).kind();
}
