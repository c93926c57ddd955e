// The find window's controller: its store, its own controls, the criteria rows and the progress sheet.
#pragma once

#include "App/AppDelegate.h"
#include "App/WindowController.h"
#include "FindWindow/FindWindowState.h"
#include "FindWindow/Search/CatalogueSource.h"
#include "Store/Store.h"

#include <QPointer>

#include <memory>

class ExtensionRow;
class ItemTypeRow;
class NameRow;
class PackageAndVisibilityRow;
class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QDialog;
class QLabel;
class QWidget;

// True when some element satisfies the predicate; the first that does ends the walk.
template <typename Sequence, typename Predicate>
bool anySatisfy(const Sequence& sequence, Predicate predicate) {
    for (const auto& element : sequence) {
        if (predicate(element)) {
            return true;
        }
    }
    return false;
}

// Keeps the destination pop-up's front-list item usable only while a list window is open.
class WindowEventWatcher : public StoreSubscriber<AppDelegate::GlobalState> {
public:
    explicit WindowEventWatcher(QComboBox* popup);
    void stateDidChange(const AppDelegate::GlobalState& state) override;

private:
    QPointer<QComboBox> m_popup;
};

class FindWindow : public WindowController, public StoreSubscriber<FindWindowState> {
    Q_OBJECT

public:
    // `source` makes the catalogue source of every search of this window; by default the Linux one.
    explicit FindWindow(CatalogueSourceFactory source = {});
    ~FindWindow() override;

    const std::shared_ptr<Store<FindWindowState>> core;

    void stateDidChange(const FindWindowState& state) override;

    // The actions of the window's controls.
    void doSearching();
    void onSearchLocationChanged();
    void changeDestination();
    void resultSetSizeUpdated();
    void showResults();
    void cancelSearch();

    bool progressShowing() const { return m_progressShowing; }

protected:
    QWidget* makeWindow() override;
    void windowDidLoad() override;
    void windowWillClose() override;

private:
    void endProgressSheet();
    // Checks the location control's segment for `location`; none for a location it has no segment for.
    void showLocation(const SearchLocation& location);

    const CatalogueSourceFactory m_source;
    QPointer<QAbstractButton> m_searchButton;
    QPointer<QWidget> m_searchLocationSegmentedButton;
    QPointer<QButtonGroup> m_searchLocationGroup;
    QPointer<QComboBox> m_resultActionPopup;
    QPointer<QComboBox> m_resultCountPopup;
    QPointer<QWidget> m_nameField;
    QPointer<NameRow> m_nameRow;
    QPointer<ExtensionRow> m_extensionRow;
    QPointer<PackageAndVisibilityRow> m_packageRow;
    QPointer<ItemTypeRow> m_itemTypeRow;
    QPointer<QDialog> m_progressSheetWindow;
    QPointer<QLabel> m_progressSearchLocation;
    QPointer<QLabel> m_progressItemsFoundLabel;
    bool m_progressShowing = false;
    std::size_t m_searchesWithoutResults = 0;
    std::shared_ptr<WindowEventWatcher> m_watcher;
};
