// "core.hierarchy" in the built program: a key bound to it in the user's configuration pops up the parent
// folders of a folder four levels down; two typed letters filter them to one, and Return loads it. A click
// into the menu's query field edits the filter there, a highlight that still shows stays where it is while
// the filter changes, and Tab hands the keys back to the menu.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QProcess>
#include <QRect>
#include <QStringList>
#include <gtest/gtest.h>
#include <signal.h>

namespace tovra::gui {
namespace {

TEST(HierarchyCheck, BoundKeyTypedLettersAndReturnOpenAParent) {
    test::TempFolder root;
    root.write("home/alpha/bravo/charlie/delta/notes.txt", "deep");
    root.write("config/org.dovel.tovra/conf.nodra",
               "behavior {\n    setCurrentPathAsWindowTitle: true\n}\n"
               "keyBindings {\n    \"Ctrl+Shift+H\": \"core.hierarchy\"\n}\n");
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    const QString home = QString::fromStdString(root / "home");

    Program program;
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())), home);
    ASSERT_FALSE(window.isEmpty());

    QString title;
    const auto titleEndsWith = [&](const QString& end) { return waitForTitleEnding(window, end, title); };
    // Each folder holds one entry below the go-up row.
    for (const char* name : {"alpha", "bravo", "charlie", "delta"}) {
        for (const char* key : {"Home", "Down", "Return"})
            ASSERT_TRUE(pressKey(key));
        ASSERT_TRUE(titleEndsWith(QString(name) + ")")) << title.toStdString();
    }

    ASSERT_TRUE(pressKey("ctrl+shift+h"));
    ASSERT_TRUE(programWindowsBecome(program, 2)) << "no menu";
    ASSERT_TRUE(pressKeys({"b", "r"}));
    saveScreenshot("hierarchy-menu.png");
    ASSERT_TRUE(pressKey("Return"));
    EXPECT_TRUE(titleEndsWith("bravo)")) << title.toStdString();
    saveScreenshot("hierarchy-chosen.png");

    // The menu's own window, and a click into its query field (the top row, once there is a filter).
    const auto clickIntoQueryField = [&] {
        const QStringList windows =
            xdotoolOutput({"search", "--onlyvisible", "--pid", QString::number(program.processId())})
                .split('\n', Qt::SkipEmptyParts);
        QString menu;
        for (const QString& shown : windows)
            if (shown != window)
                menu = shown;
        const QRect area = windowGeometry(menu);
        if (menu.isEmpty() || area.isEmpty())
            return false;
        const bool clicked = xdotool({"mousemove", "--sync", QString::number(area.center().x()),
                                      QString::number(area.top() + 12)}) &&
                             xdotool({"click", "1"}) && answered(window);
        probeWindow(window);
        return clicked;
    };

    // In bravo: "a" shows bravo, alpha and the temporary folder, bravo highlighted. In the field, Home puts
    // the caret first and "h" makes "ha": only alpha, which takes the highlight; Backspace there makes "a"
    // again, and alpha keeps the highlight though bravo comes first.
    ASSERT_TRUE(pressKey("ctrl+shift+h"));
    ASSERT_TRUE(programWindowsBecome(program, 2)) << "no menu";
    ASSERT_TRUE(pressKey("a"));
    ASSERT_TRUE(clickIntoQueryField());
    ASSERT_TRUE(pressKeys({"Home", "h"}));
    saveScreenshot("hierarchy-query-field.png");
    ASSERT_TRUE(pressKey("BackSpace"));
    saveScreenshot("hierarchy-highlight-kept.png");
    ASSERT_TRUE(pressKey("Return"));
    EXPECT_TRUE(titleEndsWith("alpha)")) << title.toStdString();

    // In alpha: "o" shows home (highlighted) and the temporary folder. After a click into the field, Tab
    // hands the keys back: Left then leaves the filter alone and "m" goes after "o" ("om": home). Were the
    // keys still in the field, "m" would go before it ("mo": nothing).
    ASSERT_TRUE(pressKey("ctrl+shift+h"));
    ASSERT_TRUE(programWindowsBecome(program, 2)) << "no menu";
    ASSERT_TRUE(pressKey("o"));
    ASSERT_TRUE(clickIntoQueryField());
    ASSERT_TRUE(pressKeys({"Tab", "Left", "m"}));
    saveScreenshot("hierarchy-tab.png");
    ASSERT_TRUE(pressKey("Return"));
    EXPECT_TRUE(titleEndsWith("home)")) << title.toStdString();

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

} // namespace
} // namespace tovra::gui
