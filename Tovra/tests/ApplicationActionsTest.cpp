/*
 * Tests how a desktop entry's Exec value becomes an argument list and how a terminal is started in
 * the folder a pane shows. The first two tests call the parsing functions directly. The others set
 * the folder of a recording list, wrap its pane in an action context and apply the action. Its
 * launcher consists of three callables: one names the application, one starts it and one runs the
 * work, here at once on the calling thread. Where the standard start function is used, the started
 * program writes a record and the test waits for it.
 */
#include "Platform/tests/HangGuard.h"
#include "Platform/tests/SpawnRecord.h"
#include "Tovra/Actions/Terminal/OpenTerminalHereAction.h"
#include "Tovra/Config/DesktopEntryCommand.h"
#include "Tovra/tests/LocalFileSystemForTests.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/FileModel/FileInfoFields.h"
#include "TovraApi/FileModel/ResolvedFilePointer.h"
#include "TovraApi/tests/ActionTestSupport.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace tovra {
namespace {

// A list whose loads are recorded as "path|name".
class RecordingList final : public MutableListModel {
public:
    std::optional<FileInfo> folderInfo() const override { return folder; }
    std::int64_t count() const override { return std::int64_t(rows.size()); }
    // A negative index turns into a huge unsigned one, so at() throws for it as it does past the
    // end.
    ListModelItem item(std::int64_t index) const override { return rows.at(std::size_t(index)); }
    std::int64_t currentIndex() const override { return cursor; }
    void load(const std::shared_ptr<FilePointer>& ptr, const std::optional<std::string>& name) override {
        // A load without a name and one with an empty name are both recorded as "path|".
        loads.push_back(ptr->path().rawValue() + "|" + name.value_or(""));
    }

    std::optional<FileInfo> folder;
    std::vector<ListModelItem> rows;
    // -1 is no valid row, so a new list has no current item.
    std::int64_t cursor = -1;
    std::vector<std::string> loads;
};

// Only the id and the list are real. The window, view and disposable getters give null, so an
// action that reaches them through this pane must cope with that.
class ListPane final : public PaneContext {
public:
    std::string id() const override { return "left"; }
    std::shared_ptr<WindowContext> windowContext() const override { return nullptr; }
    std::shared_ptr<MutableListModel> model() const override { return list; }
    std::shared_ptr<PaneView> view() const override { return nullptr; }
    std::shared_ptr<DisposableContainer> disposable() const override { return nullptr; }
    std::shared_ptr<RecordingList> list = std::make_shared<RecordingList>();
};

// The pane shows a real folder "here" with three rows: up, "sub" and "file.txt". Tests replace the
// list's folder to try other places.
class ApplicationActionsTest : public testing::Test {
protected:
    // The order matters: info() reads status records from disk through fileSystem, so the files
    // and then the file system must exist before the list is filled.
    ApplicationActionsTest() {
        std::filesystem::create_directories(folder + "/sub");
        // The unnamed stream is closed at the end of this statement, so the byte is written before
        // info() reads the file's size.
        std::ofstream(folder + "/file.txt") << "x";
        fileSystem =
            std::make_shared<LocalFileSystemImpl>(Path::get(temp / "caches"), LocalFileSystemImpl::Options{});
        pane->list->folder = info(folder);
        pane->list->rows = {ListModelItem::up(info(temp.path())), ListModelItem::file(info(folder + "/sub")),
                            ListModelItem::file(info(folder + "/file.txt"))};
    }

    FileInfo info(const std::string& path) const {
        return File(fileSystem, Path::get(path), nullptr).readInfo(FileInfoFields::stat);
    }
    // The context holds the shared pane, so a folder set on the list before the call is the one
    // the action sees.
    ActionContext context(ActionArgs::Map args = {}) const {
        return ActionContext(window.window, pane, nullptr, std::move(args));
    }

    test::TempFolder temp;
    // Built from temp, and therefore declared after it, as members are initialized in the order of
    // their declaration.
    const std::string folder = temp / "here";
    std::shared_ptr<LocalFileSystemImpl> fileSystem;
    test::TwoPaneWindow window;
    std::shared_ptr<ListPane> pane = std::make_shared<ListPane>();
};

TEST_F(ApplicationActionsTest, ExecValuesSplitIntoArguments) {
    using Arguments = std::optional<std::vector<std::string>>;
    // No files are given here, so a field code that is an argument by itself disappears, and one
    // inside an argument leaves the rest: "--file=%f" becomes "--file=". "%%" gives one percent
    // sign, and a quoted empty string stays an argument. An unclosed quote, an unknown code, or a
    // value that leaves no program at all gives no list.
    const std::vector<std::pair<std::string, Arguments>> cases{
        {"xterm", Arguments({"xterm"})},
        {"gnome-terminal --window %U", Arguments({"gnome-terminal", "--window"})},
        {"term  -e   \"a b\" %f", Arguments({"term", "-e", "a b"})},
        {R"(term "say \"hi\" \$HOME \\ \`x\`")", Arguments({"term", R"(say "hi" $HOME \ `x`)"})},
        {"term --file=%f 100%%", Arguments({"term", "--file=", "100%"})},
        {"term \"\"", Arguments({"term", ""})},
        {"term %i %c %k", Arguments({"term"})},
        {"term \"unclosed", std::nullopt},
        {"term %z", std::nullopt},
        {"%F", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [exec, expected] : cases)
        EXPECT_EQ(OpenTerminalHereAction::splitExec(exec), expected) << exec;
}

// Files go in for the field codes: the lists as arguments of their own, one file where one is taken.
TEST_F(ApplicationActionsTest, ExecValuesTakeTheFilesForTheirFieldCodes) {
    using Arguments = std::optional<std::vector<std::string>>;
    // The byte 0xFF never occurs in UTF-8, so the path must pass through as raw bytes and turn
    // into %FF in a URI. The escape ends at the dot, which is not a hex digit.
    const std::vector<std::string> paths{"/a b/\xff.txt", "/c"};
    // A list code that is an argument by itself becomes one argument per file, but inside a longer
    // argument it takes the first file only. Within quotes "%F" stays as written. "%F" alone is
    // accepted here, since the files themselves fill the list.
    const std::vector<std::pair<std::string, Arguments>> cases{
        {"vim %F", Arguments({"vim", "/a b/\xff.txt", "/c"})},
        {"vim %f", Arguments({"vim", "/a b/\xff.txt"})},
        {"open %U", Arguments({"open", "file:///a%20b/%FF.txt", "file:///c"})},
        {"open --uri=%u", Arguments({"open", "--uri=file:///a%20b/%FF.txt"})},
        {"tool --files=%F", Arguments({"tool", "--files=/a b/\xff.txt"})},
        {"tool %F%%", Arguments({"tool", "/a b/\xff.txt%"})},
        {"tool \"%F\" 100%%", Arguments({"tool", "%F", "100%"})},
        {"tool %i %c %k %F", Arguments({"tool", "/a b/\xff.txt", "/c"})},
        {"%F", Arguments({"/a b/\xff.txt", "/c"})},
        {"tool %x", std::nullopt},
    };
    for (const auto& [exec, expected] : cases)
        EXPECT_EQ(DesktopEntryCommand::expand(exec, paths), expected) << exec;
    EXPECT_TRUE(DesktopEntryCommand::takesFileList("vim -p %F"));
    EXPECT_TRUE(DesktopEntryCommand::takesFileList("open %U"));
    EXPECT_FALSE(DesktopEntryCommand::takesFileList("vim %f"));
    // "%%" is read as a pair, so the F after it is a plain letter, and the quoted "%F" is no field
    // code.
    EXPECT_FALSE(DesktopEntryCommand::takesFileList("vim 100%%F \"%F\""));
}

// The folder only ever becomes the working directory: not an argument, and no shell sees it.
TEST_F(ApplicationActionsTest, TerminalStartsInTheFolderWithoutItOnTheCommandLine) {
    // The folder's name is itself shell code: a shell that expanded it would create the files x
    // and y.
    const std::string hostile = temp / "$(touch x); touch y";
    std::filesystem::create_directories(hostile);
    pane->list->folder = info(hostile);
    // %f sits inside an argument and leaves "--working-directory=" behind, while %F is an argument
    // by itself and vanishes.
    const std::string entry = temp.write("term.desktop", "[Desktop Entry]\nType=Application\nName=Term\n"
                                                         "Exec=/usr/bin/term --working-directory=%f %F\n");
    struct Started {
        std::vector<std::string> argv;
        std::string workingDirectory;
    };
    std::vector<Started> started;
    // The third callable runs the work inline, so the start is already recorded when apply()
    // returns.
    OpenTerminalHereAction action(
        OpenTerminalHereAction::Launcher{[&] { return std::optional<std::string>(entry); },
                                         [&](const std::vector<std::string>& argv, const std::string& cwd) {
                                             started.push_back({argv, cwd});
                                             return true;
                                         },
                                         [](std::function<void()> work) { work(); }});
    EXPECT_EQ(action.id(), "core.ext.terminal.open");
    EXPECT_EQ(action.deprecatedId(), "core.open.terminal.here");
    ASSERT_TRUE(action.isApplicable(context()));
    action.apply(context());
    // Fatal, because the first start is read by index below.
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].argv, (std::vector<std::string>{"/usr/bin/term", "--working-directory="}));
    EXPECT_EQ(started[0].workingDirectory, hostile);

    // A real start: an executable script records its working directory and arguments.
    const std::string record = temp / "record";
    // The script writes to a temporary name and renames it last. The rename happens in one step,
    // so a record that exists is a complete one.
    const std::string script =
        temp.write("terminal.sh", "#!/bin/sh\npwd > \"" + record + ".tmp\"\necho \"$#\" >> \"" + record +
                                      ".tmp\"\nmv \"" + record + ".tmp\" \"" + record + "\"\n");
    ::chmod(script.c_str(), 0700);
    // Only the start function is the standard one; the application and the way the work runs are
    // still the test's own.
    OpenTerminalHereAction real(OpenTerminalHereAction::Launcher{
        [&] { return std::optional<std::string>(script); },
        OpenTerminalHereAction::standardLauncher(nullptr).start, [](std::function<void()> work) { work(); }});
    real.apply(context());
    {
        // The loop polls for a file written by another process and has no limit of its own, hence
        // the guard around it.
        platform::test::HangGuard guard("waiting for the terminal script");
        while (!std::filesystem::exists(record))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The first line is the working directory, the second the number of arguments: a plain
    // executable gets none.
    EXPECT_EQ(test::readFile(record), hostile + "\n0\n");
    // touch would write into whichever directory its shell ran in, so both the folder and its
    // parent are checked.
    EXPECT_FALSE(std::filesystem::exists(hostile + "/x"));
    EXPECT_FALSE(std::filesystem::exists(temp / "x"));
    EXPECT_FALSE(std::filesystem::exists(temp / "y"));
    EXPECT_FALSE(std::filesystem::exists(hostile + "/y"));
}

// A folder whose name is not UTF-8 beside the decoy a conversion through UTF-16 would make of it (U+FFFD):
// the terminal starts in the real one.
TEST_F(ApplicationActionsTest, TerminalStartsInTheRealFolderOfANameThatIsNotUtf8) {
    const std::string real = temp / "\xff";
    // The second name is U+FFFD in UTF-8. The decoy has to exist, or a start in the wrong folder
    // would fail instead of showing up in the record.
    for (const auto& name : {real, temp / "\xef\xbf\xbd"})
        std::filesystem::create_directories(name);
    pane->list->folder = info(real);
    const std::string terminal = temp / "terminal";
    platform::test::placeSpawnRecorder(TOVRA_SPAWN_RECORDER, terminal);
    // Here %f is an argument of its own, so nothing of it remains after "--here".
    const std::string entry = temp.write("term.desktop", "[Desktop Entry]\nType=Application\nName=Term\n"
                                                         "Exec=" +
                                                             terminal + " --here %f\n");
    // Both forms start the same recorder: the executable with its own path alone, the entry with
    // the arguments of its Exec line.
    const struct Case {
        const char* what;
        std::string application;
        std::vector<std::string> argv;
    } cases[]{
        {"an executable", terminal, {terminal}},
        {"a desktop entry", entry, {terminal, "--here"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpenTerminalHereAction action(
            OpenTerminalHereAction::Launcher{[&] { return std::optional<std::string>(c.application); },
                                             OpenTerminalHereAction::standardLauncher(nullptr).start,
                                             [](std::function<void()> work) { work(); }});
        action.apply(context());
        const auto record = platform::test::awaitSpawnRecord(terminal);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->argv, c.argv);
        // Compared byte for byte, so the decoy's three bytes cannot pass for 0xFF.
        EXPECT_EQ(record->workingFolder, real);
        // The started program has to inherit the environment of this process; HOME is the sample.
        EXPECT_EQ(record->variable("HOME"), std::optional<std::string>(std::getenv("HOME")));
    }
}

TEST_F(ApplicationActionsTest, TerminalNeedsALocalFolderAndATerminal) {
    int starts = 0;
    // The terminal is captured by value because the parameter is gone once the launcher is
    // returned, while the counter is shared by reference.
    auto launcher = [&](std::optional<std::string> terminal) {
        return OpenTerminalHereAction::Launcher{[terminal] { return terminal; },
                                                [&](const std::vector<std::string>&, const std::string&) {
                                                    ++starts;
                                                    return true;
                                                },
                                                [](std::function<void()> work) { work(); }};
    };
    OpenTerminalHereAction none(launcher(std::nullopt));
    none.apply(context());
    // An empty application counts as none, just like a missing value.
    OpenTerminalHereAction empty(launcher(std::string()));
    empty.apply(context());
    // The entry does not exist, so no command can be read from it.
    OpenTerminalHereAction unreadable(launcher(temp / "missing.desktop"));
    unreadable.apply(context());
    EXPECT_EQ(starts, 0);

    // This terminal would be accepted, so what follows is refused because of the folder.
    OpenTerminalHereAction xterm(launcher(std::string("/usr/bin/xterm")));
    pane->list->folder = std::nullopt;
    EXPECT_FALSE(xterm.isApplicable(context()));
    xterm.apply(context());
    // "/" also exists on the local disk, so the file system has to decide here and not the path.
    const auto virtualFileSystem = test::TestFileSystem::make();
    pane->list->folder = FileInfo(File(virtualFileSystem, Path::get("/"), nullptr));
    EXPECT_FALSE(xterm.isApplicable(context()));
    // apply() is called although the action does not apply: it must check the folder itself and
    // start nothing.
    xterm.apply(context());
    EXPECT_EQ(starts, 0);
}

} // namespace
} // namespace tovra
