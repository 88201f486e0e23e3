// "core.hierarchy" in the built program: a key bound to it in the user's configuration pops up the parent
// folders of a folder four levels down; two typed letters filter them to one, and Return loads it.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QProcess>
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

    QProcess program;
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

    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(waitFor([&] { return program.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace
} // namespace tovra::gui
