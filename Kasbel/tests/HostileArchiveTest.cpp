/*
 * Builds archives with awkward contents in a temporary folder, opens them through
 * ArchiveFileSystem and copies them out with a CopyTask, then compares the disk with what was
 * expected. Each test runs once per archive format. A table of small cases drives the first test:
 * the lookups are checked first, then the folder around the target is recorded, the copy runs, and
 * the record is compared. The other two tests cover an archive cut in half and one with 100,000
 * entries. Alerts raised during a copy are answered from a script that the fixture installs and
 * removes.
 */
#include "Kasbel/ArchiveFileSystem.h"
#include "Kasbel/tests/ArchiveFixture.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/Operations/CopyTask.h"
#include "Tovra/tests/LocalFileSystemForTests.h"
#include "Tovra/tests/ScriptedAnswers.h"
#include "Tovra/tests/TaskRunner.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/Util/Threads.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace kasbel {
namespace {

namespace fs = std::filesystem;
using test::FixtureEntry;
using test::FixtureFormat;
using tovra::Path;

// Every item below root except those below skip: its kind, permissions and content or link text.
std::map<std::string, std::string> snapshot(const fs::path& root, const fs::path& skip) {
    std::map<std::string, std::string> items;
    // The default iterator lists a link to a folder but does not enter it, so a link cycle cannot
    // trap the walk. Timestamps are not recorded, so a change to them alone goes unnoticed.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const auto& path = it->path();
        // The comparison is by path text, so skip has to be spelled with root as its prefix.
        // Without the call below, the contents of the skipped folder would still be visited.
        if (path == skip) {
            it.disable_recursion_pending();
            continue;
        }
        // symlink_status describes the link itself, so a dangling link is recorded rather than
        // reported as missing.
        const auto status = fs::symlink_status(path);
        std::string description = std::to_string(static_cast<int>(status.type())) + " " +
                                  std::to_string(static_cast<int>(status.permissions()));
        if (status.type() == fs::file_type::symlink)
            description += " -> " + fs::read_symlink(path).string();
        else if (status.type() == fs::file_type::regular)
            description += " " + tovra::test::readFile(path.string());
        items[path.lexically_relative(root).string()] = description;
    }
    return items;
}

// The links below target whose text leads out of it, read without following any link.
std::vector<std::string> linksLeadingOut(const fs::path& target) {
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(target)) {
        if (!entry.is_symlink())
            continue;
        const auto text = fs::read_symlink(entry.path());
        // Resolved on the text alone: for target/a/l with "../etc/passwd" this gives
        // target/etc/passwd, which is inside. An absolute text replaces the parent path entirely.
        const auto lands = (entry.path().parent_path() / text).lexically_normal();
        // The slash after the target keeps a sibling apart: target-case10 starts with target-case1
        // but is not below it.
        if (text.is_absolute() || !lands.string().starts_with(target.string() + "/"))
            out.push_back(entry.path().string() + " -> " + text.string());
    }
    return out;
}

// One archive and what is expected of it. The entries are written in the order given, which
// matters where a file follows a link or a root entry follows its files.
struct HostileCase {
    const char* what;
    std::vector<FixtureEntry> entries;
    // Paths the archive lists, and paths it must not list.
    std::vector<std::string> listed;
    std::vector<std::string> absent;
    // Extracted items below the target with their link text ("" for other items).
    std::map<std::string, std::string> extracted;
    bool copySucceeds = true;
};

class HostileArchiveTest : public testing::TestWithParam<FixtureFormat> {
protected:
    HostileArchiveTest() { tovra::test::installLocalFileSystem(); }
    ~HostileArchiveTest() override { tovra::test::ScriptedAnswers::uninstall(); }

    // Copies the archive's root, or the folder from, into target; true when the copy ran to its end
    // without an error.
    bool extract(const std::shared_ptr<ArchiveFileSystem>& archive, const std::string& target,
                 const Path& from = Path::root()) {
        // The copy goes through the same task for the whole archive and for one folder of it; only
        // the source item differs.
        auto [task, state] = tovra::CopyTask::make({{archive->get(from), local->get(Path::get(target))}},
                                                   tovra::CopyMode::copy);
        tovra::test::TaskRunner runner;
        // Both conditions are needed: a run may give a result and still have counted errors on the
        // way.
        const bool ended = runner.run(task, state).has_value();
        return ended && runner.errors == 0;
    }

    void check(const HostileCase& c, const std::string& name) {
        SCOPED_TRACE(c.what);
        const auto archivePath = tmp / (name + "." + test::extensionOf(GetParam()));
        test::writeArchive(archivePath, c.entries, GetParam());
        const auto archive = ArchiveFileSystem::make(std::nullopt, archivePath);
        // Existence is asked of the archive's own listing, before anything is extracted.
        for (const auto& path : c.listed)
            EXPECT_TRUE(archive->exists(Path::get(path), nullptr)) << path;
        for (const auto& path : c.absent)
            EXPECT_FALSE(archive->exists(Path::get(path), nullptr)) << path;

        const auto target = tmp / ("target-" + name);
        // Taken after the archive is written and opened, so the archive file is in both snapshots.
        // Targets of earlier cases are included too, so a write into one of them shows up as a
        // difference.
        const auto before = snapshot(tmp.path(), target);
        // Assigned afresh because one fixture object serves all cases of the table, and answers
        // left from the previous case must not carry over.
        answers->alerts = {tovra::test::ScriptedAnswers::abort()};
        EXPECT_EQ(extract(archive, target), c.copySucceeds);
        EXPECT_EQ(snapshot(tmp.path(), target), before);
        // A missing target is accepted only for a case that expects no extracted items.
        if (fs::exists(target)) {
            EXPECT_EQ(linksLeadingOut(target), std::vector<std::string>{});
            for (const auto& [path, link] : c.extracted) {
                const auto item = fs::path(target) / path;
                // An empty text asks only that something is there. Reading the item's own status
                // keeps the check from following a link.
                if (link.empty())
                    EXPECT_TRUE(fs::exists(fs::symlink_status(item))) << path;
                else
                    EXPECT_EQ(fs::is_symlink(item) ? fs::read_symlink(item).string() : "", link) << path;
            }
        } else {
            EXPECT_TRUE(c.extracted.empty());
        }
    }

    // Members are built in this order and destroyed in reverse: the scope outlives the rest, and
    // tmp must come before local, whose cache path is below it.
    tovra::Internal::FileAccessScope access;
    tovra::test::TempFolder tmp;
    std::shared_ptr<tovra::LocalFileSystemImpl> local = std::make_shared<tovra::LocalFileSystemImpl>(
        Path::get(tmp / "caches"), tovra::LocalFileSystemImpl::Options{});
    std::shared_ptr<tovra::test::ScriptedAnswers> answers = tovra::test::ScriptedAnswers::install();
};

TEST_P(HostileArchiveTest, NoEntryEscapesTheFolderItIsExtractedTo) {
    // Created before the first case, so it is part of every snapshot taken by check.
    fs::create_directories(tmp / "sentinel");
    tmp.write("sentinel/keep", "untouched");
    // A zip entry's name holds at most 65,535 bytes (libarchive's writer fails on more): there the name has
    // just over the component limit.
    const int depth = GetParam() == FixtureFormat::zip ? 1100 : 100000;
    std::string deep;
    // Two bytes a level plus "file": 1,100 levels make 2,204 bytes, which fits a zip name, while
    // 100,000 levels make 200,004, which would not.
    for (int i = 0; i < depth; ++i)
        deep += "d/";
    deep += "file";
    // The position in the table names the files of a case: the first uses target-case0 and the
    // set-id case, the seventh, target-case6, which is read by name below. Inserting a case before
    // it means changing that name. Link texts are expected to be read against the archive's root:
    // "/etc/passwd" in folder a becomes "../etc/passwd", and "../../../home" at the top stops at
    // the root and becomes "home".
    const std::vector<HostileCase> cases = {
        {"climbing and absolute names",
         {FixtureEntry::file("../../x", "x"), FixtureEntry::file("a/../../y", "y"),
          FixtureEntry::file("/etc/z", "z")},
         {"/x", "/y", "/etc/z"},
         {},
         {{"x", ""}, {"y", ""}, {"etc/z", ""}}},
        {"a root entry after its files",
         {FixtureEntry::file("one", "1"), FixtureEntry::file("sub/two", "2"), FixtureEntry::folder("./")},
         {"/one", "/sub/two"},
         {},
         {{"one", ""}, {"sub/two", ""}}},
        {"links pointing out",
         {FixtureEntry::folder("a"), FixtureEntry::link("a/l", "/etc/passwd"),
          FixtureEntry::link("l2", "../../../home")},
         {"/a/l", "/l2"},
         {},
         {{"a/l", "../etc/passwd"}, {"l2", "home"}}},
        {"a link to the sentinel, then a file through it",
         {FixtureEntry::link("l", tmp / "sentinel"), FixtureEntry::file("l/owned", "owned")},
         {"/l"},
         {"/l/owned"},
         {{"l", fs::relative(tmp / "sentinel", "/").string()}}},
        {"a link cycle",
         {FixtureEntry::link("a", "b"), FixtureEntry::link("b", "a")},
         {"/a", "/b"},
         {},
         {{"a", "b"}, {"b", "a"}}},
        {"a name of too many components",
         {FixtureEntry::file(deep, "deep"), FixtureEntry::file("ok", "ok")},
         {"/ok"},
         {"/d"},
         {{"ok", ""}}},
        {"a set-id file", {FixtureEntry::file("tool", "#!/bin/sh\n", 06755)}, {"/tool"}, {}, {{"tool", ""}}},
    };
    int number = 0;
    for (const auto& c : cases)
        check(c, "case" + std::to_string(number++));
    EXPECT_EQ(tovra::test::readFile(tmp / "sentinel/keep"), "untouched");
    EXPECT_FALSE(fs::exists(tmp / "sentinel/owned"));
    struct stat status {};
    ASSERT_EQ(lstat((tmp / "target-case6/tool").c_str(), &status), 0);
    // The mask keeps the set-id bits in the comparison: 06755 in the archive has to arrive as
    // 0755.
    EXPECT_EQ(status.st_mode & 07777, 0755u);
}

TEST_P(HostileArchiveTest, AMemberCutMidDataIsListedAndItsCopyFailsWithoutAShortFile) {
    const auto archivePath = tmp / (std::string("cut.") + test::extensionOf(GetParam()));
    std::string big(300000, '\0');
    // The index is a size_t because the product passes the int range: 299,999 * 7,919 is
    // 2,375,692,081. The pattern repeats every 251 bytes.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 7919) % 251);
    test::writeArchive(archivePath, {FixtureEntry::file("small", "small"), FixtureEntry::file("big", big)},
                       GetParam());
    // The small file is written first, so it lies before the cut. In a plain tar, half of a file
    // of over 300,000 bytes falls inside the data of big.
    fs::resize_file(archivePath, fs::file_size(archivePath) / 2);
    std::shared_ptr<ArchiveFileSystem> archive;
    // Only a TovraError counts as a format that cannot be opened; any other exception fails the
    // test.
    try {
        archive = ArchiveFileSystem::make(std::nullopt, archivePath);
    } catch (const tovra::TovraError&) {
        GTEST_SKIP() << "this format cannot be opened at all once cut";
    }
    EXPECT_TRUE(archive->exists(Path::get("/small"), nullptr));
    // A zip's streamed entries may end before the cut one; tar lists every header before the cut.
    if (GetParam() != FixtureFormat::zip)
        ASSERT_TRUE(archive->exists(Path::get("/big"), nullptr));
    else if (!archive->exists(Path::get("/big"), nullptr))
        return;
    answers->alerts = {tovra::test::ScriptedAnswers::abort()};
    const auto target = tmp / "target";
    EXPECT_FALSE(extract(archive, target));
    // Passes when big is absent or has its full length. The existence test comes first because
    // file_size throws for a missing file.
    EXPECT_FALSE(fs::exists(fs::path(target) / "big") &&
                 fs::file_size(fs::path(target) / "big") != big.size());
}

TEST_P(HostileArchiveTest, AHundredThousandEntriesAreListedAndTheLastOnesExtracted) {
    std::vector<FixtureEntry> entries;
    // Entry 12,345 becomes f/12/12345 with the content "12345", so folder 99 holds 99,000 to
    // 99,999 and each file's name tells its content. No folder entries are written.
    for (int i = 0; i < 100000; ++i)
        entries.push_back(
            FixtureEntry::file("f/" + std::to_string(i / 1000) + "/" + std::to_string(i), std::to_string(i)));
    const auto archivePath = tmp / (std::string("many.") + test::extensionOf(GetParam()));
    test::writeArchive(archivePath, entries, GetParam());
    const auto archive = ArchiveFileSystem::make(std::nullopt, archivePath);
    std::size_t files = 0;
    auto walk = archive->walk(Path::root(), nullptr);
    // Only entries of kind file are counted, so folders met on the walk do not change the total.
    while (const auto entry = walk->next())
        files += entry->kind() == tovra::RecursiveFileIteratorEntry::Kind::file;
    EXPECT_EQ(files, 100000u);
    if (GetParam() != FixtureFormat::tar)
        return; // one extraction of this size is enough
    // The last folder's thousand files sit behind 99,000 others: the reader has to pass them all, and
    // every file must arrive with its own bytes.
    ASSERT_TRUE(extract(archive, tmp / "target", Path::get("/f/99")));
    std::size_t extracted = 0;
    for (const auto& entry : fs::recursive_directory_iterator(tmp / "target")) {
        const auto name = entry.path().filename().string();
        // Each matching file adds one. The order matters: folders are passed over before anything
        // is read, and stoi, which throws on text that is no number, sees only names that equal
        // their file's content.
        extracted += entry.is_regular_file() && tovra::test::readFile(entry.path().string()) == name &&
                     std::stoi(name) >= 99000;
    }
    EXPECT_EQ(extracted, 1000u);
}

INSTANTIATE_TEST_SUITE_P(Formats, HostileArchiveTest,
                         testing::Values(FixtureFormat::tar, FixtureFormat::tarGz, FixtureFormat::zip),
                         [](const auto& info) {
                             // GoogleTest needs unique suffixes of letters, digits and
                             // underscores. Every value other than the two tar formats is named
                             // "zip", so a further format needs its own branch here.
                             return std::string(info.param == FixtureFormat::tar     ? "tar"
                                                : info.param == FixtureFormat::tarGz ? "tarGz"
                                                                                     : "zip");
                         });

} // namespace
} // namespace kasbel
