#include "Tovra/Terminal/VtermPaneTerminal.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Pty/Pty.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/FileSystems/EmptyFileSystem.h"
#include "Tovra/Terminal/TerminalSession.h"
#include "Tovra/tests/LocalFileSystemForTests.h"
#include "Tovra/tests/TempFolder.h"
#include "Tovra/tests/TerminalWidgetSupport.h"
#include "TovraApi/UI/PaneTerminalDelegate.h"

#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>

namespace tovra {
namespace {

using test::pumpUntil;
using test::typeText;

class RecordingDelegate final : public PaneTerminalDelegate {
public:
    std::shared_ptr<WindowContext> windowContext() const override { return nullptr; }
    void keyDown(const QKeyEvent& event) override { keys.push_back(event.key()); }
    void terminalChangedFolder(const File& folder) override { folders.push_back(folder.path().rawValue()); }
    void terminalClosed() override {
        ++closed;
        closedOnMainThread = platform::MainQueue::isMainThread();
    }

    std::vector<int> keys;
    std::vector<std::string> folders;
    int closed = 0;
    bool closedOnMainThread = false;
};

bool processRuns(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const auto close = line.rfind(')');
    return close != std::string::npos && line.size() > close + 2 && line[close + 2] != 'Z';
}

class VtermPaneTerminalTest : public testing::Test {
protected:
    VtermPaneTerminalTest() {
        test::installLocalFileSystem();
        VtermPaneTerminal::Options options;
        options.shell = "/bin/sh";
        options.environment = platform::terminalEnvironment();
        options.environment.push_back("PS1=$ ");
        options.environment.push_back("ENV=");
        options.folder = start.path();
        options.homeFolder = start.path();
        options.localFileSystem = localFileSystem();
        options.isTerminalHotkey = [](const QKeyEvent& event) {
            return event.key() == Qt::Key_T && event.modifiers() == Qt::ControlModifier;
        };
        terminal = std::make_shared<VtermPaneTerminal>(options);
        terminal->setDelegate(delegate);
        // After the terminal's own handler, which follows the shell's folder when it is idle.
        QObject::connect(&terminal->session(), &TerminalSession::outputSettled, terminal.get(), [this] {
            if (terminal->shellIsIdle())
                settledFolder = terminal->session().pty().childFolder();
        });
        view().show();
        view().resize(view().cellSize().width() * 80, view().cellSize().height() * 24);
        EXPECT_TRUE(pumpUntil([&] { return screenText().find('$') != std::string::npos; }));
        EXPECT_TRUE(pumpUntil([&] { return terminal->shellIsIdle(); }));
        // The first output that settles while the shell is idle tells the terminal where the shell starts.
        EXPECT_TRUE(pumpUntil([&] { return settledFolder.has_value(); }));
    }

    TerminalView& view() { return *terminal->terminalView(); }
    std::string screenText() { return terminal->session().screen().text(); }
    // Types the command and waits until its output (after the echoed command line) shows `expected`.
    testing::AssertionResult run(const std::string& command, const std::string& expected) {
        typeText(view(), QString::fromStdString(command + "\r"));
        const bool shown = pumpUntil([&] {
            const auto text = screenText();
            const auto echoed = text.rfind(command);
            return echoed != std::string::npos &&
                   text.find(expected, echoed + command.size()) != std::string::npos;
        });
        if (shown)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "no \"" << expected << "\" after \"" << command << "\" in:\n"
                                           << screenText();
    }
    // Gives the pane's folder to the terminal and lets the shell act on it and draw its prompt: its output
    // settles while it is idle in that folder. A folder it is not to go to gets a moment to show it did not.
    void changeFolderAndSettle(const std::string& path, bool moves = true) {
        terminal->changeFolder(localFileSystem()->get(Path::get(path)));
        if (moves)
            EXPECT_TRUE(pumpUntil([&] { return settledFolder == path; })) << path;
        else
            pumpUntil([] { return false; }, std::chrono::milliseconds(300));
    }

    test::TerminalWidgetApplication app;
    test::TempFolder start;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<VtermPaneTerminal> terminal;
    // The shell's folder when its output last settled while it was idle.
    std::optional<std::string> settledFolder;
};

TEST_F(VtermPaneTerminalTest, TypedKeysReachTheShellAndItsOutputTheScreen) {
    EXPECT_TRUE(terminal->hasRunningProcess());
    EXPECT_TRUE(run("echo h''i", "\nhi"));

    view().resize(view().cellSize().width() * 100, view().cellSize().height() * 30);
    // The shell may redraw its line for the new size while the command is being typed, which splits the
    // echoed command: the output is looked for alone, in a form the echo cannot show.
    typeText(view(), QStringLiteral("stty size | tr ' ' x\r"));
    EXPECT_TRUE(pumpUntil([&] { return screenText().find("30x100") != std::string::npos; })) << screenText();

    // A key the application binds to a terminal action goes to the pane, not to the shell.
    test::pressKey(view(), Qt::Key_T, Qt::ControlModifier, QStringLiteral("\x14"));
    EXPECT_EQ(delegate->keys, std::vector<int>{Qt::Key_T});
}

TEST_F(VtermPaneTerminalTest, FollowsThePanesFolderWithoutTypingWhatTheNameCouldRun) {
    test::TempFolder other;
    changeFolderAndSettle(other.path());
    EXPECT_TRUE(run("pwd", "\n" + other.path()));

    // Quotes and command substitution stay part of the name.
    const std::string tricky = other / "a'b $(touch x)";
    std::filesystem::create_directory(tricky);
    changeFolderAndSettle(tricky);
    EXPECT_TRUE(run("pwd", "\n" + tricky));
    EXPECT_FALSE(std::filesystem::exists(tricky + "/x"));
    EXPECT_FALSE(std::filesystem::exists(other / "x"));

    // Names the line editor would act on are not typed at all.
    for (const std::string name : {"new\nline", "esc\x1b[2Jape", "del\x7f", "bad\xff"}) {
        std::filesystem::create_directory(other / name);
        EXPECT_FALSE(VtermPaneTerminal::changeFolderCommand(other / name)) << name;
        changeFolderAndSettle(other / name, false);
        EXPECT_EQ(terminal->session().pty().childFolder(), tricky) << name;
    }

    // Nor is anything typed into a line the user started, or while a program runs.
    typeText(view(), QStringLiteral("echo "));
    changeFolderAndSettle(other.path(), false);
    EXPECT_EQ(terminal->session().pty().childFolder(), tricky);
    test::pressKey(view(), Qt::Key_U, Qt::ControlModifier, QStringLiteral("\x15"));

    // Not a folder of the local disk: nothing happens.
    terminal->changeFolder(EmptyFileSystem::shared()->get(Path::get(other.path())));
    EXPECT_EQ(terminal->session().pendingInput(), 0u);
    EXPECT_TRUE(delegate->folders.empty()) << "folders the pane gave are not reported back";
}

TEST_F(VtermPaneTerminalTest, ReportsAFolderTheUserWentToOnce) {
    test::TempFolder other;
    const std::string real = std::filesystem::canonical(other.path()).string();
    ASSERT_TRUE(run("cd " + other.path() + " && echo done", "\ndone"));
    EXPECT_TRUE(pumpUntil([&] { return !delegate->folders.empty(); }));
    // Let more output settle: the same folder is not reported again.
    ASSERT_TRUE(run("echo again", "\nagain"));
    pumpUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_EQ(delegate->folders, std::vector<std::string>{real});
}

TEST_F(VtermPaneTerminalTest, ExitTellsThePaneOnTheMainThreadAndLeavesNoZombie) {
    const pid_t shell = terminal->session().pty().pid();
    typeText(view(), QStringLiteral("exit\r"));
    ASSERT_TRUE(pumpUntil([&] { return delegate->closed == 1; }));
    EXPECT_TRUE(delegate->closedOnMainThread);
    EXPECT_FALSE(terminal->hasRunningProcess());
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(shell)));
}

TEST_F(VtermPaneTerminalTest, DestroyingTheTerminalEndsItsJobAndReapsTheShell) {
    const pid_t shell = terminal->session().pty().pid();
    typeText(view(), QStringLiteral("sleep 100\r"));
    ASSERT_TRUE(pumpUntil([&] { return !terminal->session().pty().childInForeground(); }));
    const pid_t job = terminal->session().pty().foregroundGroup();
    ASSERT_GT(job, 0);
    terminal.reset();
    EXPECT_TRUE(pumpUntil([&] { return !processRuns(job); }));
    EXPECT_TRUE(pumpUntil([&] { return !std::filesystem::exists("/proc/" + std::to_string(shell)); }));
}

TEST_F(VtermPaneTerminalTest, AFloodOfOutputLeavesTheEventLoopAnswering) {
    // 4 MB of output, hundreds of reads at most 64 KB each, faster than the screen takes it in: while it
    // streams in, posted work keeps running.
    typeText(view(), QStringLiteral("head -c 4000000 /dev/zero | tr '\\0' x; echo; echo flood-done\r"));
    int answered = 0;
    bool doneBeforeFirstAnswer = false;
    std::function<void()> ping = [&] {
        if (answered == 0)
            doneBeforeFirstAnswer = screenText().find("flood-done") != std::string::npos;
        ++answered;
        if (screenText().find("flood-done") == std::string::npos)
            QTimer::singleShot(0, ping);
    };
    ASSERT_TRUE(pumpUntil([&] { return terminal->session().screen().scrollbackSize() > 100; }));
    QTimer::singleShot(0, ping);
    ASSERT_TRUE(pumpUntil([&] { return screenText().find("flood-done") != std::string::npos; },
                          2 * platform::test::waitLimit));
    EXPECT_FALSE(doneBeforeFirstAnswer);
    EXPECT_GT(answered, 10) << "posted work ran only between floods of output";
}

TEST_F(VtermPaneTerminalTest, ClearingTheBufferEmptiesScreenAndScrollback) {
    typeText(view(), QStringLiteral("seq 1 100\r"));
    ASSERT_TRUE(pumpUntil([&] { return screenText().find("\n100\n$") != std::string::npos; }));
    ASSERT_GT(terminal->session().screen().scrollbackSize(), 0);
    terminal->clearScrollBuffer();
    EXPECT_EQ(terminal->session().screen().scrollbackSize(), 0);
    EXPECT_NE(screenText().find("100"), std::string::npos);
    terminal->clearBuffer();
    EXPECT_EQ(screenText().find("100"), std::string::npos);
    EXPECT_TRUE(pumpUntil([&] { return screenText().find('$') != std::string::npos; }))
        << "the shell draws its prompt again";
}

} // namespace
} // namespace tovra
