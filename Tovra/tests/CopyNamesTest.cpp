/*
 * Table-driven checks of how a file name is split into base and extension, and of how a free name
 * for a copy or a renamed file is built from those parts. The split is tested on plain strings;
 * the search for a free name runs against an in-memory file system whose contents decide which
 * candidates are taken. Each search case lists the existing files, asks for a path and compares
 * the result with the first free candidate, or with nothing once the numbers run out.
 */
#include "Tovra/Operations/CopyNames.h"

#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Util/Threads.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

using test::TestFileSystem;

TEST(CopyNames, SplitNameAndExtension) {
    struct Case {
        std::string name, base, extension;
    };
    // A run of ".tar" before the last extension belongs to the extension, in either letter case,
    // so "x.tar.tar.gz" gives "x" and ".tar.tar.gz", while "a.b.c" gives up just ".c". "tar.gz"
    // gains a leading dot in its extension, so its two parts joined give ".tar.gz", not the name.
    const Case cases[] = {
        {"report.pdf", "report", ".pdf"},
        {"backup.tar.gz", "backup", ".tar.gz"},
        {"BACKUP.TAR.GZ", "BACKUP", ".TAR.GZ"},
        {"a.b.c", "a.b", ".c"},
        {"archive.tar", "archive", ".tar"},
        {"tar.gz", "", ".tar.gz"},
        {"x.tar.tar.gz", "x", ".tar.tar.gz"},
        {"Makefile", "Makefile", ""},
        {"Photos.2024", "Photos", ".2024"},
        // Empty parts: base and extension still give the name back.
        {".profile", ".profile", ""},
        {".config.json", ".config", ".json"},
        {"name.", "name.", ""},
        {"a..b", "a..b", ""},
        {"...", "...", ""},
        {"\xff\xfe.t\xc3\xa9xt", "\xff\xfe", ".t\xc3\xa9xt"},
    };
    for (const auto& c : cases) {
        const auto [base, extension] = splitNameAndExtension(c.name);
        EXPECT_EQ(base, c.base) << c.name;
        EXPECT_EQ(extension, c.extension) << c.name;
        if (c.name != "tar.gz") { // the one name whose base is empty
            EXPECT_EQ(base + extension, c.name);
        }
    }
}

class InventCopyNameTest : public testing::Test {
protected:
    std::shared_ptr<TestFileSystem> fs = TestFileSystem::make();
    Internal::FileAccessScope access;

    // Returns the found path as raw text so that cases can compare plain strings; nullopt means
    // that no candidate was free.
    std::optional<std::string> invent(std::string_view path, bool isCopy, bool split) {
        const auto found = inventCopyName(fs->file(path), isCopy, split);
        if (!found)
            return std::nullopt;
        return found->path().rawValue();
    }
};

TEST_F(InventCopyNameTest, FirstFreeCandidateInOrder) {
    struct Case {
        std::vector<std::string> existing;
        std::string wanted;
        bool isCopy, split;
        std::string expected;
    };
    // The wanted path itself comes first. After it a copy tries " (Copy)", then " (Copy 2)", while
    // a non-copy goes straight to " 2". With split false the suffix follows the whole name:
    // "Photos.2024 (Copy)", not "Photos (Copy).2024".
    const Case cases[] = {
        {{}, "/d/report.pdf", true, true, "/d/report.pdf"},
        {{"report.pdf"}, "/d/report.pdf", true, true, "/d/report (Copy).pdf"},
        {{"report.pdf", "report (Copy).pdf"}, "/d/report.pdf", true, true, "/d/report (Copy 2).pdf"},
        {{"report.pdf", "report (Copy).pdf", "report (Copy 2).pdf"},
         "/d/report.pdf",
         true,
         true,
         "/d/report (Copy 3).pdf"},
        {{"report.pdf"}, "/d/report.pdf", false, true, "/d/report 2.pdf"},
        {{"report.pdf", "report 2.pdf"}, "/d/report.pdf", false, true, "/d/report 3.pdf"},
        {{"backup.tar.gz"}, "/d/backup.tar.gz", true, true, "/d/backup (Copy).tar.gz"},
        {{"tar.gz"}, "/d/tar.gz", true, true, "/d/ (Copy).tar.gz"},
        {{"Makefile", "Makefile (Copy)"}, "/d/Makefile", true, true, "/d/Makefile (Copy 2)"},
        {{"Photos.2024"}, "/d/Photos.2024", true, false, "/d/Photos.2024 (Copy)"},
        {{"~"}, "/d/~", true, true, "/d/~ (Copy)"},
    };
    for (const auto& c : cases) {
        // Files left from the case before would take candidates that this one expects to be free.
        fs->reset();
        fs->addFolder("/d");
        for (const auto& name : c.existing)
            fs->addFile("/d/" + name);
        EXPECT_EQ(invent(c.wanted, c.isCopy, c.split), c.expected) << c.wanted;
    }
}

TEST_F(InventCopyNameTest, NoneWhenEveryCandidateIsTaken) {
    fs->addFile("/d/name.txt");
    fs->addFile("/d/name (Copy).txt");
    // Numbering starts at 2 because the plain "(Copy)" stands for the first. 999 is the last
    // number tried: a search going on to 1000 would find a free name and fail the test.
    for (int i = 2; i <= 999; ++i)
        fs->addFile("/d/name (Copy " + std::to_string(i) + ").txt");
    EXPECT_EQ(invent("/d/name.txt", true, true), std::nullopt);
    // The taken "(Copy n)" names don't block the plain numbers, so with 2 in use the answer is 3.
    fs->addFile("/d/name 2.txt");
    EXPECT_EQ(invent("/d/name.txt", false, true), "/d/name 3.txt");
    for (int i = 3; i <= 999; ++i)
        fs->addFile("/d/name " + std::to_string(i) + ".txt");
    EXPECT_EQ(invent("/d/name.txt", false, true), std::nullopt);
    // The root has no folder to put a copy in.
    EXPECT_EQ(invent("/", true, true), std::nullopt);
}

} // namespace
} // namespace tovra
