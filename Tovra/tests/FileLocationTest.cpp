/*
 * Checks how a place inside nested archives is written as text, and how such text leads back to a
 * file on the right file system. In-memory file systems linked by parent files form a disk, an
 * archive on it and an archive within that one, with a flattened view over the outer archive. The
 * first test goes from files to text and back, the second reads texts as a path prompt gets them,
 * and the last drives a copy action through its prompt to the refusal.
 */
#include "Tovra/FileSystems/FileLocation.h"

#include "Tovra/Actions/Files/CopyActions.h"
#include "Tovra/FileSystems/FlattenFileSystem.h"
#include "Tovra/Popups/PathInputBox.h"
#include "Tovra/tests/FileActionFixtures.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

// /home/u/outer.tar holds in/a.zip; a.zip holds docs/n.txt; a flattened view shows outer.tar's root.
struct Archives {
    std::shared_ptr<test::TestFileSystem> disk = test::TestFileSystem::make();
    std::shared_ptr<test::TestFileSystem> outer = test::TestFileSystem::make();
    std::shared_ptr<test::TestFileSystem> inner = test::TestFileSystem::make();
    std::shared_ptr<FlattenFileSystem> flat;

    // Built from the disk inwards: an archive's file is added to the enclosing file system before
    // the archive's own file system takes it as parent. Following the parents from inner gives
    // /in/a.zip and then /home/u/outer.tar, which is where
    // /home/u/outer.tar!//in/a.zip!//docs/n.txt comes from.
    Archives() {
        disk->addFile("/home/u/outer.tar");
        outer->setParent(disk->file("/home/u/outer.tar"));
        outer->addFile("/in/a.zip");
        inner->setParent(outer->file("/in/a.zip"));
        inner->addFile("/docs/n.txt");
        flat = std::make_shared<FlattenFileSystem>(outer->root(), std::vector{outer->file("/in/a.zip")});
    }
};

TEST(FileLocationTest, NamesLocationsAsTheTabAndTitleDoAndReadsThemBack) {
    Archives a;
    struct Case {
        const char* what;
        File file;
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"a file of the disk", a.disk->file("/home/u/outer.tar"), "outer.tar", "/home/u/outer.tar"},
        {"the disk's root", a.disk->root(), "/", "/"},
        {"an archive's root", a.outer->root(), "outer.tar", "/home/u/outer.tar!//"},
        {"a member", a.outer->file("/in/a.zip"), "a.zip", "/home/u/outer.tar!//in/a.zip"},
        {"a nested member", a.inner->file("/docs/n.txt"), "n.txt",
         "/home/u/outer.tar!//in/a.zip!//docs/n.txt"},
        {"a flattened archive", a.flat->root(), "outer.tar", "/home/u/outer.tar!//"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(locationName(c.file), c.name);
        EXPECT_EQ(locationPath(c.file), c.path);
        // The text names the file again, on its own file system, from any folder of that file system.
        const File folder = c.file.fileSystem()->root();
        // The base folder decides between file systems that share a text: the outer archive's root
        // and the flattened view's root are both written /home/u/outer.tar!//, yet each has to
        // come back on its own file system.
        const File back = resolveLocationText(folder, c.path);
        EXPECT_EQ(back.fileSystem(), c.file.fileSystem());
        EXPECT_EQ(back.path(), c.file.path());
    }

    // Other texts keep their meaning inside the archive: paths of the archive, relative names.
    const File docs = a.inner->file("/docs");
    // The first text names b.zip where the folder lies in a.zip, the second has one slash after
    // its last "!" instead of two, and the third is well formed but is asked from a folder of the
    // disk.
    EXPECT_FALSE(fileAtLocationText(docs, "/home/u/outer.tar!//in/b.zip!//docs"));
    EXPECT_FALSE(fileAtLocationText(docs, "/home/u/outer.tar!//in/a.zip!/docs"));
    EXPECT_FALSE(fileAtLocationText(a.disk->file("/home"), "/home/u/outer.tar!//in"));
    EXPECT_EQ(resolveLocationText(docs, "/x").path().rawValue(), "/x");
    EXPECT_EQ(resolveLocationText(docs, "n.txt").path().rawValue(), "/docs/n.txt");
}

// A full path typed with an archive in the other pane names a file of the disk, unless it is written as a
// place inside an archive; a relative name stays inside.
TEST(PathPromptTest, ReadsUrlsInAnyCaseAndTheArchivesOwnLocationText) {
    Archives a;
    const File folder = a.outer->file("/in");
    const File nested = a.inner->file("/docs");
    const File local = localFileSystem()->get(Path::get("/srv"));
    struct Case {
        const char* text;
        File base;
        const char* path;
        // Compared along with the path, since the path alone can't tell two readings apart: from
        // the outer archive, "/in" and "/home/u/outer.tar!//in" both give /in, the first on the
        // disk and the second in the archive.
        std::shared_ptr<FileSystem> on;
    };
    const Case cases[] = {
        {"file:///srv/a", local, "/srv/a", local.fileSystem()},
        {"FILE:///srv/a", local, "/srv/a", local.fileSystem()},
        {"File:///srv/a%20b", local, "/srv/a b", local.fileSystem()},
        {"JAR:///srv/x!/", local, "/srv/x", local.fileSystem()},
        {"/home/u/outer.tar!//in", folder, "/in", a.outer},
        {"/home/u/outer.tar!//", folder, "/", a.outer},
        {"/home/u/outer.tar!//in/a.zip!//docs", nested, "/docs", a.inner},
        {"sub", folder, "/in/sub", a.outer},
        {"/in", folder, "/in", a.disk},
        {"/srv/target", folder, "/srv/target", a.disk},
        {"/srv/target", nested, "/srv/target", a.disk},
        {"file:///srv/target", nested, "/srv/target", a.disk},
        {"/srv/target", a.flat->root(), "/srv/target", a.disk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto file = resolvePathInputText(c.text, c.base, c.base);
        // An empty result ends the test here, because the checks below dereference it.
        ASSERT_TRUE(file);
        EXPECT_EQ(file->path().rawValue(), c.path);
        EXPECT_EQ(file->fileSystem(), c.on);
    }
}

// F5 towards a flattened archive: the prompt and its refusal name the archive, never "/".
TEST(PathPromptTest, CopyIntoAFlattenedArchiveNamesTheArchive) {
    test::FileActionFixture f;
    Archives a;
    a.disk->addFile("/home/u/x/a.txt");
    f.left->list->show(a.disk->file("/home/u/x"), {"a.txt"});
    // The target is the root of the flattened view, so a prompt built from the bare path would
    // lose which archive is meant.
    f.right->list->show(a.flat->root(), {"in/a.zip"});
    CopyToAction action(f.environment());
    action.apply(f.context());
    const auto prompt = test::openPrompt();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->defaultValue().toStdString(), "/home/u/outer.tar!//");
    // Calls the handler with the unedited default, as if the prompt were confirmed at once. The
    // text has to be read back as the archive for the refusal to name it.
    prompt->okHandler(*prompt, prompt->defaultValue());
    ASSERT_EQ(f.alerts.size(), 1u);
    // Only the start is compared, which leaves the wording of the reason after the bar free.
    EXPECT_TRUE(f.alerts.front().starts_with("Can't copy into \"outer.tar\" | ")) << f.alerts.front();
    // A refusal must come before anything is queued: one alert and no submitted operation.
    EXPECT_TRUE(f.queue->submitted.empty());
    prompt->close();
}

} // namespace
} // namespace tovra
