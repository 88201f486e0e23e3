// The Open With menu over the real GIO workspace. GLib reads HOME and the XDG variables once: main()
// points them at a fresh folder holding a recording desktop entry, the default for "text/plain".
#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/Actions/FileCaching.h"
#include "Tovra/Config/Workspace.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/Menus/OpenWithAction.h"
#include "Tovra/Menus/ShowAllApplicationsOpenWithHandler.h"
#include "Tovra/Menus/SmartMenu.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/UI/WeakActionContext.h"
#include "TovraApi/Util/Threads.h"
#include "TovraApi/tests/ActionTestSupport.h"

#include <QMenu>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace tovra {
namespace {

namespace fs = std::filesystem;

// Set by main() before the tests run; the helpers and the test build their paths from it.
std::string gioRoot;

void writeText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    // The temporary stream closes at the end of the statement, so the text is written out before
    // the caller goes on.
    std::ofstream(path) << text;
}

// A file that does not exist reads as empty text, which lets the polling below start before the
// script has written anything.
std::string readText(const std::string& path) {
    std::ifstream stream(path);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

void prepareGioFolder() {
    const std::string recorder = gioRoot + "/recorder.sh";
    // The script appends one line per argument, so the file shows both which paths arrived and in
    // what order.
    writeText(recorder,
              "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + gioRoot + "/recorded'; done\n");
    // The desktop entry executes the script directly, which needs the execute permission.
    fs::permissions(recorder, fs::perms::owner_all);
    // "%F" hands over all files in a single launch; a field code for one file would start the
    // script once per file.
    writeText(gioRoot + "/data/applications/recorder.desktop",
              "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + recorder +
                  " %F\nMimeType=text/plain;\n");
    // Claims the same type as the recorder, so that the default has to come from mimeapps.list and
    // not from being the sole candidate.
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
    // Deliberately not in alphabetical order: if the paths were sorted on the way, the recorded
    // text would differ.
    for (const char* name : {"b.txt", "a.txt"})
        infos.push_back(allowFileAccessInMainThread(
            [&] { return local->get(Path::get(gioRoot + "/home/" + name)).readInfo(FileInfoFields::stat); }));

    const auto menu = action.makeOpenWithMenu(panes.context().toWeak(), infos, true);
    const auto items = static_cast<SmartMenu&>(*menu).customItems();
    // Stops here on an empty menu, since front() below needs an item.
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(SmartMenu::plainTitle(*items.front()), "Recorder (default)");
    items.front()->trigger();
    const std::string expected = gioRoot + "/home/b.txt\n" + gioRoot + "/home/a.txt\n";
    // The script writes from a process of its own: the file is polled while the main queue runs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Ends on the full text or at the deadline. A partly written file, with just the first path in
    // it, does not match and is read again.
    while (readText(gioRoot + "/recorded") != expected && std::chrono::steady_clock::now() < deadline) {
        platform::MainQueue::shared().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Compared once more after the loop, so that a timeout fails with both texts shown.
    EXPECT_EQ(readText(gioRoot + "/recorded"), expected);
    EXPECT_TRUE(alerts.empty());

    // Both entries of the user's folder are in the list of every application, by file name.
    std::vector<std::string> titles;
    // The sorted list may hold entries from elsewhere, so those outside the test's folder are
    // passed over.
    for (const auto& entry : ShowAllApplicationsOpenWithHandler::sortedApplications(*workspace))
        if (entry.path.starts_with(gioRoot))
            titles.push_back(entry.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Other Viewer", "Recorder"}));
}

} // namespace
} // namespace tovra

int main(int argc, char** argv) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tovra-openwith-XXXXXX").string();
    // mkdtemp replaces the X's in place, so from here on the pattern is the path of the real
    // folder.
    if (!::mkdtemp(pattern.data()))
        return 1;
    tovra::gioRoot = pattern;
    tovra::prepareGioFolder();
    ::setenv("HOME", (pattern + "/home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (pattern + "/none").c_str(), 1);
    // Done on this thread before any test runs, because the tests drain the main queue from here.
    platform::MainQueue::recordMainThread();
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    // With the error code overload a failed removal neither throws nor changes the test result.
    std::filesystem::remove_all(pattern, ignored);
    return result;
}
