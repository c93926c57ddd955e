// Images for named icons.
#include "ListWindow/ListIcons.h"

#include <QApplication>
#include <QStyle>

// Builds the icon from the back: the style's image is the fallback for the generic theme name, and
// that result is the fallback for the specific one. An empty name skips its step, so with both
// empty the style's image is used alone.
QIcon iconImage(const IconName& icon) {
    QStyle::StandardPixmap standard = QStyle::SP_FileIcon;
    switch (icon.fallback) {
    case IconFallback::folder:
        standard = QStyle::SP_DirIcon;
        break;
    case IconFallback::drive:
        standard = QStyle::SP_DriveHDIcon;
        break;
    case IconFallback::trash:
        standard = QStyle::SP_TrashIcon;
        break;
    case IconFallback::file:
        break;
    }
    const QIcon fallback = QApplication::style()->standardIcon(standard);
    QIcon generic = icon.genericThemeName.empty()
                        ? fallback
                        : QIcon::fromTheme(QString::fromStdString(icon.genericThemeName), fallback);
    return icon.themeName.empty() ? generic
                                  : QIcon::fromTheme(QString::fromStdString(icon.themeName), generic);
}
