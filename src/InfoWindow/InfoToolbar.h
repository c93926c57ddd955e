// The target of the info window's toolbar: the global file commands for the shown item, an empty list
// window, the rename action and the copy-attribute menu with its enabling.
#pragma once

#include "InfoWindow/InfoWindowState.h"
#include "Store/Store.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>

#include <memory>

class InfoWindowToolbarController : public QObject, public StoreSubscriber<InfoWindowState> {
    Q_OBJECT

public:
    std::shared_ptr<Store<InfoWindowState>> reactor;
    // One item per CopyableAttribute, tagged with its raw value.
    QPointer<QMenu> copyAttributeMenu;

    void revealItemInFinder(QAction* sender);
    void openFile(QAction* sender);
    void showFinderInfo(QAction* sender);
    void copyFile(QAction* sender);
    void moveFile(QAction* sender);
    void recycleItem(QAction* sender);
    void openFilesInListView(QAction* sender);
    void copyAttribute(QAction* sender);
    void renameItems(QAction* sender);

    // Enables the copy-attribute items that apply to the shown item.
    void stateDidChange(const InfoWindowState& state) override;

private:
    void dispatch(CommandPtr command);
    void setItemEnabled(int tag, bool enabled);
};
