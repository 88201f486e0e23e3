// Ctrl+Alt+S bound to "core.share" in the built program: the share menu pops up at the cursor row and its
// "Email" item hands the file to xdg-email (a script first on PATH that records its arguments). The Open
// With menu of a symbolic link offers "Navigate to Original File", which runs the navigation action by id.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>

namespace tovra::gui {
namespace {

namespace fs = std::filesystem;

std::string shareCheckFileText(const std::string& path) {
    std::ifstream stream(path);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

TEST(ShareCheck, ShareMenuAndLinkEntriesOfOpenWith) {
    test::TempFolder root;
    root.write("home/shared.txt", "to share\n");
    root.write("elsewhere/original.txt", "original\n");
    fs::create_symlink("../elsewhere/original.txt", root / "home/memo");
    const std::string recorded = root / "emailed";
    const std::string script =
        root.write("bin/xdg-email",
                   "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + recorded + "'; done\n");
    fs::permissions(script, fs::perms::owner_all);
    root.write("config/org.dovel.tovra/conf.nodra", "behavior {\n    setCurrentPathAsWindowTitle: true\n}\n"
                                                    "keyBindings {\n    \"Ctrl+Alt+S\": \"core.share\"\n}\n");
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);

    // Started by hand to read its error output: the navigation's missing action is logged there.
    auto environment = programEnvironment(QString::fromStdString(root.path()));
    environment.insert("PATH", QString::fromStdString(root / "bin") + ":" + environment.value("PATH"));
    Program program;
    program.setProcessChannelMode(QProcess::SeparateChannels);
    ASSERT_TRUE(startProgram(program, environment, QString::fromStdString(root / "home")));
    const QString window = processWindow(program);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(answered(window));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    // Rows: the go-up row, memo and shared.txt. The share menu of shared.txt offers Email.
    ASSERT_TRUE(pressKeys({"Home", "End", "ctrl+alt+s"}));
    ASSERT_TRUE(programWindowsBecome(program, 2)) << "no share menu";
    saveScreenshot("share.png");
    ASSERT_TRUE(pressKeys({"Down", "Return"}));
    const std::string attached = "--attach\n" + (root / "home/shared.txt") + "\n";
    EXPECT_TRUE(waitFor([&] { return shareCheckFileText(recorded) == attached; }))
        << shareCheckFileText(recorded);

    // The link's Open With menu, filtered to its first navigation entry.
    ASSERT_TRUE(pressKeys({"Home", "Down", "shift+Return"}));
    ASSERT_TRUE(pressKeys({"n", "a", "v"}));
    saveScreenshot("open-with-link.png");
    ASSERT_TRUE(pressKey("Return"));
    // The action shows the original's folder where it exists; where it does not, its absence is logged.
    QString errors;
    QString title;
    EXPECT_TRUE(waitFor([&] {
        errors += QString::fromUtf8(program.readAllStandardError());
        title = xdotoolOutput({"getwindowname", window});
        return errors.contains("No action \"core.navigate.original\"") || title.endsWith("elsewhere)");
    })) << title.toStdString()
        << "\n"
        << errors.toStdString();

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

} // namespace
} // namespace tovra::gui
