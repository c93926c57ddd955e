// Snapshots copy every property of their view once, the sizes only when asked to.
#include "Utilities/MutableAttributes.h"

#include "Utilities/DefaultAttributeViews.h"

// Takes frozen copies of attribute views, so that a snapshot keeps its answers while the item
// changes. The constructors fill the fields directly rather than through change(), so hasChanges()
// starts false. The conditional evaluates only the operand it picks: with leftUnread, totalSize()
// of the view is not called at all and no tree is summed.
MutableBasicAttributes::MutableBasicAttributes(const BasicAttributeView& view, SnapshotSizes sizes)
    : m_creationDate(view.creationDate()), m_lastModifiedDate(view.lastModifiedDate()),
      m_lastAccessedDate(view.lastAccessedDate()), m_isDirectory(view.isDirectory()),
      m_isSymbolicLink(view.isSymbolicLink()), m_isRegularFile(view.isRegularFile()),
      m_isOther(view.isOther()), m_isInvisible(view.isInvisible()),
      m_isExtensionHidden(view.isExtensionHidden()),
      m_totalSize(sizes == SnapshotSizes::copied ? view.totalSize() : FileSize::Unknown) {}

// The two tag attributes are read here together with tags(), so the snapshot can later hand out
// the stored form its tags came from. resourceSize() is read in both modes; leftUnread spares
// dataSize() alone.
MutableAppleAttributes::MutableAppleAttributes(const AppleAttributeView& view, SnapshotSizes sizes)
    : m_comments(view.comments()), m_isStationary(view.isStationary()), m_icon(view.icon()),
      m_creatorCode(view.creatorCode()), m_typeCode(view.typeCode()), m_tags(view.tags()),
      m_kind(view.kind()), m_isLocked(view.isLocked()), m_isNameLocked(view.isNameLocked()),
      m_isAlias(view.isAlias()), m_isPackage(view.isPackage()), m_lastBackupDate(view.lastBackupDate()),
      m_dataSize(sizes == SnapshotSizes::copied ? view.dataSize() : FileSize::Unknown),
      m_resourceSize(view.resourceSize()), m_tagList(view.extendedAttribute(kFinderTagListAttribute)),
      m_tagText(view.extendedAttribute(kFreedesktopTagsAttribute)) {}

// setTags() leaves both stored values as they were, so after an edit they no longer describe
// tags(); tagsEdited() tells the two cases apart. Other names yield nothing, even if the item
// itself carries such an attribute.
std::optional<std::string> MutableAppleAttributes::extendedAttribute(std::string_view name) const {
    if (name == kFinderTagListAttribute) {
        return m_tagList;
    }
    if (name == kFreedesktopTagsAttribute) {
        return m_tagText;
    }
    return std::nullopt;
}

MutablePosixFileAttributes::MutablePosixFileAttributes(const PosixFileAttributeView& view)
    : m_owner(view.owner()), m_group(view.group()), m_permissions(view.permissions()) {
    // The whole mode is reached through the concrete type, so the view's dynamic type decides. A
    // view of a third type leaves it empty.
    if (const auto* read = dynamic_cast<const DefaultPosixAttributes*>(&view)) {
        m_wholeMode = read->wholeMode();
    } else if (const auto* copy = dynamic_cast<const MutablePosixFileAttributes*>(&view)) {
        // Only the mode is taken over from another snapshot; restoresWholeMode() starts false
        // again.
        m_wholeMode = copy->m_wholeMode;
    }
}
