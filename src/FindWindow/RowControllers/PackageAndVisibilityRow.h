// The visibility and package-contents criteria row.
#pragma once

#include "FindWindow/FindWindowState.h"
#include "Store/Store.h"

#include <QObject>
#include <QPointer>

#include <memory>

// Links three controls to the store: the handlers read the widgets' current state and dispatch it,
// doing nothing while reactor is null.
class QCheckBox;
class QComboBox;

class PackageAndVisibilityRow : public QObject {
    Q_OBJECT

public:
    PackageAndVisibilityRow(QCheckBox* visibilityEnabledCheckbox, QCheckBox* packageEnabledCheckbox,
                            QComboBox* visibilityPopup, QObject* parent = nullptr);

    std::shared_ptr<Store<FindWindowState>> reactor;

    void onVisibilityFieldsChanged();
    void onPackageFieldChanged();

private:
    // The widgets are not owned here; a QPointer becomes null once its widget is destroyed.
    QPointer<QCheckBox> m_visibilityEnabledCheckbox;
    QPointer<QCheckBox> m_packageEnabledCheckbox;
    QPointer<QComboBox> m_visibilityPopup;
};
