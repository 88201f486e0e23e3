// The favorites in the built program: Ctrl+D pops up the favorites of favorites.nodra (placeholders expanded)
// and a typed filter with Return opens one; Ctrl+Shift+D adds the pane's folder to the file, keeping what it
// held; Alt+R goes back to a folder the pane showed; a configured gadget runs on its key.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QProcess>
#include <QStringList>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>
#include <sstream>

namespace tovra::gui {
namespace {

// One program run goes through all the steps, and each starts from the folder the step before left
// open: beta, home, alpha, papers, beta and the root folder. The window title is the signal that a
// folder has opened, so it is awaited before further keys are sent. The order also fills the list
// of recent folders, so a step added or moved changes what the later ones find.
TEST(FavoritesCheck, CtrlDOpensAFavoriteAndCtrlShiftDAddsTheFolder) {
    test::TempFolder root;
    root.write("home/alpha/a.txt", "a");
    std::filesystem::create_directories(root / "home/beta");
    std::filesystem::create_directories(root / "home/papers");
    // Makes papers the documents folder, which is where the Docs favorite with its placeholder has
    // to lead.
    root.write("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/papers\"\n");
    // The script writes its working folder and then one argument per line to a temporary name, and
    // renames that at the end. The test polls for the .out file, so it sees either nothing or the
    // complete record.
    const std::string record =
        root.write("record.sh", "#!/bin/sh\npwd > \"$0.out.tmp\"\n"
                                "for a in \"$@\"; do echo \"$a\" >> \"$0.out.tmp\"; done\n"
                                "mv \"$0.out.tmp\" \"$0.out\"\n");
    std::filesystem::permissions(record, std::filesystem::perms::owner_all);
    // The same gadget is bound to a key and listed in a menu, so both ways of starting it can be
    // held against one expected record.
    root.write("config/org.dovel.tovra/conf.nodra",
               "behavior {\n    setCurrentPathAsWindowTitle: true\n}\n"
               "gadgets: [{id: \"test.record\", name: \"Record\", type: \"executable\", executable: \"" +
                   record +
                   "\", args: [\"${active.selection.paths}\"]}]\n"
                   "keyBindings {\n    \"Ctrl+Alt+G\": \"test.record\"\n}\n"
                   "setup {\n    menu {\n        Tools: [\"test.record\"]\n    }\n}\n");
    const std::string favorites = root / "config/org.dovel.tovra/favorites.nodra";
    // The comment line and the "~" entries also serve a later step, which checks that adding a
    // favorite leaves them as written.
    root.write("config/org.dovel.tovra/favorites.nodra",
               "// places\nBeta: \"~/beta\"\nHome: \"~\"\nDocs: \"${user.documents}\"\n");
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    const QString home = QString::fromStdString(root / "home");

    Program program;
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())), home);
    ASSERT_FALSE(window.isEmpty());

    QString title;
    const auto titleEndsWith = [&](const QString& end) { return waitForTitleEnding(window, end, title); };
    // A menu is a window of its own beside the main window.
    const auto menuShown = [&] { return programWindowsBecome(program, 2); };

    ASSERT_TRUE(pressKey("ctrl+d"));
    ASSERT_TRUE(menuShown());
    ASSERT_TRUE(pressKeys({"b", "e", "t", "a"}));
    saveScreenshot("favorites.png");
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(titleEndsWith("beta)")) << title.toStdString();

    ASSERT_TRUE(pressKey("ctrl+d"));
    ASSERT_TRUE(menuShown());
    ASSERT_TRUE(pressKeys({"h", "o", "m", "e"}));
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(titleEndsWith("home)")) << title.toStdString();

    // The go-up row, then alpha.
    for (const char* key : {"Home", "Down", "Return"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(titleEndsWith("alpha)")) << title.toStdString();
    ASSERT_TRUE(pressKey("ctrl+shift+d"));
    // The new entry is named after the folder and holds its full path, not one shortened with "~".
    const std::string added = "alpha: \"" + (root / "home/alpha") + "\"";
    std::string text;
    // The program writes the file in its own time, so it is opened and read afresh on each try.
    // The last text read is kept for the failure messages.
    EXPECT_TRUE(waitFor([&] {
        std::ifstream in(favorites);
        std::stringstream read;
        read << in.rdbuf();
        text = read.str();
        return text.find(added) != std::string::npos;
    })) << text;
    EXPECT_NE(text.find("// places"), std::string::npos) << text;
    EXPECT_NE(text.find("Beta: \"~/beta\""), std::string::npos) << text;

    // Moves from the go-up row to a.txt, so that the gadget gets a selected path.
    ASSERT_TRUE(pressKey("Down"));
    ASSERT_TRUE(pressKey("ctrl+alt+g"));
    const auto recorded = [&] {
        std::string text;
        waitFor([&] {
            std::ifstream in(record + ".out");
            std::stringstream read;
            read << in.rdbuf();
            text = read.str();
            return !text.empty();
        });
        // Removing the record makes the next call wait for a new run instead of reading this one
        // again. If nothing came in time, there is no file to remove and the empty text fails the
        // comparison.
        std::filesystem::remove(record + ".out");
        return text;
    };
    // First the working folder, which is the pane's folder, then the one selected path.
    const std::string expected = (root / "home/alpha") + "\n" + (root / "home/alpha/a.txt") + "\n";
    EXPECT_EQ(recorded(), expected);

    // The configured "Tools" menu sits before Window and Help: open File, go three menus left, choose.
    ASSERT_TRUE(xdotool({"mousemove", "--window", window, "20", "10"}));
    ASSERT_TRUE(xdotool({"click", "1"}));
    ASSERT_TRUE(menuShown());
    // Left from File wraps round to the end of the menu bar: Help, Window, then Tools.
    for (const char* key : {"Left", "Left", "Left"})
        ASSERT_TRUE(pressKey(key));
    saveScreenshot("tools-menu.png");
    ASSERT_TRUE(pressKey("Return"));
    // The selection has not changed since the key was used, so the menu must give the same record.
    EXPECT_EQ(recorded(), expected);

    ASSERT_TRUE(pressKey("ctrl+d"));
    ASSERT_TRUE(menuShown());
    ASSERT_TRUE(pressKeys({"d", "o", "c", "s"}));
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(titleEndsWith("papers)")) << title.toStdString();

    // Recent: papers, alpha, home, beta.
    ASSERT_TRUE(pressKey("alt+r"));
    ASSERT_TRUE(menuShown());
    // Of the four recent names only beta contains these letters, so Return cannot open another
    // one.
    ASSERT_TRUE(pressKeys({"b", "e", "t"}));
    saveScreenshot("recent.png");
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(titleEndsWith("beta)")) << title.toStdString();

    ASSERT_TRUE(pressKey("alt+v"));
    ASSERT_TRUE(menuShown());
    saveScreenshot("volumes.png");
    // "slash" is the X key name for "/", typed here as the filter text.
    ASSERT_TRUE(pressKeys({"slash"}));
    ASSERT_TRUE(pressKey("Return"));
    // The opening bracket is part of the match, so only the root folder itself fits, not a path
    // that merely ends in a slash.
    EXPECT_TRUE(titleEndsWith("(/)")) << title.toStdString();

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

} // namespace
} // namespace tovra::gui
