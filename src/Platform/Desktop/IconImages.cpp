// How a named icon becomes an image: own resource, icon theme, style.
#include "Platform/Desktop/IconImages.h"

#include <QApplication>
#include <QStyle>

namespace {

QStyle::StandardPixmap standardPixmap(IconFallback fallback) {
    switch (fallback) {
    case IconFallback::folder:
        return QStyle::SP_DirIcon;
    case IconFallback::drive:
        return QStyle::SP_DriveHDIcon;
    case IconFallback::trash:
        return QStyle::SP_TrashIcon;
    case IconFallback::file:
        break;
    }
    return QStyle::SP_FileIcon;
}

} // namespace

QIcon iconImage(const IconName& name) {
    if (name.themeName == "VantrelIcon") {
        const QIcon own(QStringLiteral(":/VantrelIcon.png"));
        // A build without the resources (the tests) goes on to the theme and the style.
        if (!own.availableSizes().isEmpty()) {
            return own;
        }
    }
    for (const std::string& themeName : {name.themeName, name.genericThemeName}) {
        if (themeName.empty()) {
            continue;
        }
        const QIcon themed = QIcon::fromTheme(QString::fromStdString(themeName));
        if (!themed.isNull()) {
            return themed;
        }
    }
    return QApplication::style()->standardIcon(standardPixmap(name.fallback));
}
