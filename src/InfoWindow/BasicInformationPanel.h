// The info window's top panel: name, icon, kind, location, tags, total size and the three dates of the
// shown item, with the edits of the name and the dates.
#pragma once

#include "InfoWindow/InfoWindowState.h"
#include "Store/Store.h"
#include "Utilities/AttributeViews.h"
#include "Utilities/FileSizeCache.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class FileSizeFormatter;

class BasicInfoController : public QObject, public StoreSubscriber<InfoWindowState> {
    Q_OBJECT

public:
    BasicInfoController();
    ~BasicInfoController() override;

    QPointer<QLineEdit> nameField;
    QPointer<QLabel> nameModifiedMarker;
    QPointer<QLabel> iconButton;
    QPointer<QLabel> iconModifiedMarker;
    QPointer<QLabel> kindLabel;
    QPointer<QLabel> locationField;
    QPointer<QLineEdit> tagTokenField;
    QPointer<QLabel> tagsModifiedMarker;
    QPointer<QLabel> totalSizeField;
    QPointer<QComboBox> createdField;
    QPointer<QComboBox> modifiedField;
    QPointer<QComboBox> accessedField;
    QPointer<QLabel> createdModifiedMarker;
    QPointer<QLabel> modifiedModifiedMarker;
    QPointer<QLabel> accessedModifiedMarker;
    QPointer<QWidget> window;
    std::shared_ptr<Store<InfoWindowState>> reactor;

    // Once the outlets are set: the actions of the name field and the date pop-ups.
    void connectControls();

    void stateDidChange(const InfoWindowState& state) override;
    void onDateChanged(QComboBox* sender);
    void controlTextDidEndEditing(QLineEdit* field);

    // The tokens the tag field shows, one per tag.
    QStringList tagTokens() const { return m_tokens; }

private:
    void updateDateCombobox(QComboBox* popup, const Date& date, const std::optional<Date>& related,
                            const QString& name);
    void showSize(const FileSize& size);
    // A date pop-up without a date to show or choose from.
    void showNoDate(QComboBox* popup, const QString& text);
    void offerCreationDateChanges();
    void computeSize(const Path& item);

    std::unique_ptr<FileSizeFormatter> m_sizeFormatter;
    // The size asked for, while it is under way, and the item it is for.
    FolderSizes::Request m_sizeRequest;
    std::optional<Path> m_sizeItem;
    QStringList m_tokens;
};
