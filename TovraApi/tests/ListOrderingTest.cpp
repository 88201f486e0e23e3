/*
 * Tests how file entries are compared and sorted, from single comparators up to whole lists. The
 * fixture builds entries by hand, and the tests either call a comparator directly or wrap it in a
 * ListOrdering that adds direction, folder grouping and tie-breaking. The randomised tests take
 * std::stable_sort over isBefore() as the reference and require sort() to give the same sequence,
 * entry by entry. The last two tests cover what lies beneath name comparison: the byte keys
 * written for names, and the short prefixes that settle a comparison early.
 */
#include "TovraApi/FileModel/ListOrdering.h"

#include "TovraApi/FileModel/DateAddedFileComparator.h"
#include "TovraApi/FileModel/DateCreatedFileComparator.h"
#include "TovraApi/FileModel/DateModifiedFileComparator.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/FileNameKeyWriter.h"
#include "TovraApi/FileModel/NameFileComparator.h"
#include "TovraApi/FileModel/PathExtensionFileComparator.h"
#include "TovraApi/FileModel/SizeFileComparator.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string_view>
#include <sys/stat.h>

namespace tovra {

// Googletest finds PrintTo by argument-dependent lookup, so it stands in tovra itself; inside the
// unnamed namespace below that lookup would miss it and failures would not show these names.
void PrintTo(ComparisonResult result, std::ostream* out) {
    *out << (result == ComparisonResult::orderedAscending ? "orderedAscending"
             : result == ComparisonResult::orderedSame    ? "orderedSame"
                                                          : "orderedDescending");
}

namespace {

using test::TestFileSystem;

// A comparator the sort has no key for, as a plug-in's would be: by inode number.
class InodeComparator final : public FileComparator {
public:
    std::string_view id() const override { return "inode"; }
    ComparisonResult compare(const FileInfo& lhs, const FileInfo& rhs) const override {
        return Internal::compareNumbers(lhs.inodeId, rhs.inodeId);
    }
};
constexpr auto ascending = ComparisonResult::orderedAscending;
constexpr auto same = ComparisonResult::orderedSame;
constexpr auto descending = ComparisonResult::orderedDescending;

// Entries are filled in by hand: a value is assigned to its member, and the fields set records
// separately whether it counts as loaded. Tests use that split to give an entry a value that must
// be ignored.
class ListOrderingTest : public testing::Test {
protected:
    FileInfo file(const std::string& name, std::int64_t size = 0) {
        FileInfo info(File(fileSystem, Path::get("/d/" + name), nullptr));
        info.mode = S_IFREG | 0644;
        info.size = size;
        // No date group is listed, so an entry from file() or folder() has no loaded date until
        // modified() or a test inserts one.
        info.fields = FileInfoFields::mode | FileInfoFields::size | FileInfoFields::darwinAttributes;
        return info;
    }
    // Starts from file(), so a folder has size 0 and the same loaded groups; only the mode and,
    // for a package, one flag differ.
    FileInfo folder(const std::string& name, bool package = false) {
        FileInfo info = file(name);
        info.mode = S_IFDIR | 0755;
        if (package)
            info.flags.insert(FileFlags::isPackage);
        return info;
    }
    // With no date, the group stays out of fields while the member holds a misleading 999. In the
    // row "unloaded first" that entry is compared with a date of 1 and must come first; reading
    // the 999 would put it last.
    FileInfo modified(const std::string& name, std::optional<std::int64_t> date) {
        FileInfo info = file(name);
        if (date) {
            info.dateModified = *date;
            info.fields.insert(FileInfoFields::dateModified);
        } else {
            info.dateModified = 999; // present but not loaded: must not count
        }
        return info;
    }
    // Takes names from the paths, the same source the name comparator is expected to use, so a
    // name assigned with setName() would not show up here.
    static std::vector<std::string> names(const std::vector<FileInfo>& infos) {
        std::vector<std::string> result;
        for (const auto& info : infos)
            result.push_back(info.path().name());
        return result;
    }

    std::shared_ptr<TestFileSystem> fileSystem = TestFileSystem::make();
};

// Checks comparators alone, without the direction, folder or tie rules of ListOrdering. A
// comparator may therefore answer orderedSame for entries with different names, as in "two plain
// folders".
TEST_F(ListOrderingTest, ComparatorRules) {
    struct Case {
        const char* what;
        const FileComparator& comparator;
        FileInfo lhs;
        FileInfo rhs;
        ComparisonResult expected;
    };
    // These references are used long after the pointers returned by instance() are gone, so the
    // test relies on each comparator staying alive on its own.
    const auto& name = *NameFileComparator::instance();
    const auto& extension = *PathExtensionFileComparator::instance();
    const auto& size = *SizeFileComparator::instance();
    const auto& date = *DateModifiedFileComparator::instance();
    const auto& added = *DateAddedFileComparator::instance();
    const auto& created = *DateCreatedFileComparator::instance();
    // A date added or created where it was read, else the modification date, as the columns show them.
    const auto withDate = [&](const char* n, std::optional<std::int64_t> modifiedAt, FileInfoFields group,
                              std::int64_t value) {
        // Both dates get the value but only the given group is marked loaded, so a comparator has
        // to check the group. In "added beside modified" the left side was modified at 1 and added
        // at 8, the right only modified at 5: 8 against 5 is descending, while modification dates
        // alone would give ascending.
        auto i = modified(n, modifiedAt);
        i.fields.insert(group);
        i.dateAdded = i.dateCreated = value;
        return i;
    };
    // Several rows are chosen so that a simpler rule would fail. "file9" precedes "File10" because
    // 9 is less than 10, though the character '1' sorts before '9'. The folder "a.zip" counts as
    // having no extension and precedes "txt", but as a package it has "zip" and follows it. In the
    // last row a missing date precedes a loaded 0, so missing must not be treated as zero.
    const Case cases[] = {
        {"digits by value, case ignored", name, file("file9"), file("File10"), ascending},
        {"case only", name, file("README"), file("readme"), same},
        {"plain text", name, file("b"), file("a"), descending},
        {"non-ASCII case", name, file("\xc3\x89t\xc3\xa9"), file("\xc3\xa9T\xc3\x89"), same},
        {"assigned name not used", name,
         [&] {
             // The path still says "b" while the assigned name is "a". Comparing by the assigned
             // name would give orderedSame against the file "a", so descending proves that the
             // path's name counts.
             auto i = file("b");
             i.setName("a");
             return i;
         }(),
         file("a"), descending},
        {"extensions", extension, file("x.TXT"), file("y.jpeg"), descending},
        {"extension case", extension, file("x.TXT"), file("y.txt"), same},
        {"two plain folders", extension, folder("a.d"), folder("b.x"), same},
        {"plain folder has no extension", extension, folder("a.zip"), file("b.txt"), ascending},
        {"package keeps its extension", extension, folder("a.zip", true), file("b.txt"), descending},
        {"sizes", size, file("a", 10), file("b", 9), descending},
        {"folders are empty", size, folder("a"), folder("b"), same},
        {"dates", date, modified("a", 5), modified("b", 7), ascending},
        {"both unloaded", date, modified("a", std::nullopt), modified("b", std::nullopt), same},
        {"unloaded first", date, modified("a", std::nullopt), modified("b", 1), ascending},
        {"no date added: modified", added, modified("a", 9), modified("b", 3), descending},
        {"no creation date: modified", created, modified("a", 3), modified("b", 9), ascending},
        {"added beside modified", added, withDate("a", 1, FileInfoFields::dateAdded, 8), modified("b", 5),
         descending},
        {"created beside modified", created, withDate("a", 9, FileInfoFields::dateCreated, 2),
         modified("b", 5), ascending},
        {"no date at all first", added, modified("a", std::nullopt), modified("b", 0), ascending},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.comparator.compare(c.lhs, c.rhs), c.expected) << c.what;
        // The swapped call must give the mirrored answer. It catches a rule that looks at only one
        // side, such as a missing date handled on the left but not on the right.
        EXPECT_EQ(c.comparator.compare(c.rhs, c.lhs), reversed(c.expected)) << c.what;
    }
    EXPECT_EQ(name.id(), "name");
    EXPECT_EQ(extension.id(), "extension");
    EXPECT_EQ(size.id(), "size");
    EXPECT_EQ(DateCreatedFileComparator::instance()->id(), "created");
    EXPECT_EQ(date.id(), "modified");
    EXPECT_EQ(DateAddedFileComparator::instance()->id(), "added");
}

// Runs whole sorts over one small list, to show how direction, folder grouping and the tie-break
// by name combine.
TEST_F(ListOrderingTest, OrderingsTable) {
    struct Case {
        const char* what;
        std::shared_ptr<const FileComparator> comparator;
        bool isAscending;
        bool foldersOnTop;
        std::vector<std::string> expected;
    };
    // Descending order reverses ties as well: the two size rows without folders on top are exact
    // mirrors, with sizes 0, 0, 20, 20, 30, 30 and names deciding inside each pair. Folder
    // grouping is not reversed, so "Beta" leads both rows that sort by name with folders on top.
    // In the extension row "alpha", "file9" and "File10" have no extension and come before "app"
    // and "txt".
    const Case cases[] = {
        {"name, folders on top",
         NameFileComparator::instance(),
         true,
         true,
         {"Beta", "alpha", "alpha.app", "beta.txt", "file9", "File10"}},
        {"name descending, folders still on top",
         NameFileComparator::instance(),
         false,
         true,
         {"Beta", "File10", "file9", "beta.txt", "alpha.app", "alpha"}},
        {"name, mixed",
         NameFileComparator::instance(),
         true,
         false,
         {"alpha", "alpha.app", "Beta", "beta.txt", "file9", "File10"}},
        {"size, ties by name",
         SizeFileComparator::instance(),
         true,
         false,
         {"alpha.app", "Beta", "alpha", "beta.txt", "file9", "File10"}},
        {"size descending, ties by reversed name",
         SizeFileComparator::instance(),
         false,
         false,
         {"File10", "file9", "beta.txt", "alpha", "Beta", "alpha.app"}},
        {"extension, folders on top",
         PathExtensionFileComparator::instance(),
         true,
         true,
         {"Beta", "alpha", "file9", "File10", "alpha.app", "beta.txt"}},
        {"unloaded dates by name",
         DateModifiedFileComparator::instance(),
         true,
         false,
         {"alpha", "alpha.app", "Beta", "beta.txt", "file9", "File10"}},
    };
    // "alpha.app" is a package: with folders on top it stays among the files.
    std::vector<FileInfo> infos = {file("file9", 30),  folder("Beta"),    folder("alpha.app", true),
                                   file("File10", 30), file("alpha", 20), file("beta.txt", 20)};
    for (const auto& c : cases) {
        const ListOrdering ordering(c.comparator, c.isAscending, c.foldersOnTop);
        // Each row sorts a fresh copy, so its result does not depend on the order the row before
        // left behind.
        auto sorted = infos;
        ordering.sort(sorted);
        EXPECT_EQ(names(sorted), c.expected) << c.what;
    }
}

TEST_F(ListOrderingTest, SortingIsStableForEntriesThatCompareTheSame) {
    std::vector<FileInfo> infos = {file("Same"), file("other"), file("same"), file("SAME")};
    // Three of the names differ only in case and compare the same, so they must keep their input
    // order: "Same", "same", "SAME".
    ListOrdering(NameFileComparator::instance(), true, false).sort(infos);
    EXPECT_EQ(names(infos), (std::vector<std::string>{"other", "Same", "same", "SAME"}));
    // Sorts the result of the first call again. Descending moves "other" to the end but must leave
    // the three equal names as they were; reversing an ascending result would wrongly give "SAME",
    // "same", "Same".
    ListOrdering(NameFileComparator::instance(), false, false).sort(infos);
    EXPECT_EQ(names(infos), (std::vector<std::string>{"Same", "same", "SAME", "other"}));
}

// Every ordering must be a strict weak order over any mix of entries, or sorting is undefined.
TEST_F(ListOrderingTest, EveryOrderingIsAStrictWeakOrder) {
    // The pool mixes names that differ only in case, in leading zeros ("a2" and "a02") or in
    // composed against decomposed accents, since near-equal names are where transitivity breaks
    // most easily.
    const char* pool[] = {"a", "A", "a2", "a02", "a10", "b.txt", "B.TXT", "c.tar.gz", "c.zip", "d",
                          "\xc3\x9f", "ss", "SS.md", "\xc3\xa9", "e\xcc\x81", "\xc3\x89", "x1y2", "x01y2",
                          ".hidden", "z.txt",
                          // Keys alike beyond their first sixteen bytes.
                          "Screenshot 2024-05-01 at 9.png", "screenshot 2024-05-01 at 10.png",
                          "Screenshot 2024-05-01 at 09.png"};
    // A fixed seed repeats the same entries on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::vector<FileInfo> infos;
    // The check below visits every triple: 36 entries give 46,656 triples for each of 28
    // orderings, so the cost grows with the cube of this number.
    for (int i = 0; i < 36; ++i) {
        const std::string name = pool[random() % std::size(pool)];
        FileInfo info = random() % 3 == 0 ? folder(name, random() % 4 == 0) : file(name);
        // A data object of its own tells the entry apart from others of the same name.
        info.file = File(fileSystem, info.path(), std::make_shared<const FileMetadata>());
        // Sizes, dates and inode numbers are drawn from just 0, 1 and 2, so ties are frequent and
        // the tie-breaking rules get exercised.
        info.size = static_cast<std::int64_t>(random() % 3);
        for (auto group :
             {FileInfoFields::dateCreated, FileInfoFields::dateModified, FileInfoFields::dateAdded}) {
            // Each date group is loaded about two times in three, which mixes loaded, unloaded and
            // fallback dates in one list.
            if (random() % 3 != 0)
                info.fields.insert(group);
        }
        info.dateCreated = info.dateModified = info.dateAdded = static_cast<std::int64_t>(random() % 3);
        info.inodeId = random() % 3;
        infos.push_back(std::move(info));
    }
    // The inode comparator comes last to cover the path for comparators that sort() has no key
    // for.
    const std::shared_ptr<const FileComparator> comparators[] = {
        NameFileComparator::instance(),           PathExtensionFileComparator::instance(),
        SizeFileComparator::instance(),           DateCreatedFileComparator::instance(),
        DateModifiedFileComparator::instance(),   DateAddedFileComparator::instance(),
        std::make_shared<const InodeComparator>()};
    const std::size_t n = infos.size();
    for (const auto& comparator : comparators) {
        for (bool isAscending : {true, false}) {
            for (bool foldersOnTop : {true, false}) {
                const ListOrdering ordering(comparator, isAscending, foldersOnTop);
                // Asks isBefore() once for each ordered pair; the triple loop then only reads this
                // table.
                std::vector<std::vector<bool>> less(n, std::vector<bool>(n));
                for (std::size_t a = 0; a < n; ++a)
                    for (std::size_t b = 0; b < n; ++b)
                        less[a][b] = ordering.isBefore(infos[a], infos[b]);
                // Violations are added up and reported once for each ordering, instead of one
                // failure for each bad triple.
                int faults = 0;
                for (std::size_t a = 0; a < n; ++a) {
                    // No entry may come before itself.
                    faults += less[a][a];
                    for (std::size_t b = 0; b < n; ++b) {
                        // Two entries may not each come before the other.
                        faults += less[a][b] && less[b][a];
                        for (std::size_t c = 0; c < n; ++c) {
                            // If a comes before b and b before c, then a must come before c.
                            faults += less[a][b] && less[b][c] && !less[a][c];
                            // Neither before the other means equivalent. Equivalence has to carry
                            // over too: if a ties with b and b with c, but a comes before c, a
                            // sort could leave a and c in either order depending on where b stood.
                            const bool abSame = !less[a][b] && !less[b][a];
                            const bool bcSame = !less[b][c] && !less[c][b];
                            const bool acSame = !less[a][c] && !less[c][a];
                            faults += abSame && bcSame && !acSame;
                        }
                    }
                }
                EXPECT_EQ(faults, 0) << comparator->id() << (isAscending ? " ascending" : " descending")
                                     << (foldersOnTop ? " folders on top" : "");

                // sort() takes shortcuts; it must still order exactly as isBefore() and stably.
                auto sorted = infos;
                ordering.sort(sorted);
                auto expected = infos;
                // The plain stable sort is the reference: it uses nothing but isBefore() and keeps
                // the input order of ties.
                std::stable_sort(expected.begin(), expected.end(), [&](const FileInfo& a, const FileInfo& b) {
                    return ordering.isBefore(a, b);
                });
                EXPECT_EQ(sorted.size(), expected.size());
                // The shorter length bounds the loop, so a sort that lost entries is reported by
                // the size check above without reading past the end. Entries are compared by data
                // object, so two of the same name in swapped places count as a mismatch, which a
                // comparison of names would miss.
                for (std::size_t i = 0; i < std::min(sorted.size(), expected.size()); ++i)
                    EXPECT_EQ(sorted[i].file.data(), expected[i].file.data())
                        << comparator->id() << " at " << i;
            }
        }
    }
}

// Lists large enough for the name sort's byte distribution, whose names share long beginnings, differ
// only in case, leading zeros or normalisation, repeat, and run past the keys' first sixteen bytes.
TEST_F(ListOrderingTest, LargeListsSortAsAStableSortByTheRule) {
    // Includes an empty stem and a lone byte 0xFF, which can't occur in valid UTF-8, so malformed
    // names have to sort consistently as well.
    const char* stems[] = {"Screenshot 2024-05-01 at ",
                           "screenshot 2024-05-01 at ",
                           "IMG_",
                           "img_00",
                           "report",
                           "Report",
                           "\xc3\xa9t\xc3\xa9",
                           "e\xcc\x81t\xc3\xa9",
                           "\xc3\x89T\xc3\x89",
                           "file",
                           "a",
                           "",
                           "~",
                           "\xff",
                           "0"};
    const char* tails[] = {"", "1", "01", "9.png", "10.png", "09.PNG", ".txt", " (2).txt", "x", "X"};
    std::mt19937 random(2024);
    std::vector<FileInfo> infos;
    // Fifteen stems and ten tails give at most 150 names before numbers are added, so 3000 entries
    // are bound to contain many repeats.
    for (int i = 0; i < 3000; ++i) {
        std::string name =
            std::string(stems[random() % std::size(stems)]) + tails[random() % std::size(tails)];
        // The number can lengthen a run of digits from the tail: "IMG_" with "01" and 7 becomes
        // "IMG_017".
        if (random() % 4 == 0)
            name += std::to_string(random() % 40);
        // An empty stem with an empty tail would leave a path without a file name.
        if (name.empty())
            name = "e";
        FileInfo info = random() % 5 == 0 ? folder(name, random() % 4 == 0) : file(name);
        info.file = File(fileSystem, info.path(), std::make_shared<const FileMetadata>());
        infos.push_back(std::move(info));
    }
    // A name whose key does not fit one block of the sort's key store.
    std::string longName;
    // Makes a name of 60,000 bytes. Each "a1" takes five key bytes in the format the key test
    // below shows, one for the letter and four for the digit, so the key runs to 150,000 bytes.
    for (int i = 0; i < 30000; ++i)
        longName += "a1";
    // Two entries share the long name but have different data objects, so their relative order is
    // checked too.
    for (int i = 0; i < 2; ++i) {
        infos.push_back(file(longName));
        infos.back().file = File(fileSystem, infos.back().path(), std::make_shared<const FileMetadata>());
    }
    // Spreads the two long names, so far the last entries, into the list.
    std::shuffle(infos.begin(), infos.end(), random);
    // The list spells out the base pointer type because a braced list in a range-based for needs
    // elements of one type.
    for (const auto& comparator :
         {std::shared_ptr<const FileComparator>(NameFileComparator::instance()),
          std::shared_ptr<const FileComparator>(PathExtensionFileComparator::instance())}) {
        for (bool isAscending : {true, false}) {
            for (bool foldersOnTop : {true, false}) {
                const ListOrdering ordering(comparator, isAscending, foldersOnTop);
                auto sorted = infos;
                ordering.sort(sorted);
                auto expected = infos;
                std::stable_sort(expected.begin(), expected.end(), [&](const FileInfo& a, const FileInfo& b) {
                    return ordering.isBefore(a, b);
                });
                // Stops here on a difference in size, because the loop below indexes both lists by
                // the size of the first.
                ASSERT_EQ(sorted.size(), expected.size());
                std::size_t mismatches = 0;
                for (std::size_t i = 0; i < sorted.size(); ++i)
                    mismatches += sorted[i].file.data() != expected[i].file.data();
                EXPECT_EQ(mismatches, 0u) << comparator->id() << (isAscending ? " ascending" : " descending")
                                          << (foldersOnTop ? " folders on top" : "");
            }
        }
    }
}

// Shows the key format. Letters are folded to lower case and decomposed; a run of digits becomes
// '0', two bytes telling how many digits remain without leading zeros, then those digits. Keys of
// "9" and "10" therefore differ in the count before any digit is compared, which gives order by
// value.
TEST(FileNameKeyWriterTest, KeysAndWhetherTheySpellTheirNames) {
    using namespace std::string_view_literals;
    // A lone digit takes four key bytes, more than three per byte of the name: the buffer must grow.
    Internal::FileNameKeyWriter writer(3);
    // append() returns a position and a length within keys() rather than a pointer, so the result
    // still holds when the buffer has moved while growing.
    const auto [offset, size] = writer.append("7");
    // The literal is split because "\x017" would be read as one escape. The sv suffix keeps the
    // embedded zero bytes, at which a plain C string would end.
    EXPECT_EQ(writer.keys().substr(offset, size), "0\0\x01"
                                                  "7"sv);
    struct Case {
        const char* name;
        std::string_view key;
        bool spellsName;
    };
    // "a7" and "a007" give the same key, so the key alone can't restore the name; spellsName is
    // false wherever folding, decomposing or dropping zeros lost something.
    const Case cases[] = {
        {"a7",
         "a0\0\x01"
         "7"sv,
         true},
        {"0", "0\0\0"sv, true},
        {"A", "a", false},
        {"a007",
         "a0\0\x01"
         "7"sv,
         false},
        {"\xc3\xa9", "e\xcc\x81", false},
    };
    for (const auto& c : cases) {
        // Starts with the wrong answer, so the check fails if key() leaves the flag untouched.
        bool spellsName = !c.spellsName;
        EXPECT_EQ(writer.key(c.name, &spellsName), c.key) << c.name;
        EXPECT_EQ(spellsName, c.spellsName) << c.name;
    }
}

// The quick comparison may decline to answer, but any answer it gives must equal that of the full
// text comparison.
TEST(FileNameTextTest, PrefixDecisionsAgreeWithTheTextComparison) {
    const char* fragments[] = {"a",         "A",        "b",  "Z",        "_",        "-",        " ",
                               ".",         "~",        "0",  "7",        "10",       "\xc3\xa9", "\xc3\x89",
                               "e\xcc\x81", "\xc3\x9f", "ss", "abcdefgh", "ABCDEFGH", "report",   "IMG_"};
    std::mt19937 random(11);
    // The empty name takes part as well, as the shortest possible prefix.
    std::vector<std::string> names = {""};
    for (int i = 0; i < 400; ++i) {
        std::string name;
        const int count = 1 + static_cast<int>(random() % 5);
        for (int j = 0; j < count; ++j)
            name += fragments[random() % std::size(fragments)];
        names.push_back(std::move(name));
    }
    int decided = 0;
    for (const auto& a : names) {
        // Computed once for each outer name, as it serves all 401 inner comparisons.
        const auto prefixA = Internal::FoldedNamePrefix::of(a);
        for (const auto& b : names) {
            const auto quick =
                Internal::FoldedNamePrefix::compare(prefixA, Internal::FoldedNamePrefix::of(b));
            // No value means the prefixes can't tell the names apart for certain, which is allowed
            // and not counted.
            if (!quick)
                continue;
            ++decided;
            ASSERT_EQ(*quick, Internal::compareFileNameText(a, b)) << '"' << a << "\" and \"" << b << '"';
        }
    }
    // Without this floor, a compare() that never decided would pass the loop above with nothing
    // checked. The 401 names give 160,801 ordered pairs.
    EXPECT_GT(decided, 10000) << "the prefixes should decide most pairs";
}

} // namespace
} // namespace tovra
