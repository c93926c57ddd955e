// Named icons become the theme's image, its generic one, or the style's, in that order.
#include "Platform/Desktop/IconImages.h"

#include "Support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QStyle>

#include <gtest/gtest.h>

namespace {

// A tiny icon theme of its own, so that what the machine has installed plays no part.
class IconImages : public ::testing::Test {
protected:
    void SetUp() override {
        // The theme name and search paths belong to the whole process. They are saved here and put
        // back in TearDown, or later tests in the same executable would look for icons in this
        // theme.
        m_savedPaths = QIcon::themeSearchPaths();
        m_savedTheme = QIcon::themeName();
        const QString theme = QString::fromStdString(m_env.path("icons/vantreltest"));
        QDir().mkpath(theme + "/16x16");
        // An icon theme is described by its index file, and icons are found through the
        // directories it lists, so the 16x16 folder has to be named here.
        writeFile(m_env.path("icons/vantreltest/index.theme"),
                  "[Icon Theme]\nName=vantreltest\nDirectories=16x16\n\n[16x16]\nSize=16\nType=Fixed\n");
        // These are the theme's two icons. Any other name has to fall back.
        for (const char* name : {"text-x-python", "text-x-generic"}) {
            QImage image(16, 16, QImage::Format_ARGB32);
            image.fill(Qt::red);
            ASSERT_TRUE(image.save(theme + "/16x16/" + name + ".png"));
        }
        QIcon::setThemeSearchPaths({QString::fromStdString(m_env.path("icons"))});
        QIcon::setThemeName(QStringLiteral("vantreltest"));
    }
    void TearDown() override {
        QIcon::setThemeName(m_savedTheme);
        QIcon::setThemeSearchPaths(m_savedPaths);
    }

    // QIcon offers no comparison of its own, so both icons are drawn at 16 by 16 and compared
    // pixel by pixel.
    static bool sameImage(const QIcon& a, const QIcon& b) {
        return a.pixmap(16, 16).toImage() == b.pixmap(16, 16).toImage();
    }

    TestEnvironment m_env;
    QStringList m_savedPaths;
    QString m_savedTheme;
};

} // namespace

TEST_F(IconImages, themeNameThenGenericNameThenStyle) {
    // name() tells which theme icon was used, so these three checks show the choice without
    // comparing pixels. An empty first name is passed over like a missing one.
    EXPECT_EQ(iconImage({"text-x-python", "text-x-generic", IconFallback::file}).name(), "text-x-python");
    EXPECT_EQ(iconImage({"text-x-missing", "text-x-generic", IconFallback::file}).name(), "text-x-generic");
    EXPECT_EQ(iconImage({"", "text-x-generic", IconFallback::file}).name(), "text-x-generic");

    QStyle* style = QApplication::style();
    const struct {
        IconFallback fallback;
        QStyle::StandardPixmap standard;
    } cases[] = {
        {IconFallback::file, QStyle::SP_FileIcon},
        {IconFallback::folder, QStyle::SP_DirIcon},
        {IconFallback::drive, QStyle::SP_DriveHDIcon},
        {IconFallback::trash, QStyle::SP_TrashIcon},
    };
    // The first name is not in the theme and the generic one is empty, so the fallback value alone
    // decides which standard icon of the style appears.
    for (const auto& c : cases) {
        const QIcon icon = iconImage({"no-such-icon", "", c.fallback});
        EXPECT_FALSE(icon.isNull());
        EXPECT_TRUE(sameImage(icon, style->standardIcon(c.standard))) << int(c.fallback);
    }
}

TEST_F(IconImages, ownIconWithoutTheResourcesIsStillAnImage) {
    // The test executables carry no resources: the application's icon falls back like any other.
    EXPECT_FALSE(iconImage({"VantrelIcon", "", IconFallback::file}).isNull());
}
