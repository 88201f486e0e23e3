// The embedded terminal on a real X server: a shell in the widget below a pane, keys typed with xdotool, a
// name double-clicked in the listing and copied with Ctrl+Shift+C.
#include "GuiCheck.h"
#include "Platform/Pty/Pty.h"
#include "Tovra/Terminal/TerminalSession.h"
#include "Tovra/Terminal/VtermPaneTerminal.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QListWidget>
#include <QSplitter>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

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
    settle(200);
    EXPECT_TRUE(QFileInfo(saveScreenshot("terminal.png")).size() > 0);

    // Nothing of the copy key reached the shell.
    EXPECT_EQ(screen.lineText(screen.cursor().position.row), "$");
}

} // namespace
} // namespace tovra::gui
