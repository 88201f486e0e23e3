// The embedded terminal on a real X server: a shell in the widget below a pane, keys typed with xdotool, a
// name double-clicked in the listing and copied with Ctrl+Shift+C; then the built program's own terminal,
// toggled with its key.
#include "GuiCheck.h"
#include "Platform/Pty/Pty.h"
#include "Tovra/Terminal/TerminalSession.h"
#include "Tovra/Terminal/VtermPaneTerminal.h"
#include "Tovra/tests/TempFolder.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSplitter>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>

namespace tovra::gui {
namespace {

TEST(TerminalCheck, ListTheFolderThenCopyANameFromTheListing) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.path().toStdString();
    for (const char* name : {"alpha.txt", "beta-notes.md", "gamma"})
        std::ofstream(path + "/" + name) << name;

    // A pane stand-in above the terminal area, as a main window has them.
    QSplitter window(Qt::Vertical);
    window.setWindowTitle("Terminal");
    window.setGeometry(40, 40, 760, 560);
    auto* pane = new QListWidget;
    pane->addItems({"..", "alpha.txt", "beta-notes.md", "gamma"});
    window.addWidget(pane);

    VtermPaneTerminal::Options options;
    options.shell = "/bin/sh";
    options.environment = platform::terminalEnvironment();
    options.environment.push_back("PS1=$ ");
    options.environment.push_back("ENV=");
    options.environment.push_back("LC_ALL=C");
    options.folder = path;
    options.homeFolder = path;
    options.colors = [] {
        return std::optional<TerminalColors>(
            {QColor("#d8dee9"), QColor("#1d2128"), QColor("#e5a50a"), QColor("#1d2128")});
    };
    VtermPaneTerminal terminal(options);
    TerminalView& view = *terminal.terminalView();
    window.addWidget(&view);
    window.setSizes({200, 360});

    ASSERT_TRUE(showAndActivate(window));
    view.setFocus();
    const TerminalScreen& screen = terminal.session().screen();
    ASSERT_TRUE(waitFor([&] { return screen.text().find('$') != std::string::npos; }));

    ASSERT_TRUE(xdotool({"type", "--delay", "30", "ls -l"}));
    ASSERT_TRUE(pressKeys({"Return"}));
    ASSERT_TRUE(waitFor([&] {
        const auto text = screen.text();
        return text.find("gamma") != std::string::npos && text.rfind("$") > text.find("gamma");
    })) << screen.text();
    const std::string listing = screen.text();
    EXPECT_NE(listing.find("total "), std::string::npos) << listing;
    for (const char* name : {"alpha.txt", "beta-notes.md", "gamma"})
        EXPECT_NE(listing.find(name), std::string::npos) << name;

    // Double-click the name in its line of the listing.
    int row = -1, column = -1;
    for (int r = 0; r < screen.rows() && row < 0; ++r) {
        const auto line = screen.lineText(r);
        if (const auto at = line.find("beta-notes.md"); at != std::string::npos && line[0] == '-') {
            row = r;
            column = static_cast<int>(at) + 4;
        }
    }
    ASSERT_GE(row, 0) << listing;
    const QPoint point(column * view.cellSize().width() + view.cellSize().width() / 2,
                       row * view.cellSize().height() + view.cellSize().height() / 2);
    ASSERT_TRUE(clickAt(view, point, 1, 2));
    ASSERT_TRUE(waitFor([&] { return view.selectedText() == "beta-notes.md"; })) << view.selectedText();
    QApplication::clipboard()->clear();
    ASSERT_TRUE(pressKeys({"ctrl+shift+c"}));
    EXPECT_TRUE(waitFor([&] { return QApplication::clipboard()->text() == "beta-notes.md"; }))
        << QApplication::clipboard()->text().toStdString();
    EXPECT_TRUE(QFileInfo(saveScreenshot("terminal.png")).size() > 0);

    // Nothing of the copy key reached the shell.
    EXPECT_EQ(screen.lineText(screen.cursor().position.row), "$");
}

std::string fileText(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The program's key opens a shell in the pane's folder below the panes; from inside the terminal the same
// key hides it and the list has the keys again; the hidden shell follows the pane to another folder.
TEST(TerminalCheck, TheProgramsToggleKeyOpensAShellThatFollowsThePane) {
    test::TempFolder root;
    root.write("home/alpha/one.txt", "1");
    root.write("home/beta/two.txt", "2");
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    const std::string home = root / "home";

    QProcessEnvironment environment = programEnvironment(QString::fromStdString(root.path()));
    environment.insert("SHELL", "/bin/sh");
    environment.insert("ENV", "");
    Program program;
    const QString window = startAndFocusProgram(program, environment, QString::fromStdString(home));
    ASSERT_FALSE(window.isEmpty());
    // Each command writes where the shell is to a file of the home folder; it goes out once the shell
    // works in folder (it started there, or followed the pane).
    const auto runInShell = [&](const std::string& folder, const QString& command) {
        const QString canonical = QFileInfo(QString::fromStdString(folder)).canonicalFilePath();
        return waitFor([&] { return childFolders(program).contains(canonical); }) &&
               xdotool({"type", "--delay", "30", command}) && pressKey("Return");
    };

    for (const char* key : {"Home", "Down", "Return", "ctrl+alt+t"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(runInShell(home + "/alpha", "pwd > ../opened"));
    EXPECT_TRUE(waitFor([&] { return fileText(home + "/opened") == home + "/alpha\n"; }))
        << fileText(home + "/opened");

    // Hidden from inside; Home and Return in the list go up to the home folder.
    for (const char* key : {"ctrl+alt+t", "Home", "Return"})
        ASSERT_TRUE(pressKey(key));
    EXPECT_EQ(
        xdotoolOutput({"search", "--onlyvisible", "--pid", QString::number(program.processId())}).trimmed(),
        window)
        << "the hidden terminal shows in no window of its own";
    ASSERT_TRUE(pressKey("ctrl+alt+t"));
    ASSERT_TRUE(runInShell(home, "pwd > followed"));
    EXPECT_TRUE(waitFor([&] { return fileText(home + "/followed") == home + "\n"; }))
        << fileText(home + "/followed") << fileText(home + "/alpha/followed");
    saveScreenshot("terminal-program.png");

    ASSERT_TRUE(runInShell(home, "exit"));
    EXPECT_TRUE(waitFor([&] { return childFolders(program).isEmpty(); })) << "the shell did not end";
    EXPECT_TRUE(program.endsOnSignal(SIGTERM));
}

// The shell's cursor on screen: after printf x the caret block stands in the cell after the x (it blinks,
// so one of several looks finds it); tput civis hides it.
TEST(TerminalCheck, TheCursorShowsAfterTheOutputAndHidesWhenTheProgramSaysSo) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QColor caret("#e5a50a");
    VtermPaneTerminal::Options options;
    options.shell = "/bin/sh";
    options.environment = platform::terminalEnvironment();
    options.environment.push_back("PS1=");
    options.environment.push_back("ENV=");
    options.environment.push_back("LC_ALL=C");
    options.folder = folder.path().toStdString();
    options.homeFolder = options.folder;
    options.colors = [caret] {
        return std::optional<TerminalColors>(
            {QColor("#d8dee9"), QColor("#1d2128"), caret, QColor("#1d2128")});
    };
    VtermPaneTerminal terminal(options);
    TerminalView& view = *terminal.terminalView();
    view.setWindowTitle("Terminal cursor");
    view.setGeometry(40, 40, 640, 360);
    ASSERT_TRUE(showAndActivate(view));
    view.setFocus();
    const TerminalScreen& screen = terminal.session().screen();
    ASSERT_TRUE(waitFor([&] { return terminal.shellIsIdle(); }));

    // Whether the cell at row, column shows mostly caret-coloured pixels in a screenshot within timeoutMs.
    const auto caretSeen = [&](int row, int column, const QString& name, int timeoutMs) {
        const QRect cell(
            view.mapToGlobal(QPoint(column * view.cellSize().width(), row * view.cellSize().height())),
            view.cellSize());
        return waitFor(
            [&] {
                const QImage image(saveScreenshot(name));
                int caretPixels = 0;
                for (int y = cell.top(); y <= cell.bottom(); ++y)
                    for (int x = cell.left(); x <= cell.right(); ++x)
                        caretPixels += image.pixelColor(x, y) == caret;
                if (caretPixels * 2 > cell.width() * cell.height())
                    return true;
                settle(300);
                return false;
            },
            timeoutMs);
    };

    ASSERT_TRUE(xdotool({"type", "--delay", "30", "printf x"}) && pressKeys({"Return"}));
    ASSERT_TRUE(waitFor([&] {
        const auto cursor = screen.cursor().position;
        return cursor.column == 1 && screen.lineText(cursor.row) == "x";
    })) << screen.text();
    const auto after = screen.cursor().position;
    EXPECT_TRUE(caretSeen(after.row, after.column, "terminal-cursor.png", waitLimitMs))
        << "no cursor after the x";

    ASSERT_TRUE(xdotool({"type", "--delay", "30", "tput civis"}) && pressKeys({"Return"}));
    ASSERT_TRUE(waitFor([&] { return !screen.cursor().visible; })) << screen.text();
    const auto hidden = screen.cursor().position;
    // More than a blink's two phases, in looks the program has answered before.
    EXPECT_FALSE(caretSeen(hidden.row, hidden.column, "terminal-cursor-hidden.png", 2000))
        << "the hidden cursor shows";
}

} // namespace
} // namespace tovra::gui
