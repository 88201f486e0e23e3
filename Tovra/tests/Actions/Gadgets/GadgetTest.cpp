/*
 * Follows gadgets from their configuration text to the program they start: parsing, expanding
 * placeholders from the two panes, and launching. Panes are assembled by hand over test file
 * systems, one marked local and one not, because path placeholders give nothing for files that are
 * not local. The parsing and expansion tests mostly compare lists flattened into one text, while
 * the launch tests either catch the call in a starter or run a real program that writes down what
 * it received. Those programs run detached, so the tests wait for the written record before they
 * compare it.
 */
#include "Tovra/Actions/Gadgets/Gadget.h"

#include "Platform/tests/ScopedLocale.h"
#include "Platform/tests/SpawnRecord.h"
#include "Tovra/Actions/Gadgets/GadgetActionProvider.h"
#include "Tovra/tests/FileActionFixtures.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <QDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace tovra {
namespace {

using test::TestFileSystem;

// Rows of a folder with a cursor and a selection.
class GadgetTestList final : public test::CursorRowsModel {
public:
    // Loading does nothing here, since the tests fill the rows, the cursor and the selection
    // directly.
    void load(const std::shared_ptr<FilePointer>&, const std::optional<std::string>&) override {}
};

// Only the id and the list are real. The window, view and disposable container are null, so a
// gadget under test has to get everything it needs from the list.
class GadgetTestPane final : public PaneContext {
public:
    std::string id() const override { return "pane"; }
    std::shared_ptr<WindowContext> windowContext() const override { return nullptr; }
    std::shared_ptr<MutableListModel> model() const override { return list; }
    std::shared_ptr<PaneView> view() const override { return nullptr; }
    std::shared_ptr<DisposableContainer> disposable() const override { return nullptr; }
    std::shared_ptr<GadgetTestList> list = std::make_shared<GadgetTestList>();
};

// A pane showing folder with the go-up row and one row per name; the cursor on row 1.
std::shared_ptr<GadgetTestPane> gadgetPane(const std::shared_ptr<TestFileSystem>& fileSystem,
                                           const std::string& folder, const std::vector<std::string>& names) {
    auto pane = std::make_shared<GadgetTestPane>();
    fileSystem->addFolder(folder);
    pane->list->folder = FileInfo(fileSystem->file(folder));
    // The go-up row takes index 0, so names start at 1: with a.txt, b c.txt and d.txt, the
    // selection {2, 3} means b c.txt and d.txt.
    pane->list->rows.push_back(ListModelItem::up(FileInfo(fileSystem->file(folder))));
    for (const auto& name : names) {
        fileSystem->addFile(folder + "/" + name, "");
        pane->list->rows.push_back(ListModelItem::file(FileInfo(fileSystem->file(folder + "/" + name))));
    }
    pane->list->cursor = 1;
    return pane;
}

// Flattens a list for comparison, so {"a", "b"} reads a|b. An empty list and a list holding one
// empty text both read as "", so a test that must tell them apart checks the list itself.
std::string joined(const std::vector<std::string>& texts) {
    std::string result;
    for (const auto& text : texts)
        result += (result.empty() ? "" : "|") + text;
    return result;
}

nodra::ValuePtr parseValue(const std::string& text) {
    return nodra::parse(text)->root();
}

TEST(GadgetTest, ParsesBothKindsAndRejectsMalformedElements) {
    // Stands in for the lookup of installed applications and knows one name. Giving nullopt for
    // "Missing" is what makes that application gadget count as rejected.
    const GadgetApplicationFinder find = [](const std::string& text) -> std::optional<std::string> {
        if (text == "Viewer")
            return "/usr/share/applications/viewer.desktop";
        return std::nullopt;
    };
    // The expected text lists kind, id, name, program, arguments and then the working folder, or
    // the files for an application. A "-" marks an absent working folder, and an empty argument
    // list leaves two spaces in a row. Elements of the wrong type are dropped one by one, so ["1",
    // 2, "3"] gives 1|3, while a wrongly typed optional field such as workingDirectory: 4 counts
    // as absent. A missing id, name, type or program rejects the whole gadget.
    const struct {
        const char* text;
        const char* parsed; // "" when rejected
    } cases[]{
        {R"({id: "g.a", name: "A", type: "ExEcUtAbLe", executable: "/bin/x", args: ["1", 2, "3"]})",
         "exec g.a A /bin/x 1|3 -"},
        {R"({id: "g.w", name: "W", type: "executable", executable: "x", workingDirectory: "/w"})",
         "exec g.w W x  /w"},
        {R"({id: "g.n", name: "N", type: "executable", executable: "x", workingDirectory: 4, args: "a"})",
         "exec g.n N x  -"},
        {R"({id: "g.v", name: "V", type: "APPLICATION", application: "Viewer", files: ["f", true]})",
         "app g.v V /usr/share/applications/viewer.desktop  f"},
        {R"({id: "g.u", name: "U", type: "application", application: "Missing"})", ""},
        {R"({id: "g.e", name: "E", type: "executable"})", ""},
        {R"({id: "g.e", name: "E", type: "executable", executable: 3})", ""},
        {R"({name: "E", type: "executable", executable: "x"})", ""},
        {R"({id: "g.e", type: "executable", executable: "x"})", ""},
        {R"({id: "g.e", name: "E", executable: "x"})", ""},
        {R"({id: "g.e", name: "E", type: "script", executable: "x"})", ""},
        {R"("just text")", ""},
    };
    // The type's case is folded without the locale: the Turkish one lowers no 'I' to 'i'.
    bool turkishMissing = false;
    for (const char* locale : {"C", platform::test::kTurkishLocale}) {
        const platform::test::ScopedLocale scoped(locale);
        if (!scoped.available()) {
            // Only remembered here, so that the checks after the loop still run on a machine
            // without this locale.
            turkishMissing = true;
            continue;
        }
        for (const auto& c : cases) {
            const auto gadget = parseGadget(parseValue(c.text), find);
            // Stays empty when parseGadget gives null, because dynamic_cast of a null pointer is
            // null and neither branch is taken. That matches the "" of the rejected cases.
            std::string parsed;
            if (const auto* exec = dynamic_cast<const ExecGadget*>(gadget.get()))
                parsed = "exec " + exec->id() + " " + exec->name() + " " + exec->executableFile() + " " +
                         joined(exec->args()) + " " + exec->workingDirectory().value_or("-");
            else if (const auto* app = dynamic_cast<const ApplicationGadget*>(gadget.get()))
                parsed = "app " + app->id() + " " + app->name() + " " + app->application() + " " +
                         joined(app->args()) + " " + joined(app->files());
            EXPECT_EQ(parsed, c.parsed) << locale << ": " << c.text;
        }
    }

    // The list keeps the good elements in order; a value that is no array gives none.
    const auto gadgets =
        parseGadgets(parseValue(R"([{id: "a", name: "A", type: "executable", executable: "x"}, 5,
                       {id: "b", name: "B", type: "executable", executable: "y"}])"),
                     find);
    // Of three elements the bare 5 is dropped. The size is asserted because the next lines index
    // into the list.
    ASSERT_EQ(gadgets.size(), 2u);
    EXPECT_EQ(gadgets[0]->id(), "a");
    EXPECT_EQ(gadgets[1]->id(), "b");
    EXPECT_TRUE(parseGadgets(parseValue(R"({id: "a"})"), find).empty());
    // The provider takes a function that yields the configuration value, not the value itself,
    // along with the same finder. One valid element has to come out as one action.
    EXPECT_EQ(GadgetActionProvider(
                  [] {
                      return parseValue(R"([{id: "a", name: "A", type: "executable",
                                                                executable: "x"}])");
                  },
                  find)
                  .actions()
                  .size(),
              1u);
    // GTEST_SKIP returns from the test, so it has to stand last; earlier it would cut off the
    // checks above.
    if (turkishMissing)
        GTEST_SKIP() << "no " << platform::test::kTurkishLocale << " locale to parse gadgets under";
}

TEST(GadgetTest, ExpandsPlaceholdersFromBothPanes) {
    // The two file systems differ in isLocal, which is what separates a path placeholder that
    // expands from one that gives nothing.
    const auto disk = TestFileSystem::make({.isLocal = true});
    const auto remote = TestFileSystem::make();
    const auto active = gadgetPane(disk, "/work", {"a.txt", "b c.txt", "d.txt"});
    const auto inactive = gadgetPane(remote, "/far", {"r.txt"});
    const ActionContext both(nullptr, active, inactive, {});
    const ActionContext alone(nullptr, active, nullptr, {});
    const std::string home = QDir::homePath().toStdString();

    // Each case sets its own selection of row indexes; with none selected, the cursor's row takes
    // its place. A selection placeholder expands to one argument per file only when it is the
    // whole argument, so "-f ${active.selection.paths}" comes back unchanged. Placeholder names
    // are matched with their case. For the remote pane the names are still available, but the
    // paths are not.
    const struct {
        const ActionContext* context;
        std::set<std::int64_t> selected;
        std::string arg;
        std::string expanded;
    } cases[]{
        {&both, {}, "${current.file.name}:${current.file.path}", "a.txt:/work/a.txt"},
        {&both, {}, "${active.folder.path}=${active.dir.path}", "/work=/work"},
        {&both, {}, "[${inactive.folder.path}]", "[]"}, // not local
        {&both, {}, "${user.home}/x ${user.home}", home + "/x " + home},
        {&both, {}, "${Current.File.Name}", "${Current.File.Name}"},
        {&both, {2, 3}, "${active.selection.paths}", "/work/b c.txt|/work/d.txt"},
        {&both, {2, 3}, "${active.selection.names}", "b c.txt|d.txt"},
        {&both, {}, "${active.selection.names}", "a.txt"},
        {&both, {2}, "-f ${active.selection.paths}", "-f ${active.selection.paths}"},
        {&both, {}, "${inactive.selection.names}", "r.txt"},
        {&both, {}, "${inactive.selection.paths}", ""}, // not local
        {&alone, {}, "${inactive.selection.names}", ""},
        {&alone, {}, "<${inactive.dir.path}>", "<>"},
    };
    for (const auto& c : cases) {
        active->list->selected = c.selected;
        EXPECT_EQ(joined(Gadget::expandArgument(c.arg, *c.context)), c.expanded) << c.arg;
    }
    active->list->selected.clear();

    // On the go-up row there is no cursor file.
    active->list->cursor = 0;
    // Testing the list with empty() shows that no argument at all is produced, which joined could
    // not tell from one empty argument.
    EXPECT_TRUE(Gadget::expandArgument("${active.selection.names}", both).empty());
    EXPECT_EQ(expandGadgetText("n=${current.file.name}", both), "n=");
    // A replacement is expanded further only by the placeholders after its own.
    active->list->cursor = 1;
    active->list->rows.push_back(ListModelItem::file(FileInfo(disk->file("/work/${active.folder.path}"))));
    // The added file lands on row 4, after the go-up row and three names. Its own name is the text
    // ${active.folder.path}, so the file name placeholder puts that text in, and the folder
    // placeholder, handled later, turns it into /work.
    active->list->cursor = 4;
    EXPECT_EQ(expandGadgetText("${current.file.name}", both), "/work");
}

TEST(GadgetTest, ExecutableGetsItsArgumentsAndWorkingFolder) {
    const auto disk = TestFileSystem::make({.isLocal = true});
    const auto remote = TestFileSystem::make();
    const auto local = gadgetPane(disk, "/work", {"a.txt"});
    const auto far = gadgetPane(remote, "/far", {"r.txt"});
    // The same gadget is applied to a local and a remote pane. For the remote one the folder path
    // expands to nothing, which leaves "/tool", the selection adds no argument, and there is no
    // working folder, hence "-". For the local one the active folder serves as working folder
    // unless the gadget names its own, whose placeholders are expanded as well.
    const struct {
        std::shared_ptr<GadgetTestPane> pane;
        std::optional<std::string> workingDirectory;
        std::string started;
    } cases[]{
        {local, std::nullopt, "/work/tool|-v|/work/a.txt @/work"},
        {local, "${user.home}/w", "/work/tool|-v|/work/a.txt @" + QDir::homePath().toStdString() + "/w"},
        {far, std::nullopt, "/tool|-v @-"},
    };
    for (const auto& c : cases) {
        ExecGadget gadget("g", "G", "${active.folder.path}/tool", {"-v", "${active.selection.paths}"},
                          c.workingDirectory);
        std::string started;
        // The starter receives the finished argument list, program first, and the working folder,
        // so no process is started in this test.
        gadget.setStarter(
            [&](const std::vector<std::string>& argv, const std::optional<std::string>& folder) {
                started = joined(argv) + " @" + folder.value_or("-");
                return std::string();
            });
        gadget.apply(ActionContext(nullptr, c.pane, nullptr, {}));
        EXPECT_EQ(started, c.started);
    }
}

TEST(GadgetTest, AScriptRunsDetachedAndAFailedStartIsShown) {
    test::TempFolder tmp;
    std::filesystem::create_directories(tmp / "here");
    // The script writes its working folder and then one argument per line to a temporary name, and
    // renames it at the end. A reader polling for the .out file therefore finds either nothing or
    // the complete text.
    const std::string script = tmp.write("record.sh", "#!/bin/sh\npwd > \"$0.out.tmp\"\nfor a in \"$@\"; do "
                                                      "echo \"$a\" >> \"$0.out.tmp\"; done\n"
                                                      "mv \"$0.out.tmp\" \"$0.out\"\n");
    // The script is started directly as a program, so it needs the execute permission.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const auto disk = TestFileSystem::make({.isLocal = true});
    const auto pane = gadgetPane(disk, tmp / "here", {"x y.txt"});
    std::vector<std::string> shown;
    // The second argument would create a file if a shell evaluated it. It has to arrive as plain
    // text, just as the name with a space has to stay one argument.
    ExecGadget gadget("g", "Record", script, {"${current.file.name}", "$(touch hacked)"}, std::nullopt);
    gadget.setFailurePresenter(
        [&](const std::string& message, const std::string&) { shown.push_back(message); });
    gadget.apply(ActionContext(nullptr, pane, nullptr, {}));

    // What the script wrote, once it is there; the file is removed for the next run.
    const auto recorded = [&] {
        std::string text;
        // Tries up to 500 times, 20 ms apart, so it gives up after about ten seconds. The text is
        // then empty and the comparison fails instead of the test hanging.
        for (int attempt = 0; attempt < 500 && text.empty(); ++attempt) {
            std::ifstream in(script + ".out");
            std::stringstream read;
            read << in.rdbuf();
            text = read.str();
            if (text.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Without this the second call would read the first run's output at once. Removing a file
        // that is not there is no error.
        std::filesystem::remove(script + ".out");
        return text;
    };
    EXPECT_EQ(recorded(), (tmp / "here") + "\nx y.txt\n$(touch hacked)\n");
    EXPECT_FALSE(std::filesystem::exists(tmp / "here/hacked"));

    // An executable as application: its arguments, then the files.
    const ApplicationGadget application("a", "App", script, {"-x"}, {"${current.file.path}"});
    application.apply(ActionContext(nullptr, pane, nullptr, {}));
    const std::string text = recorded();
    // Cuts off the first line, the working folder, which this check leaves open. With empty text,
    // find gives npos and adding 1 wraps to 0, so the comparison fails without an exception.
    EXPECT_EQ(text.substr(text.find('\n') + 1), "-x\n" + (tmp / "here/x y.txt") + "\n");
    EXPECT_TRUE(shown.empty());

    ExecGadget missing("g", "Missing", tmp / "no-such-program", {}, std::nullopt);
    missing.setFailurePresenter([&](const std::string& message, const std::string& error) {
        shown.push_back(message + (error.empty() ? "" : ": error"));
    });
    missing.apply(ActionContext(nullptr, pane, nullptr, {}));
    // Read directly after apply without waiting, so a program that cannot be started has to be
    // reported before apply returns.
    EXPECT_EQ(shown, (std::vector<std::string>{"Can't run gadget Missing: error"}));
}

// A folder and a file whose names are not UTF-8, beside the decoys a conversion through UTF-16 would
// make of them (U+FFFD): the program, its arguments and its working folder are the real ones.
TEST(GadgetTest, ProgramsGetTheBytesOfNamesThatAreNotUtf8) {
    test::TempFolder tmp;
    const std::string real = tmp / "\xff";
    for (const auto& folder : {real, tmp / "\xef\xbf\xbd"}) {
        std::filesystem::create_directories(folder);
        // Both folders get a working recorder. If a name were converted on the way, the decoy
        // would start without any error and leave a record of its own, which the last check looks
        // for.
        platform::test::placeSpawnRecorder(TOVRA_SPAWN_RECORDER, folder + "/tool");
    }
    const std::string program = real + "/tool";
    // Desktop entries are UTF-8: this one's program lies elsewhere.
    const std::string listed = tmp / "tool";
    platform::test::placeSpawnRecorder(TOVRA_SPAWN_RECORDER, listed);
    // The %F in the Exec line stands for the list of files, each passed as a separate argument, so
    // one selected file follows --files.
    const std::string entry = tmp.write("tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\n"
                                                        "Exec=" +
                                                            listed + " --files %F\n");
    const auto disk = TestFileSystem::make({.isLocal = true});
    const auto pane = gadgetPane(disk, real, {"\xff.txt"});
    const std::string file = real + "/\xff.txt";
    // The first element of argv is the program expected to run, and it is also where the record is
    // looked up. The folder is the active or the given one for executables, and the test process's
    // own current folder for applications.
    const struct Case {
        const char* what;
        std::shared_ptr<Gadget> gadget;
        std::vector<std::string> argv;
        std::string folder;
    } cases[]{
        {"an executable in the active folder",
         std::make_shared<ExecGadget>(
             "g", "G", "${active.folder.path}/tool",
             std::vector<std::string>{"${active.selection.paths}", "${current.file.name}"}, std::nullopt),
         {program, file, "\xff.txt"},
         real},
        {"an executable in a given folder",
         std::make_shared<ExecGadget>("g", "G", program, std::vector<std::string>{"${current.file.path}"},
                                      "${active.folder.path}"),
         {program, file},
         real},
        {"an executable as application",
         std::make_shared<ApplicationGadget>("a", "A", program, std::vector<std::string>{"-x"},
                                             std::vector<std::string>{"${current.file.path}"}),
         {program, "-x", file},
         std::filesystem::current_path().string()},
        {"a desktop entry as application",
         std::make_shared<ApplicationGadget>("a", "A", entry, std::vector<std::string>{},
                                             std::vector<std::string>{"${active.selection.paths}"}),
         {listed, "--files", file},
         std::filesystem::current_path().string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> shown;
        c.gadget->setFailurePresenter(
            [&](const std::string& message, const std::string& error) { shown.push_back(message + error); });
        c.gadget->apply(ActionContext(nullptr, pane, nullptr, {}));
        // Waits for the detached program. The assertion after it guards the dereferences that
        // follow.
        const auto record = platform::test::awaitSpawnRecord(c.argv.front());
        ASSERT_TRUE(record);
        EXPECT_EQ(record->argv, c.argv);
        EXPECT_EQ(record->workingFolder, c.folder);
        EXPECT_TRUE(shown.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(tmp / "\xef\xbf\xbd/tool.record"));
}

} // namespace
} // namespace tovra
