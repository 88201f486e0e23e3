// The Open With menu over the real GIO workspace. GLib reads HOME and the XDG variables once: main()
// points them at a fresh folder holding a recording desktop entry, the default for "text/plain".
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/tests/ProgramLocale.h"
#include "Platform/tests/ScopedLocale.h"
#include "Platform/tests/SpawnRecord.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/Actions/Open/EditAction.h"
#include "Tovra/Actions/Open/FileCaching.h"
#include "Tovra/Actions/Open/OpenWithAction.h"
#include "Tovra/Actions/Open/ShowAllApplicationsOpenWithHandler.h"
#include "Tovra/Config/SharingServices.h"
#include "Tovra/Config/Workspace.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/Plugins/FunctionStorage.h"
#include "Tovra/Plugins/LuaApiTables.h"
#include "Tovra/Plugins/LuaPluginBuilder.h"
#include "Tovra/Popups/SmartMenu.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/UI/WeakActionContext.h"
#include "TovraApi/Util/Threads.h"
#include "TovraApi/tests/ActionTestSupport.h"
#include "Vimbra/LuaVirtualMachineFactory.h"

#include <QMenu>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <glib.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace tovra {
namespace {

namespace fs = std::filesystem;

std::string gioRoot;

void writeText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
}

std::string readText(const std::string& path) {
    std::ifstream stream(path);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

void prepareGioFolder() {
    const std::string recorder = gioRoot + "/recorder.sh";
    writeText(recorder,
              "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + gioRoot + "/recorded'; done\n");
    fs::permissions(recorder, fs::perms::owner_all);
    writeText(gioRoot + "/data/applications/recorder.desktop",
              "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + recorder +
                  " %F\nMimeType=text/plain;\n");
    writeText(
        gioRoot + "/data/applications/other.desktop",
        "[Desktop Entry]\nType=Application\nName=Other Viewer\nExec=/bin/true %F\nMimeType=text/plain;\n");
    writeText(gioRoot + "/config/mimeapps.list", "[Default Applications]\ntext/plain=recorder.desktop\n");
    writeText(gioRoot + "/home/a.txt", "a\n");
    writeText(gioRoot + "/home/b.txt", "b\n");
}

TEST(OpenWithGioTest, TheDefaultEntryComesFirstAndGetsAllPathsInOrder) {
    test::WidgetApplication app;
    test::TwoPaneWindow panes;
    const auto workspace = Workspace::make();
    const auto local =
        std::make_shared<LocalFileSystemImpl>(Path::get(gioRoot + "/caches"), LocalFileSystemImpl::Options{});
    std::vector<std::string> alerts;
    OpenWithAction::Environment environment{
        {[&] { return workspace; }, FileCaching::localOnly(),
         [&](const std::exception_ptr&, const QString& message) { alerts.push_back(message.toStdString()); }},
        {}};
    const OpenWithAction action(environment);
    std::vector<FileInfo> infos;
    for (const char* name : {"b.txt", "a.txt"})
        infos.push_back(allowFileAccessInMainThread(
            [&] { return local->get(Path::get(gioRoot + "/home/" + name)).readInfo(FileInfoFields::stat); }));

    const auto menu = action.makeOpenWithMenu(panes.context().toWeak(), infos, true);
    const auto items = static_cast<SmartMenu&>(*menu).customItems();
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(SmartMenu::plainTitle(*items.front()), "Recorder (default)");
    items.front()->trigger();
    const std::string expected = gioRoot + "/home/b.txt\n" + gioRoot + "/home/a.txt\n";
    // The script writes from a process of its own: the file is polled while the main queue runs.
    const auto deadline = std::chrono::steady_clock::now() + platform::test::waitLimit;
    while (readText(gioRoot + "/recorded") != expected && std::chrono::steady_clock::now() < deadline) {
        platform::MainQueue::shared().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(readText(gioRoot + "/recorded"), expected);
    EXPECT_TRUE(alerts.empty());

    // Both entries of the user's folder are in the list of every application, by file name.
    std::vector<std::string> titles;
    for (const auto& entry : ShowAllApplicationsOpenWithHandler::sortedApplications(*workspace))
        if (entry.path.starts_with(gioRoot))
            titles.push_back(entry.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Other Viewer", "Recorder"}));
}

// Several files whose type has no default application: the error names every one of them, one line each.
TEST(OpenWithGioTest, EveryFileWithoutADefaultApplicationIsNamed) {
    test::WidgetApplication app;
    const auto workspace = Workspace::make();
    std::vector<std::string> paths;
    for (const char* name : {"one.tovra-none", "two.tovra-none", "three.tovra-none"}) {
        paths.push_back(gioRoot + "/none-open/" + name);
        writeText(paths.back(), std::string("\x01\x02\x03\x00\xff", 5));
    }
    std::optional<std::string> failure;
    workspace->openWithDefaultApplications(paths, [&](const std::string& error) { failure = error; });
    ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return failure.has_value(); },
                                                       platform::test::waitLimit));
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = failure->find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(failure->substr(start, end - start));
    lines.push_back(failure->substr(start));
    ASSERT_EQ(lines.size(), paths.size()) << *failure;
    for (std::size_t i = 0; i < paths.size(); ++i)
        EXPECT_TRUE(lines[i].starts_with("Can't open \"" + paths[i] + "\": no application is set to open"))
            << lines[i];
}

// Files whose names are not UTF-8, beside the decoys a conversion through UTF-16 would make of them
// (U+FFFD): every road from here to another program hands over the real bytes.
TEST(OpenWithGioTest, ProgramsGetTheBytesOfNamesThatAreNotUtf8) {
    test::WidgetApplication app;
    const std::string real = gioRoot + "/home/\xff";
    const std::string decoy = gioRoot + "/home/\xef\xbf\xbd";
    for (const auto& folder : {real, decoy})
        writeText(folder + "/\xff.txt", "x\n");
    writeText(decoy + "/\xef\xbf\xbd.txt", "decoy\n");
    const std::string file = real + "/\xff.txt";
    // Desktop entries are UTF-8: their program lies in a folder of its own.
    const std::string program = gioRoot + "/bin/tool";
    fs::create_directories(gioRoot + "/bin");
    platform::test::placeSpawnRecorder(TOVRA_SPAWN_RECORDER, program);
    const std::string byPath = gioRoot + "/entries/by-path.desktop";
    writeText(byPath, "[Desktop Entry]\nType=Application\nName=Paths\nExec=" + program + " --paths %F\n");
    const std::string byUri = gioRoot + "/entries/by-uri.desktop";
    writeText(byUri, "[Desktop Entry]\nType=Application\nName=URIs\nExec=" + program + " --uris %U\n");
    const std::string mailer = gioRoot + "/mail-bin/xdg-email";
    fs::create_directories(gioRoot + "/mail-bin");
    platform::test::placeSpawnRecorder(TOVRA_SPAWN_RECORDER, mailer);

    const auto workspace = Workspace::make();
    std::vector<std::string> errors;
    const auto done = [&](const std::string& error) { errors.push_back(error); };
    EditAction::Environment editing;
    editing.workspace = [&] { return workspace; };
    editing.textEditor = [&] { return std::optional<std::string>(program); };
    const struct Case {
        const char* what;
        std::function<void()> start;
        std::vector<std::string> argv;
    } cases[]{
        {"an executable",
         [&] {
             workspace->openWithApplication(program, {file, real}, done);
         },
         {program, file, real}},
        {"a desktop entry with paths",
         [&] { workspace->openWithApplication(byPath, {file}, done); },
         {program, "--paths", file}},
        // GIO hands over a local file's path for %U too.
        {"a desktop entry with addresses",
         [&] { workspace->openWithApplication(byUri, {file}, done); },
         {program, "--uris", file}},
        {"the text editor", [&] { openInTextEditor(editing, {file}); }, {program, file}},
        {"sharing by mail",
         [&] {
             const std::string path = std::getenv("PATH");
             ::setenv("PATH", (gioRoot + "/mail-bin:" + path).c_str(), 1);
             SharingServices::make()->perform({"Email", ""}, {file});
             ::setenv("PATH", path.c_str(), 1);
         },
         {"xdg-email", "--attach", file}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.start();
        const auto record = platform::test::awaitSpawnRecord(c.argv.front() == "xdg-email" ? mailer : program,
                                                             [] { platform::MainQueue::shared().drain(); });
        ASSERT_TRUE(record);
        EXPECT_EQ(record->argv, c.argv);
    }
    platform::MainQueue::shared().drain();
    for (const auto& error : errors)
        EXPECT_EQ(error, "");

    // Open with the type's default entry, and a script's files to the entry it names: GIO gets URIs made
    // from the paths' bytes, and the entry's program the same bytes.
    const auto vm = vimbra::makeLuaVirtualMachine(true);
    createLuaApiTables(*vm);
    registerLuaApi(*vm, std::make_shared<FunctionStorage>(), std::make_shared<LuaPluginBuilder>(),
                   std::make_shared<std::int32_t>(0));
    const struct Opening {
        const char* what;
        std::function<void()> start;
    } openings[]{
        {"Open", [&] { workspace->openWithDefaultApplications({file}, done); }},
        {"tovrax.openFiles",
         [&] {
             ASSERT_FALSE(std::holds_alternative<ostrel::LoadError>(
                 vm->loadString("tovrax.openFiles({'" + file + "'}, 'recorder.desktop')", "test")));
             ASSERT_TRUE(std::holds_alternative<ostrel::CollectedSuccess>(vm->safeCallCollect(0, -1)));
         }},
    };
    std::error_code ignored;
    for (const auto& opening : openings) {
        SCOPED_TRACE(opening.what);
        fs::remove(gioRoot + "/recorded", ignored);
        errors.clear();
        opening.start();
        const auto deadline = std::chrono::steady_clock::now() + platform::test::waitLimit;
        // GIO may ask for the session bus first: its answer comes through GLib's main context.
        while (readText(gioRoot + "/recorded").empty() && std::chrono::steady_clock::now() < deadline) {
            g_main_context_iteration(nullptr, FALSE);
            platform::MainQueue::shared().drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(readText(gioRoot + "/recorded"), file + "\n");
        platform::MainQueue::shared().drain();
        for (const auto& error : errors)
            EXPECT_EQ(error, "");
    }
    fs::remove(gioRoot + "/recorded", ignored);
}

// An entry that runs in a terminal (Debian's text editors are such) starts through the terminal setting,
// as its program after the terminal's option for one; GIO's own list of terminals is not asked.
TEST(OpenWithGioTest, TerminalEntriesStartThroughTheTerminalSetting) {
    test::WidgetApplication app;
    const std::string file = gioRoot + "/home/term \xff.txt";
    writeText(file, "t\n");
    const std::string terminal = gioRoot + "/bin/terminal";
    fs::create_directories(gioRoot + "/bin");
    platform::test::placeSpawnRecorder(TOVRA_SPAWN_RECORDER, terminal);
    const std::string editor = gioRoot + "/entries/editor.desktop";
    // GIO reads only entries whose program is there.
    const std::string vi = gioRoot + "/bin/vi";
    writeText(vi, "#!/bin/sh\n");
    fs::permissions(vi, fs::perms::owner_all);
    writeText(editor,
              "[Desktop Entry]\nType=Application\nName=Editor\nTerminal=true\nExec=" + vi + " -p %F\n");
    const std::string single = gioRoot + "/entries/single.desktop";
    writeText(single, "[Desktop Entry]\nType=Application\nName=Single\nTerminal=true\nExec=" + vi +
                          " \"--file=%f\" --at=%f\n");
    const std::string terminalEntry = gioRoot + "/entries/terminal.desktop";
    writeText(terminalEntry, "[Desktop Entry]\nType=Application\nName=Term\nExec=" + terminal +
                                 " --window %U\nX-TerminalArgExec=--\n");

    std::optional<std::string> setting = terminal;
    const auto workspace = Workspace::make([&] { return setting; });
    std::vector<std::string> errors;
    const auto done = [&](const std::string& error) { errors.push_back(error); };
    const auto recorded = [&] {
        const auto record =
            platform::test::awaitSpawnRecord(terminal, [] { platform::MainQueue::shared().drain(); });
        return record ? record->argv : std::vector<std::string>{"nothing started"};
    };
    // Each opening answers once, on the main thread, after its program started (the record can come
    // first): waited for, so that no answer comes late into the next check.
    const auto answers = [&](std::size_t count) {
        platform::MainQueue::shared().runUntil([&] { return errors.size() >= count; },
                                               platform::test::waitLimit);
        return errors.size();
    };

    workspace->openWithApplication(editor, {file, gioRoot + "/home/a.txt"}, done);
    EXPECT_EQ(recorded(),
              (std::vector<std::string>{terminal, "-e", vi, "-p", file, gioRoot + "/home/a.txt"}));
    // Quoted text is no field code.
    workspace->openWithApplication(single, {file}, done);
    EXPECT_EQ(recorded(), (std::vector<std::string>{terminal, "-e", vi, "--file=%f", "--at=" + file}));
    // A terminal set as a desktop entry: its command line and its own option for the command.
    setting = terminalEntry;
    workspace->openWithApplication(editor, {file}, done);
    EXPECT_EQ(recorded(), (std::vector<std::string>{terminal, "--window", "--", vi, "-p", file}));
    ASSERT_EQ(answers(3), 3u);
    for (const auto& error : errors)
        EXPECT_EQ(error, "");

    // Without a terminal, and for a program that does not start, the failure names the file and the
    // application. The system's reason comes in the language of the locale's messages: C's here.
    setting.reset();
    const platform::test::ScopedLocale c("C.UTF-8");
    ASSERT_TRUE(c.available());
    const auto failureOf = [&](const std::string& application) {
        errors.clear();
        workspace->openWithApplication(application, {file}, done);
        return answers(1) == 0 ? std::string("no answer") : errors.front();
    };
    EXPECT_EQ(failureOf(editor), "Can't open \"" + file + "\" with Editor (" + editor +
                                     "): it runs in a terminal, and no terminal application is set "
                                     "(\"environment.terminal\")");
    EXPECT_EQ(failureOf(gioRoot + "/bin/missing"),
              "Can't open \"" + file + "\" with " + gioRoot +
                  "/bin/missing: it did not start (No such file or directory)");
}

} // namespace
} // namespace tovra

int main(int argc, char** argv) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tovra-openwith-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    tovra::gioRoot = pattern;
    tovra::prepareGioFolder();
    ::setenv("HOME", (pattern + "/home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (pattern + "/none").c_str(), 1);
    platform::test::useProgramLocaleFromEnvironment();
    platform::MainQueue::recordMainThread();
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return result;
}
