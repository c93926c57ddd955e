// The localizable controls against a small strings table, and the check box no person can toggle.
#include "Controls/ImmutableButton.h"
#include "Controls/Localizable.h"
#include "Controls/LocalizableMenuItem.h"
#include "Controls/LocalizableToolBarItem.h"
#include "Controls/LocalizedTextField.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>
#include <QWidget>

#include <map>

namespace {

// Checks that titles, tool tips and field texts are replaced by entries of a translation table,
// and that user input cannot change an ImmutableButton. Table is a Qt translator held in memory,
// keyed by table name and source text, and the fixture installs it for the length of a test. The
// tests of the controls set a table or keys, wake the control where needed, and read the text back
// from the QAction or the field. The button test uses no translations and sends real mouse and key
// events to a shown window.
class Table : public QTranslator {
public:
    // A miss returns a null string, which Qt takes as no translation; it then falls back to the
    // source text. That is how a key without an entry ends up being shown itself.
    QString translate(const char* context, const char* source, const char*, int) const override {
        const auto it = m_entries.find({context, source});
        return it == m_entries.end() ? QString() : it->second;
    }
    // The base class would report empty, as no translation file was loaded, and Qt announces a
    // language change only for a translator that is not empty.
    bool isEmpty() const override { return false; }
    std::map<std::pair<std::string, std::string>, QString> m_entries = {
        {{"Localizable", "menu.open"}, "Open…"},
        {{"Localizable", "Close"}, "Schließen"},
        {{"Localizable", "toolbar.info"}, "Info"},
        {{"Localizable", "toolbar.info.tip"}, "Show the information"},
        {{"Other", "menu.open"}, "Öffnen"},
        {{"Other", "Close"}, "Zumachen"},
        {{"Localizable", "Reveal"}, "Zeigen"},
        {{"Localizable", "Reveal the item"}, "Das Objekt zeigen"},
    };
};

class LocalizableTest : public ::testing::Test {
protected:
    void SetUp() override { QCoreApplication::installTranslator(&table); }
    // Removed after each test so that its entries do not reach the tests that follow.
    void TearDown() override { QCoreApplication::removeTranslator(&table); }
    Table table;
};

} // namespace

TEST_F(LocalizableTest, lookupFallsBackToTheKey) {
    EXPECT_EQ(Localizable::lookup("menu.open"), "Open…");
    // The second argument picks the table: the same key gives "Open…" in the default one and
    // "Öffnen" in "Other".
    EXPECT_EQ(Localizable::lookup("menu.open", QString("Other")), "Öffnen");
    EXPECT_EQ(Localizable::lookup("no.such.key"), "no.such.key");
    // A single "&" marks a shortcut letter and is dropped, "&&" stands for a real ampersand, and
    // the dots stay.
    EXPECT_EQ(Localizable::plainTitle("&Open List... && more"), "Open List... & more");
}

// A key takes precedence over the title from the layout. Without a key the title itself is looked
// up, so "Close" becomes "Schließen", or "Zumachen" in the table "Other".
TEST_F(LocalizableTest, menuItemTitles) {
    struct Case {
        const char* layoutTitle;
        std::optional<QString> table;
        std::optional<QString> key;
        const char* expected;
    } cases[] = {
        {"Anything", std::nullopt, QString("menu.open"), "Open…"},
        {"Anything", std::nullopt, QString("missing.key"), "missing.key"},
        {"Close", std::nullopt, std::nullopt, "Schließen"},
        {"Untranslated", std::nullopt, std::nullopt, "Untranslated"},
        {"Close", QString("Other"), std::nullopt, "Zumachen"},
        {"Anything", QString("Other"), QString("menu.open"), "Öffnen"},
    };
    for (const auto& c : cases) {
        QAction action(c.layoutTitle);
        LocalizableMenuItem item(&action);
        // As a layout sets its properties while loading, before the item wakes.
        item.setTable(c.table);
        item.setKey(c.key);
        item.awakeFromNib();
        EXPECT_EQ(action.text(), c.expected) << c.layoutTitle;
    }
    QAction untitled;
    LocalizableMenuItem item(&untitled);
    // With neither title nor key there is nothing to look up, and the text must stay empty.
    item.setTable(QString("Other"));
    EXPECT_EQ(untitled.text(), "");
}

TEST_F(LocalizableTest, textFieldRules) {
    LocalizedTextField field;
    field.setText("Close");
    field.awakeFromNib();
    EXPECT_EQ(field.text(), "Schließen");
    // An already translated text without an entry of its own stays as it is.
    field.awakeFromNib();
    EXPECT_EQ(field.text(), "Schließen");
    field.setText("Close");
    // Clearing the table does not start a lookup: "Close" stays, although the default table has an
    // entry for it.
    field.setTable(std::nullopt);
    EXPECT_EQ(field.text(), "Close");
    // Naming a table translates the current text at once, with no further wake-up. Setting a key
    // below does the same, and the key then replaces the text as what is looked up.
    field.setTable(QString("Other"));
    EXPECT_EQ(field.text(), "Zumachen");
    field.setKey(QString("menu.open"));
    EXPECT_EQ(field.text(), "Öffnen");
    // Set through the property names a layout uses.
    LocalizedTextField fromLayout;
    fromLayout.setProperty("key", "toolbar.info");
    EXPECT_EQ(fromLayout.text(), "Info");
    // As plain text, a translation that contains tags is shown literally and not as markup.
    EXPECT_EQ(fromLayout.textFormat(), Qt::PlainText);
}

TEST_F(LocalizableTest, toolBarItemTexts) {
    QAction action("toolbar.info");
    LocalizableToolBarItem item(&action);
    item.awakeFromNib();
    EXPECT_EQ(action.text(), "Info");
    EXPECT_EQ(item.originalLabel().value_or(""), "toolbar.info");
    EXPECT_FALSE(item.toolTip());
    EXPECT_FALSE(item.originalToolTip());
    item.setToolTipKey(QString("toolbar.info.tip"));
    EXPECT_EQ(action.toolTip(), "Show the information");
    item.setPaletteLabelKey(QString("menu.open"));
    EXPECT_EQ(item.paletteLabel().value_or(""), "Open…");
    // Taking the key away leaves the last translated label in place.
    item.setLabelKey(std::nullopt);
    EXPECT_EQ(action.text(), "Info");
    // A new table looks the stored palette key up again, turning "Open…" into "Öffnen".
    item.setTable(QString("Other"));
    EXPECT_EQ(item.paletteLabel().value_or(""), "Öffnen");
}

TEST_F(LocalizableTest, aToolTipTheLayoutGaveIsTranslatedEvenWhenItReadsLikeTheLabel) {
    struct Case {
        const char* label;
        std::optional<QString> layoutToolTip;
        QString labelAfter;
        QString toolTipAfter;
        bool hasOwnToolTip;
    } cases[] = {
        {"Reveal", QString("Reveal"), "Zeigen", "Zeigen", true},
        {"Reveal...", QString("Reveal"), "Reveal...", "Zeigen", true},
        {"Reveal", QString("Reveal the item"), "Zeigen", "Das Objekt zeigen", true},
        // No tool tip of its own: Qt shows the translated label.
        {"Reveal", std::nullopt, "Zeigen", "Zeigen", false},
    };
    for (const auto& c : cases) {
        QAction action(c.label);
        // Set only when the case has one. Qt derives a missing tool tip from the label and drops
        // the dots, so "Reveal..." would yield "Reveal" by itself, the same text as the explicit
        // tool tip in the second case. The item must still tell the two apart.
        if (c.layoutToolTip) {
            action.setToolTip(*c.layoutToolTip);
        }
        LocalizableToolBarItem item(&action);
        item.awakeFromNib();
        EXPECT_EQ(action.text(), c.labelAfter) << c.label;
        EXPECT_EQ(action.toolTip(), c.toolTipAfter) << c.label;
        EXPECT_EQ(item.originalToolTip(), c.layoutToolTip) << c.label;
        EXPECT_EQ(item.toolTip().has_value(), c.hasOwnToolTip) << c.label;
        EXPECT_EQ(item.originalLabel().value_or(""), c.label);
    }
}

TEST_F(LocalizableTest, oneWakeUpPassTranslatesALayout) {
    QWidget window;
    auto* open = new QAction("ignored", &window);
    open->setProperty("localizableClass", "LocalizableMenuItem");
    open->setProperty("key", "menu.open");
    auto* tool = new QAction("toolbar.info", &window);
    tool->setProperty("localizableClass", "LocalizableToolBarItem");
    tool->setProperty("toolTipKey", "toolbar.info.tip");
    auto* plain = new QAction("Close", &window);
    auto* unmarked = new QAction("ignored", &window);
    // A key without a class name is enough to be translated. The action before it has neither and
    // keeps "Close", even though the table has an entry for that title.
    unmarked->setProperty("key", "menu.open");
    auto* field = new LocalizedTextField(&window);
    field->setText("Close");
    // The properties have to be set before this call, which reaches the actions and the field
    // through their parent window.
    Localizable::wakeUp(&window);
    EXPECT_EQ(open->text(), "Open…");
    EXPECT_EQ(tool->text(), "Info");
    EXPECT_EQ(tool->toolTip(), "Show the information");
    EXPECT_EQ(plain->text(), "Close");
    EXPECT_EQ(unmarked->text(), "Open…");
    EXPECT_EQ(field->text(), "Schließen");
}

TEST(ImmutableButton, noClickOrKeyTogglesIt) {
    QWidget window;
    auto* box = new ImmutableButton("&Alias", &window);
    // Done before the spies exist, so this change is not counted below.
    box->setChecked(true);
    window.show();
    QSignalSpy clicked(box, &QAbstractButton::clicked);
    QSignalSpy toggled(box, &QAbstractButton::toggled);
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::mouseDClick(box, Qt::LeftButton);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    // Alt+A is the shortcut that "&Alias" defines, a way to toggle the box without giving it the
    // focus.
    QTest::keyClick(&window, Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(clicked.count(), 0);
    // Calling click() from code must not toggle the box either. The clicked signal was counted
    // before this line, so the test fixes nothing about it here.
    box->click();
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(toggled.count(), 0);
    // The program can still change the box, and this is the one toggle the spy sees.
    box->setChecked(false);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(toggled.count(), 1);
}
