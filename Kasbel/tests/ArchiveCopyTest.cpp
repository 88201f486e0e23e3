#include "Kasbel/ArchiveFileSystem.h"
#include "Kasbel/tests/ArchiveFixture.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/Operations/CopyTask.h"
#include "Tovra/TaskErrors/ConflictResolutions.h"
#include "Tovra/tests/LocalFileSystemForTests.h"
#include "Tovra/tests/ScriptedAnswers.h"
#include "Tovra/tests/TaskRunner.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/FileModel/FileSystem.h"

#include <archive.h>
#include <archive_entry.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace kasbel {
namespace {

namespace fs = std::filesystem;
using test::FixtureEntry;
using test::FixtureFormat;
using tovra::Path;

FixtureEntry folder(std::string name, mode_t permissions) {
    auto entry = FixtureEntry::folder(std::move(name));
    entry.permissions = permissions;
    return entry;
}

// The permission bits of the item at path, not following a link.
mode_t permissionsOf(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return 0;
    return status.st_mode & 07777;
}

// Sets the umask for its lifetime.
struct Umask {
    mode_t previous;
    explicit Umask(mode_t mask) : previous(::umask(mask)) {}
    ~Umask() { ::umask(previous); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;
};

class ArchiveCopyTest : public testing::Test {
protected:
    ArchiveCopyTest() { tovra::test::installLocalFileSystem(); }
    ~ArchiveCopyTest() override { tovra::test::ScriptedAnswers::uninstall(); }

    std::shared_ptr<ArchiveFileSystem> make(const std::string& name, const std::vector<FixtureEntry>& entries,
                                            FixtureFormat format = FixtureFormat::tar) {
        const auto path = tmp / name;
        test::writeArchive(path, entries, format);
        return ArchiveFileSystem::make(local->get(Path::get(path)), path);
    }

    // Copies each source path of the archive to the same name below target, in one task, as F5 of the
    // rows does; the root "/" is extracted into target itself. True when it ended without an error.
    bool copy(const std::shared_ptr<ArchiveFileSystem>& archive, const std::vector<std::string>& sources,
              const fs::path& target) {
        std::vector<tovra::CopyEntry> entries;
        for (const auto& source : sources) {
            const auto path = Path::get(source);
            const auto to = path.isRoot() ? target : target / path.name();
            entries.push_back({archive->get(path), local->get(Path::get(to.string()))});
        }
        if (!fs::exists(target) && sources != std::vector<std::string>{"/"})
            fs::create_directories(target);
        auto [task, state] = tovra::CopyTask::make(std::move(entries), tovra::CopyMode::copy);
        tovra::test::TaskRunner runner;
        const bool ended = runner.run(task, state).has_value();
        return ended && runner.errors == 0;
    }

    tovra::test::TempFolder tmp;
    std::shared_ptr<tovra::LocalFileSystemImpl> local = std::make_shared<tovra::LocalFileSystemImpl>(
        Path::get(tmp / "caches"), tovra::LocalFileSystemImpl::Options{});
    std::shared_ptr<tovra::test::ScriptedAnswers> answers = tovra::test::ScriptedAnswers::install();
};

// An archive's bits were never enforced: what comes out is made as tar makes it for an ordinary user,
// under the umask, a folder's sticky bit kept, set-id bits dropped; the extraction folder itself is the
// archive's root, 0777 less the umask.
TEST_F(ArchiveCopyTest, ModesComeOutLessTheUmaskWithTheStickyBitAndWithoutSetId) {
    const std::vector<FixtureEntry> entries = {
        folder("open", 0777),
        folder("setgid", 02777),
        folder("sticky", 01777),
        folder("private", 0700),
        FixtureEntry::file("open/rw", "rw", 0666),
        FixtureEntry::file("tool", "x", 04755),
        FixtureEntry::file("script", "x", 0775),
    };
    struct Case {
        mode_t umask;
        std::map<std::string, mode_t> expected;
    };
    const Case cases[] = {
        {022,
         {{"", 0755},
          {"open", 0755},
          {"setgid", 0755},
          {"sticky", 01755},
          {"private", 0700},
          {"open/rw", 0644},
          {"tool", 0755},
          {"script", 0755}}},
        {077,
         {{"", 0700},
          {"open", 0700},
          {"setgid", 0700},
          {"sticky", 01700},
          {"private", 0700},
          {"open/rw", 0600},
          {"tool", 0700},
          {"script", 0700}}},
        {002,
         {{"", 0775},
          {"open", 0775},
          {"setgid", 0775},
          {"sticky", 01775},
          {"private", 0700},
          {"open/rw", 0664},
          {"tool", 0755},
          {"script", 0775}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << c.umask);
        const auto name = std::to_string(c.umask);
        const auto archive = make("modes" + name + ".tar.gz", entries, FixtureFormat::tarGz);
        const Umask mask(c.umask);
        // The whole archive, as Alt+F9 extracts it, and then the rows one by one, as F5 copies them.
        const fs::path extracted = tmp / ("extracted" + name);
        ASSERT_TRUE(copy(archive, {"/"}, extracted));
        const fs::path rows = tmp / ("rows" + name);
        ASSERT_TRUE(copy(archive, {"/open", "/setgid", "/sticky", "/private", "/tool", "/script"}, rows));
        for (const auto& [path, mode] : c.expected) {
            EXPECT_EQ(permissionsOf(extracted / path), mode) << std::oct << "extracted " << path;
            if (!path.empty()) {
                EXPECT_EQ(permissionsOf(rows / path), mode) << std::oct << "row " << path;
            }
        }
    }
}

TEST_F(ArchiveCopyTest, AnExplicitRootEntryDoesNotOpenTheExtractionFolderToEveryone) {
    const Umask mask(022);
    for (const mode_t root : {0755, 0777}) {
        SCOPED_TRACE(root);
        const auto name = std::to_string(root);
        const auto archive =
            make("root" + name + ".tar", {folder("./", root), FixtureEntry::file("./a", "a")});
        const fs::path target = tmp / ("root" + name);
        ASSERT_TRUE(copy(archive, {"/"}, target));
        EXPECT_EQ(permissionsOf(target), 0755u);
    }
}

// Links stay links with their in-archive text whether the whole archive or single rows are copied, and
// none is followed: a link to a folder does not become a copy of the folder, a dangling one is not lost.
TEST_F(ArchiveCopyTest, LinkMembersAreCopiedAsLinksNeverFollowed) {
    for (const auto format : {FixtureFormat::tar, FixtureFormat::zip}) {
        SCOPED_TRACE(test::extensionOf(format));
        const auto archive =
            make(std::string("links.") + test::extensionOf(format),
                 {FixtureEntry::file("a.txt", "a"), FixtureEntry::link("rel", "a.txt"),
                  FixtureEntry::folder("sub"), FixtureEntry::file("sub/b", "b"),
                  FixtureEntry::link("dirlink", "sub"), FixtureEntry::link("dangling", "nothere"),
                  FixtureEntry::link("out", "../../outside")},
                 format);
        const std::map<std::string, std::string> links = {
            {"rel", "a.txt"}, {"dirlink", "sub"}, {"dangling", "nothere"}, {"out", "outside"}};
        const fs::path whole = tmp / (std::string("whole-") + test::extensionOf(format));
        const fs::path rows = tmp / (std::string("rows-") + test::extensionOf(format));
        ASSERT_TRUE(copy(archive, {"/"}, whole));
        ASSERT_TRUE(copy(archive, {"/rel", "/dirlink", "/dangling", "/out"}, rows));
        for (const auto& target : {whole, rows}) {
            for (const auto& [name, text] : links) {
                const auto item = target / name;
                ASSERT_TRUE(fs::is_symlink(item)) << item;
                EXPECT_EQ(fs::read_symlink(item).string(), text) << item;
            }
        }
        // Only the rows asked for.
        EXPECT_EQ(std::distance(fs::directory_iterator(rows), fs::directory_iterator()), 4);
        EXPECT_EQ(tovra::test::readFile((whole / "sub/b").string()), "b");
    }
}

// The files below target with their contents, by path relative to it.
std::map<std::string, std::string> filesBelow(const fs::path& target) {
    std::map<std::string, std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(target))
        if (item.is_regular_file())
            files[fs::relative(item.path(), target).string()] = tovra::test::readFile(item.path().string());
    return files;
}

// Extraction follows the archive's order, not the names': every member arrives whole wherever it stands,
// a name stored twice ends with its last entry, and a folder whose entry follows its members keeps them
// and gets its own bits.
TEST_F(ArchiveCopyTest, EveryMemberArrivesWhateverItsPlaceInTheArchive) {
    const Umask mask(022);
    struct Case {
        const char* name;
        std::vector<FixtureEntry> entries;
        std::map<std::string, std::string> expected;
    };
    const Case cases[] = {
        {"interleaved",
         {FixtureEntry::file("a/1", "a1"), FixtureEntry::file("b/1", "b1"), FixtureEntry::file("a/2", "a2"),
          FixtureEntry::file("b/2", "b2")},
         {{"a/1", "a1"}, {"a/2", "a2"}, {"b/1", "b1"}, {"b/2", "b2"}}},
        {"twice",
         {FixtureEntry::file("d/x", "old"), FixtureEntry::file("e/y", "y"), FixtureEntry::file("d/x", "new"),
          FixtureEntry::file("top", "first"), FixtureEntry::file("top", "last")},
         {{"d/x", "new"}, {"e/y", "y"}, {"top", "last"}}},
        {"folder-last",
         {FixtureEntry::file("p/q", "q"), FixtureEntry::file("p/r/s", "s"), folder("p/r", 0700),
          folder("p", 0750)},
         {{"p/q", "q"}, {"p/r/s", "s"}}},
        {"names-reversed",
         {FixtureEntry::file("z/1", "z"), FixtureEntry::file("d10/f", "10"), FixtureEntry::file("d2/f", "2"),
          FixtureEntry::file("a", "a")},
         {{"z/1", "z"}, {"d10/f", "10"}, {"d2/f", "2"}, {"a", "a"}}},
    };
    for (const auto& c : cases) {
        for (const auto format : {FixtureFormat::tarGz, FixtureFormat::zip}) {
            const std::string name = std::string(c.name) + "." + test::extensionOf(format);
            SCOPED_TRACE(name);
            const auto archive = make(name, c.entries, format);
            const fs::path target = tmp / ("out-" + name);
            ASSERT_TRUE(copy(archive, {"/"}, target));
            // Nothing else either: no half-written file left beside them.
            EXPECT_EQ(filesBelow(target), c.expected);
        }
    }
    EXPECT_EQ(permissionsOf(tmp / "out-folder-last.tar.gz/p"), 0750u);
    EXPECT_EQ(permissionsOf(tmp / "out-folder-last.tar.gz/p/r"), 0700u);
}

// A member over an existing file is asked about: replaced whole with the member's bits, or left as it
// was, with nothing left beside either.
TEST_F(ArchiveCopyTest, MembersOverExistingFilesAreAskedAbout) {
    const Umask mask(022);
    const auto archive =
        make("over.tar.gz", {FixtureEntry::file("x", "new x"), FixtureEntry::file("y", "new y")},
             FixtureFormat::tarGz);
    const fs::path target = tmp / "over";
    fs::create_directories(target);
    for (const auto* name : {"x", "y"}) {
        std::ofstream(target / name) << "old " << name;
        fs::permissions(target / name, fs::perms::owner_read | fs::perms::owner_write);
    }
    answers->files = {{tovra::FileExistsResolution::replace}, {tovra::FileExistsResolution::skip}};
    copy(archive, {"/x", "/y"}, target);
    EXPECT_EQ(answers->asked, (std::vector<std::string>{"file exists: x", "file exists: y"}));
    EXPECT_EQ(filesBelow(target), (std::map<std::string, std::string>{{"x", "new x"}, {"y", "old y"}}));
    EXPECT_EQ(permissionsOf(target / "x"), 0644u);
    EXPECT_EQ(permissionsOf(target / "y"), 0600u);
}

// A damaged archive keeps what was read and says so: the listing and every copy end with an error that
// names the archive and gives libarchive's message, never success.
TEST_F(ArchiveCopyTest, ADamagedArchiveKeepsWhatWasReadAndEndsWithAnError) {
    std::vector<FixtureEntry> entries;
    for (int i = 0; i < 2000; ++i)
        entries.push_back(FixtureEntry::file("d/" + std::to_string(i), std::string(300, 'a' + i % 26)));
    for (const auto format : {FixtureFormat::tar, FixtureFormat::tarGz}) {
        SCOPED_TRACE(test::extensionOf(format));
        const std::string name = std::string("cut.") + test::extensionOf(format);
        const auto path = tmp / name;
        test::writeArchive(path, entries, format);
        fs::resize_file(path, fs::file_size(path) / 2);
        const auto archive = ArchiveFileSystem::make(local->get(Path::get(path)), path);
        ASSERT_TRUE(archive->damage());
        const std::string damage = archive->damage()->description();
        EXPECT_NE(damage.find("\"" + name + "\""), std::string::npos) << damage;
        EXPECT_EQ(damage.find(std::strerror(static_cast<int>(archive->damage()->code()))), std::string::npos)
            << damage;

        // Listing: the entries read, said to be incomplete.
        const auto listing = archive->getChildren(Path::get("/d"), nullptr);
        std::size_t listed = 0;
        while (listing->next())
            ++listed;
        EXPECT_GT(listed, 100u);
        EXPECT_LT(listed, 2000u);
        ASSERT_TRUE(listing->incompleteness());
        EXPECT_EQ(listing->incompleteness()->description(), damage);
        listing->dispose();

        // Extraction: everything read is kept, and the task asks about the archive.
        answers->asked.clear();
        answers->shown.clear();
        // The member the cut went through may fail on its own first.
        answers->alerts = {tovra::test::ScriptedAnswers::skip(), tovra::test::ScriptedAnswers::skip()};
        const fs::path target = tmp / ("target-" + name);
        EXPECT_FALSE(copy(archive, {"/"}, target));
        ASSERT_FALSE(answers->asked.empty());
        EXPECT_LE(answers->asked.size(), 2u);
        EXPECT_EQ(answers->asked.back(), "Can't process \"" + name + "\"");
        EXPECT_NE(answers->shown.back().informativeText.find(damage), std::string::npos)
            << answers->shown.back().informativeText;
        std::size_t kept = 0;
        for (const auto& item : fs::directory_iterator(target / "d"))
            kept += tovra::test::readFile(item.path().string()).size() == 300;
        EXPECT_GE(kept + 1, listed);
        EXPECT_LE(kept, listed);

        // A single row of it too.
        answers->asked.clear();
        answers->alerts = {tovra::test::ScriptedAnswers::abort()};
        const fs::path row = tmp / ("row-" + name);
        EXPECT_FALSE(copy(archive, {"/d/0"}, row));
        EXPECT_EQ(answers->asked, std::vector<std::string>{"Can't process \"0\""});
        EXPECT_EQ(tovra::test::readFile((row / "0").string()), std::string(300, 'a'));
    }
}

// What goes wrong is said in libarchive's words, not as a bare errno.
TEST_F(ArchiveCopyTest, ErrorsCarryLibarchivesMessage) {
    {
        std::ofstream noise(tmp / "noise.tar", std::ios::binary);
        for (int i = 0; i < 4096; ++i)
            noise.put(static_cast<char>((i * 7919 + 13) % 251));
    }
    std::optional<tovra::TovraError> failure;
    try {
        ArchiveFileSystem::make(std::nullopt, tmp / "noise.tar");
    } catch (const tovra::TovraError& error) {
        failure = error;
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description(), "Unrecognized archive format");

    // An encrypted zip member: listed, but its data cannot be read without the passphrase.
    const auto path = tmp / "secret.zip";
    struct archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    if (archive_write_set_options(writer, "zip:encryption=zipcrypt") != ARCHIVE_OK ||
        archive_write_set_passphrase(writer, "secret") != ARCHIVE_OK) {
        archive_write_free(writer);
        GTEST_SKIP() << "this libarchive cannot encrypt";
    }
    ASSERT_EQ(archive_write_open_filename(writer, path.c_str()), ARCHIVE_OK);
    struct archive_entry* entry = archive_entry_new();
    archive_entry_copy_pathname(entry, "hidden.txt");
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, 6);
    archive_write_header(writer, entry);
    archive_write_data(writer, "hidden", 6);
    archive_entry_free(entry);
    archive_write_close(writer);
    archive_write_free(writer);

    const auto archive = ArchiveFileSystem::make(std::nullopt, path);
    ASSERT_TRUE(archive->exists(Path::get("/hidden.txt"), nullptr));
    failure = tovra::attempt([&] {
        auto stream = archive->openInputStream(Path::get("/hidden.txt"), nullptr);
        std::uint8_t buffer[64];
        while (stream->read(buffer) > 0) {
        }
    });
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->description().empty());
    EXPECT_NE(failure->description(), std::strerror(static_cast<int>(failure->code())));
}

} // namespace
} // namespace kasbel
