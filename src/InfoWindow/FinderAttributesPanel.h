// The info window's panel for what the Finder keeps about an item: version, comment, type and creator
// codes, alias and package flags, the two lock flags, fork sizes and backup date.
#pragma once

#include "Controls/ImmutableButton.h"
#include "InfoWindow/InfoWindowState.h"
#include "Store/Store.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QToolButton>

#include <array>
#include <memory>

struct ItemSnapshot;

class FileSizeFormatter;

class FinderAttributesController : public QObject, public StoreSubscriber<InfoWindowState> {
    Q_OBJECT

public:
    FinderAttributesController();
    ~FinderAttributesController() override;

    QPointer<QLabel> versionLabel;
    QPointer<QLabel> versionField;
    QPointer<QLabel> commentsField;
    QPointer<QLabel> creatorCodeLabel;
    QPointer<QComboBox> creatorCodeField;
    QPointer<QLabel> typeCodeLabel;
    QPointer<QComboBox> typeCodeField;
    QPointer<QLabel> commentsMarker;
    QPointer<QLabel> creatorCodeChangedMarker;
    QPointer<QLabel> typeCodeChangedMarker;
    QPointer<QCheckBox> stationaryCheckbox;
    QPointer<QLabel> stationaryMarker;
    QPointer<ImmutableButton> aliasCheckbox;
    QPointer<ImmutableButton> packageCheckbox;
    QPointer<QCheckBox> nameLockedCheckbox;
    QPointer<QCheckBox> lockedCheckbox;
    QPointer<QLabel> nameLockedMarker;
    QPointer<QLabel> lockedMarker;
    QPointer<QLabel> dataForkSizeLabel;
    QPointer<QLabel> dataForkSizeField;
    QPointer<QLabel> resourceForkSizeLabel;
    QPointer<QLabel> resourceForkSizeField;
    QPointer<QLabel> backupLabel;
    QPointer<QComboBox> backupDatePopup;
    // The menu button that copies codes from another file; offered only where codes can be written.
    QPointer<QToolButton> cloneCodesButton;
    std::weak_ptr<Store<InfoWindowState>> reactor;

    // Once the outlets are set: the toggles of the two lock check boxes.
    void connectControls();

    void stateDidChange(const InfoWindowState& state) override;
    void onFlagToggled(QAbstractButton* sender);
    void copyFileType(QAction* sender);
    void copyCreator(QAction* sender);
    void copyCreatorAndFileType(QAction* sender);

private:
    // The captions and fields shown for a regular file only.
    std::array<QWidget*, 6> forkAndVersionWidgets() const;
    std::array<QCheckBox*, 4> flagBoxes() const;
    void showCodes(const std::optional<std::string>& creator, const std::optional<std::string>& type);
    void showRegularFile(const Path& p, const ItemSnapshot& item);
    void migrateAttachedComment(const Path& p, const ItemSnapshot& item);
    // An item being read or no longer readable: no sizes, forks or comment, codes "----", flags off.
    void showUnknown();

    std::unique_ptr<FileSizeFormatter> m_sizeFormatter;
};
