/*
 * Checks how favorites are read from and added to a configuration file, and how the favorites,
 * recent locations and volumes menus are built and answered. Service tests write a real file into
 * a temporary folder, call the service, and compare both its items and the file's text; moving the
 * configuration counter makes the service read the file again. Menu tests turn lists of places
 * into a menu and compare it as one line of text. They trigger an entry and look at what the
 * recording pane was asked to load, with the menu holding only a weak context so that it does not
 * keep the pane alive.
 */
#include "Tovra/Actions/Navigation/FavoritesAction.h"
#include "Tovra/Actions/Navigation/FavoritesServiceImpl.h"
#include "Tovra/Actions/Navigation/RecentLocationsAction.h"
#include "Tovra/Actions/Navigation/VolumesAction.h"
#include "Tovra/Popups/SmartMenu.h"
#include "Tovra/tests/LocalFileSystemForTests.h"
#include "Tovra/tests/RecordingPane.h"
#include "Tovra/tests/TempFolder.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <QDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tovra {
namespace {

using test::TempFolder;

// Reads in binary mode so that comparisons see the exact bytes. A file that can't be opened gives
// an empty text rather than an error.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A configuration folder holding favorites.nodra (unless text is absent) and the failures shown.
struct FavoritesFixture {
    explicit FavoritesFixture(std::optional<std::string> text) {
        test::installLocalFileSystem();
        // The configuration files have to be in place before the manager is built, because it is
        // given these folders in its constructor.
        folder.write("resources/conf.nodra", "");
        folder.write("resources/conf.default.nodra", "");
        std::filesystem::create_directories(folder / "config");
        if (text)
            folder.write("config/favorites.nodra", *text);
        manager = std::make_shared<ConfigurationManager>(
            ConfigurationManager::Locations{Path::get(folder / "config"), Path::get(folder / "resources")},
            [](auto&&...) {});
        // Makes sure the file is absent even if building the manager created one; removing a file
        // that does not exist is not an error here.
        if (!text)
            std::filesystem::remove(path());
        // Failures are kept as "message: reason", with the reason taken by rethrowing the
        // exception. The callback captures this fixture, so the fixture must stay at its address.
        service = std::make_shared<FavoritesServiceImpl>(
            manager, [this](const std::exception_ptr& error, const QString& message) {
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception& e) {
                    shown.push_back(message.toStdString() + ": " + e.what());
                }
            });
    }
    std::string path() const { return folder / "config/favorites.nodra"; }
    std::string text() const { return readAll(path()); }

    // Declared first and so destroyed last, after the manager and the service that work with paths
    // inside it.
    TempFolder folder;
    std::shared_ptr<ConfigurationManager> manager;
    std::shared_ptr<FavoritesServiceImpl> service;
    std::vector<std::string> shown;
};

// Entries as text: "name=path", "-" for a separator, "group[...]".
std::string describe(const std::vector<FavoriteItem>& items) {
    // Groups are described by recursion, so nesting appears as "outer[inner[deep=/d]]". A location
    // without a name shows "?" instead of a blank.
    std::string result;
    for (const auto& item : items) {
        if (!result.empty())
            result += " ";
        switch (item.kind) {
        case FavoriteItem::Kind::localPath:
            result += item.namedPath.name.value_or("?") + "=" + item.namedPath.rawPath;
            break;
        case FavoriteItem::Kind::group:
            result += item.groupName + "[" + describe(item.items) + "]";
            break;
        case FavoriteItem::Kind::separator:
            result += "-";
            break;
        }
    }
    return result;
}

TEST(FavoritesServiceTest, ParsesEveryShapeOfEntry) {
    struct Case {
        const char* text;
        const char* items;
    };
    // A null becomes a separator, while numbers, lists and empty objects are dropped. A group left
    // with nothing usable disappears as a whole, as "g" does in the second row. A path such as
    // "~/c" is kept as written, not expanded.
    const Case cases[] = {
        {"a: \"/a\"\ng { b: \"/b\", e: {} }\nn: null\nc: \"~/c\"\n", "a=/a g[b=/b] - c=~/c"},
        {"g { n: 1, l: [1], e: {} }\nx: \"/x\"\n", "x=/x"},
        {"s: \"\"\nt: true\n", "-"},
        {"outer { inner { deep: \"/d\" } }\n", "outer[inner[deep=/d]]"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FavoritesFixture f(c.text);
        EXPECT_EQ(describe(f.service->items()), c.items);
    }
}

TEST(FavoritesServiceTest, GroupsCompareByNameOnly) {
    // Two groups are equal when their names match, even if one holds a separator and the other a
    // location. Locations differ as soon as their paths do.
    EXPECT_EQ(FavoriteItem::group("g", {FavoriteItem::separator()}),
              FavoriteItem::group("g", {FavoriteItem::location({"a", "/a"})}));
    EXPECT_NE(FavoriteItem::group("g", {}), FavoriteItem::group("h", {}));
    EXPECT_NE(FavoriteItem::location({"a", "/a"}), FavoriteItem::location({"a", "/b"}));
    EXPECT_NE(FavoriteItem::separator(), FavoriteItem::location({"a", "/a"}));
}

TEST(FavoritesServiceTest, AddingPicksAFreeNameAndKeepsComments) {
    FavoritesFixture f("// my places\nwork: \"/x/work\" // daily\ng { a: \"/a\" }\nn: null\nnum: 3\n");
    // The nameless path takes its last component, "work". That is in use for another path, so the
    // entry becomes "work (2)", and the next one, finding that taken too, "work (3)".
    f.service->addFavorite(std::nullopt, "/y/work");
    f.service->addFavorite(std::nullopt, "/z/work");
    // A name is taken by whatever holds it in the file: a group, a null, or the number under
    // "num", which never shows up among the items. Adding must not replace any of them.
    f.service->addFavorite("g", "/g");
    f.service->addFavorite("n", "/n");
    f.service->addFavorite("num", "/num");
    f.service->addFavorite(std::nullopt, "/new/fresh");
    EXPECT_EQ(describe(f.service->items()),
              "work=/x/work g[a=/a] - work (2)=/y/work work (3)=/z/work g (2)=/g n (2)=/n num (2)=/num "
              "fresh=/new/fresh");
    // The file is edited, not written anew from the items, so comments on their own line and at a
    // line's end both survive.
    const auto text = f.text();
    EXPECT_NE(text.find("// my places"), std::string::npos) << text;
    EXPECT_NE(text.find("// daily"), std::string::npos) << text;
    EXPECT_TRUE(f.shown.empty());

    // Written back, it reads the same after the counter moves.
    f.service->configurationCounter().inc();
    EXPECT_EQ(describe(f.service->items()),
              "work=/x/work g[a=/a] - work (2)=/y/work work (3)=/z/work g (2)=/g n (2)=/n num (2)=/num "
              "fresh=/new/fresh");
}

TEST(FavoritesServiceTest, SamePathOrRelativeTextWritesNothing) {
    FavoritesFixture f("work: \"/x/work\"\n\"work (2)\": \"/y/work\"\n");
    const auto before = f.text();
    // "work" already names this path, so there is nothing to add. The next two texts don't give an
    // absolute folder and are dropped without a change to the file.
    f.service->addFavorite(std::nullopt, "/x/work");
    f.service->addFavorite(std::nullopt, "relative/path");
    f.service->addFavorite(std::nullopt, "file://");
    EXPECT_EQ(f.text(), before);
    // Only the unnumbered name is compared.
    f.service->addFavorite(std::nullopt, "/y/work");
    // "/y/work" is already stored as "work (2)", but the comparison looks at "work" alone. That
    // one has another path, so the search goes on to the first free number, 3.
    EXPECT_EQ(describe(f.service->items()), "work=/x/work work (2)=/y/work work (3)=/y/work");
}

// Without a name, the name is the last component of the folder the text names once its placeholders are
// expanded; the text is stored as written.
TEST(FavoritesServiceTest, ANamelessPathTakesItsNameAfterItsPlaceholdersAreExpanded) {
    struct Case {
        const char* path;
        const char* items;
    };
    // The second row shows that the name comes from the expanded folder, "cache", and not from the
    // placeholder's own text. The last two rows don't give a usable folder, so nothing is added.
    const Case cases[] = {
        {"${system.caches}/fonts", "fonts=${system.caches}/fonts"},
        {"${system.caches}", "cache=${system.caches}"},
        {"${user.library}/x", ""},
        {"${no.such.name}/x", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        FavoritesFixture f("");
        f.service->addFavorite(std::nullopt, c.path);
        EXPECT_EQ(describe(f.service->items()), c.items);
        // The counter forces a new read, which shows that the file holds the same as the items in
        // memory.
        f.service->configurationCounter().inc();
        EXPECT_EQ(describe(f.service->items()), c.items) << "read back";
    }
}

// A change made to the file after the service read it stays: the new entry is added to what it holds now.
TEST(FavoritesServiceTest, AddingKeepsAChangeMadeToTheFileSinceItWasRead) {
    FavoritesFixture f("a: \"/a\"\n");
    // This read matters: it gives the service an older state of the file, which the outside edit
    // then leaves behind.
    EXPECT_EQ(describe(f.service->items()), "a=/a");
    f.folder.write("config/favorites.nodra", "a: \"/a\"\n// outside edit\nb: \"/b\"\n");
    f.service->addFavorite("c", "/c");
    // "b" appears without a move of the counter, so adding itself reads the file before it changes
    // it.
    EXPECT_EQ(describe(f.service->items()), "a=/a b=/b c=/c");
    EXPECT_NE(f.text().find("// outside edit"), std::string::npos) << f.text();
}

// The file is UTF-8: a folder named with a 0xff byte cannot be written, and its look-alike (U+FFFD, which is
// UTF-8) names another folder, so it is refused and said; the look-alike itself is kept byte for byte.
TEST(FavoritesServiceTest, APathThatIsNotUtf8IsRefusedNeverWrittenAsALookAlike) {
    FavoritesFixture f("keep: \"/keep\"\n");
    const auto before = f.text();
    // The first path has the bad byte in its last component, which would also become the name. The
    // second has it in a parent folder and comes with a good name, so checking the name alone
    // would not be enough.
    f.service->addFavorite(std::nullopt, "/data/name\xff");
    f.service->addFavorite("named", "/data/name\xff/below");
    EXPECT_EQ(f.text(), before);
    EXPECT_EQ(describe(f.service->items()), "keep=/keep");
    // Each refusal is shown once; neither is silently dropped.
    ASSERT_EQ(f.shown.size(), 2u);
    EXPECT_NE(f.shown[0].find("The path of \"name\xff\" is not UTF-8 text"), std::string::npos) << f.shown[0];

    // U+FFFD is ordinary UTF-8 text of three bytes, so this path can be stored exactly and must
    // not be refused along with the other two.
    f.service->addFavorite(std::nullopt, "/data/name\uFFFD");
    EXPECT_EQ(describe(f.service->items()), "keep=/keep name\uFFFD=/data/name\uFFFD");
    f.service->configurationCounter().inc();
    EXPECT_EQ(describe(f.service->items()), "keep=/keep name\uFFFD=/data/name\uFFFD") << "read back";
    // Still two: adding the look-alike and reading it back caused no further failure.
    EXPECT_EQ(f.shown.size(), 2u);
}

TEST(FavoritesServiceTest, AMissingFileStartsEmptyAndIsCreatedPrivate) {
    FavoritesFixture f(std::nullopt);
    EXPECT_TRUE(f.service->items().empty());
    EXPECT_EQ(f.service->readProblem(), std::nullopt) << "no file is no problem";
    f.service->addFavorite("Home", "~");
    EXPECT_EQ(describe(f.service->items()), "Home=~");
    EXPECT_EQ(f.service->readProblem(), std::nullopt);
    struct stat info {};
    ASSERT_EQ(::stat(f.path().c_str(), &info), 0);
    // Masking with 0777 leaves only the permission bits; 0600 lets the owner read and write and
    // gives others no access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(f.shown.empty());
}

TEST(FavoritesServiceTest, ADamagedFileIsNeverOverwritten) {
    const std::string broken = "keep: \"/keep\"\nbad: {\n";
    FavoritesFixture f(broken);
    EXPECT_TRUE(f.service->items().empty());
    f.service->addFavorite("new", "/new");
    // The file must stay byte for byte as it was, since writing the empty list held in memory
    // would lose the "keep" entry.
    EXPECT_EQ(f.text(), broken);
    EXPECT_TRUE(f.service->items().empty());
    ASSERT_EQ(f.shown.size(), 1u);
    // rfind with position 0 can match only at the start, so a result of 0 means that the message
    // begins with this text. Other tests here use the same check.
    EXPECT_EQ(f.shown.front().rfind("Can't save favorites file " + f.path() + ": ", 0), 0u)
        << f.shown.front();
    EXPECT_NE(f.shown.front().find("favorites.nodra has errors and was not changed (line 3"),
              std::string::npos)
        << f.shown.front();

    // Mended on disk, the next add works.
    f.folder.write("config/favorites.nodra", "keep: \"/keep\"\n");
    f.service->configurationCounter().inc();
    f.service->addFavorite("new", "/new");
    EXPECT_EQ(describe(f.service->items()), "keep=/keep new=/new");
    // The count stays at the one earlier failure, so the successful add reported nothing.
    EXPECT_EQ(f.shown.size(), 1u);
}

TEST(FavoritesServiceTest, AFileThatDoesNotReadKeepsTheFavoritesBeforeAndIsNeverReplaced) {
    // The entry is 12 bytes long and is followed by as many spaces as the limit allows, which puts
    // the file 12 bytes over. Its content is otherwise valid, so size is the one reason to refuse
    // it.
    const std::string tooLarge = "big: \"/big\"\n" + std::string(ConfigurationFileReader::maxFileSize, ' ');
    struct Case {
        const char* what;
        // Puts the file in place at the path.
        std::function<void(const std::string&)> make;
        std::string problem;
    };
    // Makes a function that writes the given bytes. It owns its copy of them, because it is called
    // later, from the table's loop.
    const auto text = [](std::string bytes) {
        return [bytes = std::move(bytes)](const std::string& path) { std::ofstream(path) << bytes; };
    };
    // A plain open of a FIFO for reading waits for a writer, and /dev/zero never ends. Both must
    // be refused by their file type, or the test would hang instead of failing.
    std::vector<Case> cases{
        {"a syntax error", text("keep: \"/x\"\nbad: {\n"), "line 3: "},
        {"not UTF-8", text("caf\xe9: \"/x\"\n"), "line 1: The text is not UTF-8"},
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "The file can't be read: it is a FIFO, not a regular file"},
        {"a link to /dev/zero",
         [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
         "The file can't be read: it is a device, not a regular file"},
        {"over the size limit", text(tooLarge),
         "The file is larger than 4 MiB (" + std::to_string(tooLarge.size()) + " bytes) and was not read"},
    };
    // Root reads a file of mode 0000; the reader's refusal is checked as nobody with conf.nodra.
    if (::geteuid() != 0)
        cases.push_back({"mode 0000",
                         [](const std::string& path) {
                             // The content is written first and the permissions are taken away
                             // afterwards, since a file of mode 0 could not be opened for writing
                             // by this user.
                             std::ofstream(path) << "x: \"/x\"\n";
                             ::chmod(path.c_str(), 0);
                         },
                         "The file can't be read: Permission denied"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each file is tried twice: once with no favorites read before, where the list stays
        // empty, and once replacing a good file, where the earlier favorites must stay.
        for (const bool live : {false, true}) {
            SCOPED_TRACE(live ? "on a reload" : "at start-up");
            FavoritesFixture f(live ? std::optional<std::string>("keep: \"/keep\"\n") : std::nullopt);
            if (live) {
                EXPECT_EQ(describe(f.service->items()), "keep=/keep");
            }
            // The path has to be free, because creating a FIFO or a symbolic link fails when
            // something is already there.
            std::filesystem::remove(f.path());
            c.make(f.path());
            f.service->configurationCounter().inc();
            EXPECT_EQ(describe(f.service->items()), live ? "keep=/keep" : "");
            // Only the beginning is compared, cut to the expected length, so the rest of a parser
            // message may vary.
            EXPECT_EQ(f.service->document().problem.substr(0, c.problem.size()), c.problem);
            // What Favorites says when it has nothing to show.
            const auto problem = f.service->readProblem();
            ASSERT_TRUE(problem);
            EXPECT_EQ(problem->rfind("favorites.nodra can't be used (" + c.problem, 0), 0u) << *problem;
            // Adding must be refused too. In the second round the old favorites are still in
            // memory, and saving them plus the new one would replace a file the service could not
            // read.
            f.service->addFavorite("new", "/new");
            EXPECT_EQ(f.shown.size(), 1u) << "refused";
            EXPECT_EQ(describe(f.service->items()), live ? "keep=/keep" : "");
        }
    }
}

TEST(FavoritesServiceTest, AFailedWriteIsShownAndUndoneByARead) {
    // Starting without a file leaves the path free for the link. Reading through a link with no
    // target gives an empty list, just like a missing file.
    FavoritesFixture f(std::nullopt);
    // A link into a folder that does not exist: no write can succeed, whoever runs the test.
    std::filesystem::create_symlink(f.folder / "gone/favorites.nodra", f.path());
    f.service->addFavorite("a", "/a");
    ASSERT_EQ(f.shown.size(), 1u);
    EXPECT_EQ(f.shown.front().rfind("Can't save favorites file " + f.path() + ": ", 0), 0u)
        << f.shown.front();
    // Kept in memory until the file is read again.
    EXPECT_EQ(describe(f.service->items()), "a=/a");
    f.service->configurationCounter().inc();
    EXPECT_TRUE(f.service->items().empty());
}

// Title and key of every item of a menu; separators "-", submenus "title{...}".
std::string menuEntries(const QMenu& menu, const QList<QAction*>& items) {
    // Walks submenus by recursion and adds a key only when the item has one. A group with key 2
    // reads "G [2]{In Deeper{lib}}".
    std::string result;
    for (const QAction* item : items) {
        if (!result.empty())
            result += " ";
        if (item->isSeparator()) {
            result += "-";
            continue;
        }
        result += SmartMenu::plainTitle(*item).toStdString();
        if (!item->shortcut().isEmpty())
            result += " [" + item->shortcut().toString().toStdString() + "]";
        if (item->menu())
            result += "{" + menuEntries(*item->menu(), item->menu()->actions()) + "}";
    }
    (void)menu;
    return result;
}

TEST(FavoritesActionTest, MenuOfEntriesWithKeysOnlyAtTheTop) {
    test::WidgetApplication app;
    test::installLocalFileSystem();
    const auto pane = std::make_shared<test::RecordingPane>();
    const ActionContext context(nullptr, pane, nullptr, {});
    // Mixes usable entries with ones that must vanish: a URL without a path, a relative path, an
    // unknown placeholder, and a group whose only entry is unusable. A nameless location is shown
    // by its last component, so "/usr/lib" becomes "lib".
    const std::vector<FavoriteItem> items{
        FavoriteItem::location({"Top", "/tmp"}),
        FavoriteItem::separator(),
        FavoriteItem::group(
            "G", {FavoriteItem::location({"In", "/usr"}),
                  FavoriteItem::group("Deeper", {FavoriteItem::location({std::nullopt, "/usr/lib"})})}),
        FavoriteItem::location({std::nullopt, "/var/log"}),
        FavoriteItem::location({"Bad", "file://"}),
        FavoriteItem::location({"Relative", "a/b"}),
        FavoriteItem::group("Empty", {FavoriteItem::location({"x", "nope"})}),
        FavoriteItem::location({"Apps", "${all.applications}"}),
        FavoriteItem::location({"Unknown", "${no.such.folder}/x"}),
        FavoriteItem::location({"Home", "~"}),
    };
    const auto menu = FavoritesAction::makeMenu(items, context.toWeak());
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), "Favorites");
    // Keys count only the top entries that are kept. The separator takes no number, entries inside
    // groups get none, and the dropped ones leave no gap between "log" with 3 and "Apps" with 4.
    EXPECT_EQ(menuEntries(*menu, menu->customItems()),
              "Top [1] - G [2]{In Deeper{lib}} log [3] Apps [4] Home [5]");

    // Choosing "~" loads the home folder into the pane.
    menu->customItems().back()->trigger();
    EXPECT_EQ(pane->list->loads, (std::vector<std::string>{QDir::homePath().toStdString()}));

    // Nothing to show: no menu.
    EXPECT_FALSE(FavoritesAction::makeMenu({}, context.toWeak()));
    // An unusable entry is dropped before the check for emptiness, so a list holding nothing else
    // gives no menu either.
    EXPECT_FALSE(FavoritesAction::makeMenu({FavoriteItem::location({"r", "rel"})}, context.toWeak()));
    // Separators alone still make a menu.
    EXPECT_TRUE(FavoritesAction::makeMenu({FavoriteItem::separator()}, context.toWeak()));
}

TEST(FavoritesActionTest, AChoiceAfterThePaneClosedDoesNothing) {
    test::WidgetApplication app;
    test::installLocalFileSystem();
    auto pane = std::make_shared<test::RecordingPane>();
    // Kept separately so that its loads can still be read after the pane is gone.
    const auto list = pane->list;
    auto menu = FavoritesAction::makeMenu({FavoriteItem::location({"Top", "/tmp"})},
                                          ActionContext(nullptr, pane, nullptr, {}).toWeak());
    // Releases the test's own reference to the pane. The menu has only a weak context, so the
    // choice below finds no pane and must do nothing.
    pane.reset();
    menu->customItems().front()->trigger();
    EXPECT_TRUE(list->loads.empty());
}

TEST(FavoritesActionTest, AddingNeedsALocalFolder) {
    auto fileSystem = test::TestFileSystem::make();
    fileSystem->addFolder("/docs");
    const auto pane = std::make_shared<test::RecordingPane>();
    const ActionContext context(nullptr, pane, nullptr, {});
    AddToFavoritesAction action;
    EXPECT_EQ(action.id(), "core.favorites.add");
    EXPECT_EQ(action.deprecatedId(), "core.add.to.favorites.here");
    // The pane shows no folder yet. The next check gives it one on a test file system that is not
    // local, which is not enough either.
    EXPECT_FALSE(action.isApplicable(context));
    pane->list->shown = fileSystem->file("/docs");
    EXPECT_FALSE(action.isApplicable(context));
    test::installLocalFileSystem();
    pane->list->shown = localFileSystem()->get(Path::get("/tmp"));
    EXPECT_TRUE(action.isApplicable(context));
}

TEST(RecentLocationsActionTest, AmbiguousNamesShowTheirTailExceptAtARoot) {
    test::WidgetApplication app;
    const auto disk = test::TestFileSystem::make();
    const auto other = test::TestFileSystem::make();
    for (const char* folder : {"/proj/one/src", "/a/quite/long/path/that/goes/on/src", "/docs"})
        disk->addFolder(folder);
    const std::vector<File> files{
        disk->file("/proj/one/src"),
        disk->file("/docs"),
        disk->root(),
        disk->file("/a/quite/long/path/that/goes/on/src"),
        other->root(),
        disk->file("/docs"),
    };
    // "src" and "/" each stand for two different places, the roots being on two file systems.
    // "docs" is listed twice but is the same folder both times, so it is not ambiguous.
    EXPECT_EQ(RecentLocationsAction::ambiguousNames(files), (std::set<std::string>{"src", "/"}));

    const auto pane = std::make_shared<test::RecordingPane>();
    const auto menu =
        RecentLocationsAction::makeMenu(files, ActionContext(nullptr, pane, nullptr, {}).toWeak());
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), "Recent Locations");
    EXPECT_EQ(menu->selectedIndex(), 1);
    // The ambiguous "src" entries get their paths, the long one cut at the front to
    // "path/that/goes/on/src". A root has no tail to add and stays "/", while the repeated "docs"
    // keeps both entries, each with its own key.
    EXPECT_EQ(menuEntries(*menu, menu->customItems()),
              "src (/proj/one/src) [1] docs [2] / [3] src (path/that/goes/on/src) [4] / [5] docs [6]");
    // Index 3 is the entry with the shortened tail. The load must use the full path, so the tail
    // serves for display alone.
    menu->customItems()[3]->trigger();
    ASSERT_EQ(pane->list->loads, (std::vector<std::string>{"/a/quite/long/path/that/goes/on/src"}));
}

// Names with control characters are shown visibly; two folders whose shown names are the same get their
// tails, and a name that only reads like another as raw text gets none.
TEST(RecentLocationsActionTest, NamesWithControlCharactersAreShownAndToldApart) {
    test::WidgetApplication app;
    const auto disk = test::TestFileSystem::make();
    struct Case {
        std::vector<std::string> folders;
        std::string entries;
    };
    // In the first row the newline is shown as a visible symbol, so the two names already look
    // different and need no tail. In the second both show the same name, and in the third the tab
    // sits in a parent folder, so the tail has to make it visible too.
    const Case cases[] = {
        {{"/A/ctl\nname", "/A/ctl name"}, "ctl\u240Aname [1] ctl name [2]"},
        {{"/A/ctl\nname", "/B/ctl\nname"},
         "ctl\u240Aname (/A/ctl\u240Aname) [1] ctl\u240Aname (/B/ctl\u240Aname) [2]"},
        {{"/t\tab/x", "/y/x"}, "x (/t\u2409ab/x) [1] x (/y/x) [2]"},
    };
    const auto pane = std::make_shared<test::RecordingPane>();
    for (const Case& c : cases) {
        std::vector<File> files;
        for (const std::string& folder : c.folders) {
            disk->addFolder(folder);
            files.push_back(disk->file(folder));
        }
        const auto menu =
            RecentLocationsAction::makeMenu(files, ActionContext(nullptr, pane, nullptr, {}).toWeak());
        ASSERT_TRUE(menu);
        EXPECT_EQ(menuEntries(*menu, menu->customItems()), c.entries);
    }
}

TEST(RecentLocationsActionTest, OneEntryNoEntryAndAClosedPane) {
    test::WidgetApplication app;
    const auto disk = test::TestFileSystem::make();
    disk->addFolder("/only");
    auto pane = std::make_shared<test::RecordingPane>();
    const auto list = pane->list;
    // The context is made weak at once, while the pane lives. The same one serves for building the
    // menus and for the choice after the pane has gone.
    const auto weak = ActionContext(nullptr, pane, nullptr, {}).toWeak();
    EXPECT_FALSE(RecentLocationsAction::makeMenu({}, weak));
    const auto menu = RecentLocationsAction::makeMenu({disk->file("/only")}, weak);
    ASSERT_TRUE(menu);
    // A single entry still makes a menu, unlike the empty list above.
    EXPECT_EQ(menuEntries(*menu, menu->customItems()), "only [1]");
    pane.reset();
    menu->customItems().front()->trigger();
    EXPECT_TRUE(list->loads.empty());
}

TEST(VolumesActionTest, TheRootThenTheDisplayedMountsInTableOrder) {
    test::WidgetApplication app;
    test::installLocalFileSystem();
    // The last field says whether a mount is displayed. The root comes first even though it is
    // marked false here, and the second "/" row, marked true, does not add it again.
    const auto volumes = VolumesAction::volumesOf({
        {"/", "Filesystem root", false},
        {"/proc", "proc", false},
        {"/media/me/USB", "USB Stick", true},
        {"/boot/efi", "EFI", false},
        {"/mnt/data", "", true},
        {"/", "root again", true},
    });
    // The root loses its table name, and the empty name of "/mnt/data" becomes no name, which
    // leaves the menu to derive one. "/proc" and "/boot/efi" are left out as not displayed.
    EXPECT_EQ(volumes,
              (std::vector<NamedPath>{
                  {std::nullopt, "/"}, {"USB Stick", "/media/me/USB"}, {std::nullopt, "/mnt/data"}}));

    const auto pane = std::make_shared<test::RecordingPane>();
    const auto menu = VolumesAction::makeMenu(volumes, ActionContext(nullptr, pane, nullptr, {}).toWeak());
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), "Volumes");
    // Without a name the last path component is shown, "data" for "/mnt/data"; the root has none
    // and appears as "/".
    EXPECT_EQ(menuEntries(*menu, menu->customItems()), "/ [1] USB Stick [2] data [3]");
    menu->customItems().front()->trigger();
    EXPECT_EQ(pane->list->loads, (std::vector<std::string>{"/"}));
    // As with the other two menus, an empty list gives no menu at all, so callers must check the
    // result before using it.
    EXPECT_FALSE(VolumesAction::makeMenu({}, ActionContext(nullptr, pane, nullptr, {}).toWeak()));
}

} // namespace
} // namespace tovra
