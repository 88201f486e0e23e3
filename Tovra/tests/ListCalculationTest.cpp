/*
 * Checks the calculation that turns a loaded folder, its filters, an ordering, a quick select and
 * a preserved state into the rows of a list, its cursor and its selection. Rows are raw indexes
 * into the folder's stored entries, with a negative one for the go-up row. Small cases pin down
 * which rule wins over which. A large generated folder then compares the calculation's order with
 * std::stable_sort over ListOrdering::isBefore, and its provisional first rows with the start of
 * that order.
 */
#include "Tovra/Panes/ListCalculation.h"

#include "ListModelFixtures.h"
#include "TovraApi/FileModel/DateModifiedFileComparator.h"
#include "TovraApi/FileModel/PathExtensionFileComparator.h"
#include "TovraApi/FileModel/SizeFileComparator.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace tovra {
namespace {

using test::EntryMaker;
using test::FunctionPreservedState;

// Row names in display order, ".." for the go-up row.
std::vector<std::string> rowNames(const ListModelState& state) {
    std::vector<std::string> names;
    // The go-up row has no entry in the folder, so its negative index must not reach state.info.
    for (const auto raw : state.rawIndices)
        names.push_back(raw < 0 ? ".." : state.info(raw).path().name());
    return names;
}

TEST(ListCalculation, Cases) {
    const EntryMaker make;
    // The two spellings look alike but differ in bytes, five against six, so a bytewise comparison
    // would not match one with the other.
    const std::string composed = "caf\xc3\xa9";    // café, é precomposed
    const std::string decomposed = "cafe\xcc\x81"; // café, e + combining acute
    // With sizes c=5, a=5, b=1, ascending gives b, a, c and descending gives c, a, b. The
    // direction turns the tie between a and c around as well, not just the sizes.
    const auto bySize = [](bool ascending, bool foldersOnTop) {
        return ListOrdering(SizeFileComparator::instance(), ascending, foldersOnTop);
    };
    // Stored from j down to a, so that stored and sorted order are opposites. With maxItemCount at
    // 3 the first three stored entries, j, i and h, are taken and come out as h, i, j. Sorting
    // before cutting would give a, b, c instead.
    std::vector<FileInfo> ten;
    for (char c = 'j'; c >= 'a'; --c)
        ten.push_back(make.file(std::string(1, c)));

    struct Case {
        const char* what;
        std::vector<FileInfo> children;
        // Changes the request after its folder has been set, so it may also replace the folder. An
        // empty function leaves the defaults.
        std::function<void(ListCalculationRequest&)> setUp;
        std::vector<std::string> rows;
        // A position among the displayed rows, in which the go-up row counts as row 0. That is why
        // the usual cursor, on the first entry, is 1. -1 means no cursor.
        std::int64_t cursor;
        // Raw indexes in stored order, unlike the cursor. Most cases leave this out and so expect
        // an empty selection.
        std::vector<std::int64_t> selected = {};
    } const cases[] = {
        {"hidden entries are left out",
         {make.file("b"), make.file(".h"), make.file("a")},
         {},
         {"..", "a", "b"},
         1},
        {"hidden entries are listed when shown",
         {make.file("b"), make.file(".h"), make.file("a")},
         [](auto& r) { r.configuration.showHiddenFiles = true; },
         {"..", ".h", "a", "b"},
         1},
        {"both filters must accept",
         {make.file("a1"), make.file("b1"), make.file("a2")},
         [](auto& r) {
             // Each filter turns away a different entry: this one a2, the next one b1. Only a1
             // passes both, so dropping either filter would change the rows.
             r.configuration.globalFilter = [](const FileInfo& i) { return i.path().name() != "a2"; };
             r.configuration.filter = [](const FileInfo& i) { return i.path().name()[0] == 'a'; };
         },
         {"..", "a1"},
         1},
        {"maxItemCount takes the first entries in stored order, then sorts them",
         ten,
         [](auto& r) { r.configuration.maxItemCount = 3; },
         {"..", "h", "i", "j"},
         1},
        {"maxItemCount counts only entries that pass",
         {make.file(".x"), make.file("c"), make.file(".y"), make.file("b"), make.file("a")},
         [](auto& r) { r.configuration.maxItemCount = 2; },
         {"..", "b", "c"},
         1},
        {"folders on top, ascending; a package is a file",
         {make.file("a"), make.package("b.app"), make.folder("z"), make.folder("y")},
         {},
         {"..", "y", "z", "a", "b.app"},
         1},
        {"folders on top, descending",
         {make.file("a"), make.package("b.app"), make.folder("z"), make.folder("y")},
         [](auto& r) { r.ordering.isAscending = false; },
         {"..", "z", "y", "b.app", "a"},
         1},
        {"without folders on top folders mix in",
         {make.file("a"), make.folder("b"), make.file("c")},
         [](auto& r) {
             // Folders no longer form a group of their own, so the descending order runs through
             // both kinds: c, b, a. With folders on top, b would come first.
             r.ordering.showFoldersOnTop = false;
             r.ordering.isAscending = false;
         },
         {"..", "c", "b", "a"},
         1},
        {"a comparator tie goes by name, ascending",
         {make.file("c", 5), make.file("a", 5), make.file("b", 1)},
         [&](auto& r) { r.ordering = bySize(true, true); },
         {"..", "b", "a", "c"},
         1},
        {"a comparator tie goes by name, in the list's direction",
         {make.file("c", 5), make.file("a", 5), make.file("b", 1)},
         [&](auto& r) { r.ordering = bySize(false, true); },
         {"..", "c", "a", "b"},
         1},
        {"names the same by the comparator keep their stored order",
         {make.file("B"), make.file("b"), make.file("a")},
         [](auto& r) { r.ordering.isAscending = false; },
         {"..", "B", "b", "a"},
         1},
        {"no go-up row without a parent",
         {make.file("a")},
         [&](auto& r) { r.folder = make.loaded(r.folder->children, false); },
         {"a"},
         0},
        {"no go-up row when it is turned off",
         {make.file("a")},
         [](auto& r) { r.configuration.showGoUpFolder = false; },
         {"a"},
         0},
        {"selectGoUpFolderOnEnter puts the cursor on the go-up row",
         {make.file("a")},
         [](auto& r) { r.configuration.selectGoUpFolderOnEnter = true; },
         {"..", "a"},
         0},
        {"a name to select wins over selectGoUpFolderOnEnter",
         {make.file("a"), make.file("b")},
         [](auto& r) {
             // Both settings ask for the cursor, one for row 0 and the other for row 2, where "b"
             // is. The name gets it.
             r.configuration.selectGoUpFolderOnEnter = true;
             r.nameToSelect = "b";
         },
         {"..", "a", "b"},
         2},
        {"a name that no entry has leaves the default",
         {make.file("a")},
         [](auto& r) { r.nameToSelect = "zz"; },
         {"..", "a"},
         1},
        {"the name of the go-up target is not selected",
         {make.file("a")},
         [](auto& r) { r.nameToSelect = ""; },
         {"..", "a"},
         1},
        {"of two canonically equal names the later row wins",
         {make.file(composed), make.file(decomposed)},
         [&](auto& r) { r.nameToSelect = composed; },
         {"..", composed, decomposed},
         2},
        {"a decomposed name finds the composed entry",
         {make.file("a"), make.file(composed)},
         [&](auto& r) { r.nameToSelect = decomposed; },
         {"..", "a", composed},
         2},
        {"the preserved state outranks the name",
         {make.file("a"), make.file("b")},
         [](auto& r) {
             // The name alone would put the cursor on row 2. The preserved state is handed the
             // ListModelState to change, and its 1 is what remains.
             r.nameToSelect = "b";
             r.preserved =
                 std::make_shared<FunctionPreservedState>([](ListModelState& s) { s.currentIndex = 1; });
         },
         {"..", "a", "b"},
         1},
        {"a selected entry that is hidden leaves the selection",
         {make.file("a"), make.file(".h")},
         [](auto& r) {
             // Both entries are selected by raw index, but entry 1 is the hidden ".h" and has no
             // row. The result keeps only 0, so the selection has to be cut down to the listed
             // entries after the preserved state has set it.
             r.preserved = std::make_shared<FunctionPreservedState>([](ListModelState& s) {
                 s.selectedRawIndices = {0, 1};
             });
         },
         {"..", "a"},
         1,
         {0}},
        {"a selected entry that the quick select filters out leaves the selection",
         {make.file("ab"), make.file("b")},
         [](auto& r) {
             // The same rule for an entry that is missing for another reason: "b" does not start
             // with "a", and with this flag the quick select removes rows instead of just moving
             // the cursor. Raw index 1 is therefore dropped.
             r.configuration.filterQuickSelectMatchedItems = true;
             r.quickSelect = test::prefixMatcher("a");
             r.preserved = std::make_shared<FunctionPreservedState>([](ListModelState& s) {
                 s.selectedRawIndices = {0, 1};
             });
         },
         {"..", "ab"},
         1,
         {0}},
        {"the cursor goes to the first entry the quick select accepts",
         {make.file("a"), make.file("b1"), make.file("b2")},
         [](auto& r) { r.quickSelect = test::prefixMatcher("b"); },
         {"..", "a", "b1", "b2"},
         2},
        {"a quick select that matches nothing leaves no cursor",
         {make.file("a")},
         [](auto& r) { r.quickSelect = test::prefixMatcher("q"); },
         {"..", "a"},
         -1},
        {"without a go-up row a matching row 0 gets the cursor",
         {make.file("b"), make.file("a")},
         [](auto& r) {
             // The rows are "a" with raw index 1 and "b" with raw index 0. The expected 0 is the
             // row of "a", not its raw index. With no go-up row ahead of it, row 0 is an entry
             // like the others and must be tried for a match too.
             r.configuration.showGoUpFolder = false;
             r.quickSelect = test::prefixMatcher("a");
         },
         {"a", "b"},
         0},
        {"filtering by the quick select lists only matches",
         {make.file("ab"), make.file("b"), make.file("Ac")},
         [](auto& r) {
             // "Ac" stays although the prefix is a small "a", so the match ignores case. The
             // cursor goes to row 1, the first match after the go-up row.
             r.configuration.filterQuickSelectMatchedItems = true;
             r.quickSelect = test::prefixMatcher("a");
         },
         {"..", "ab", "Ac"},
         1},
        {"an empty folder has the go-up row under the cursor", {}, {}, {".."}, 0},
        {"an empty folder without a go-up row has no cursor",
         {},
         [](auto& r) { r.configuration.showGoUpFolder = false; },
         {},
         -1},
        {"digits order by value",
         {make.file("file10"), make.file("File9")},
         {},
         {"..", "File9", "file10"},
         1},
    };
    for (const auto& c : cases) {
        // A fresh request for each case, so no setting leaks into the next. The cases without a
        // setUp show the defaults: hidden files left out, names ascending, folders on top, and a
        // go-up row if there is a parent.
        ListCalculationRequest request;
        // Called with the children alone, loaded gives the folder a parent, so a go-up row is
        // possible. Cases that want none pass false as the second argument.
        request.folder = make.loaded(c.children);
        if (c.setUp)
            c.setUp(request);
        const auto state = calculateState(request);
        EXPECT_EQ(rowNames(state), c.rows) << c.what;
        EXPECT_EQ(state.currentIndex, c.cursor) << c.what;
        std::vector<std::int64_t> selected(state.selectedRawIndices.begin(), state.selectedRawIndices.end());
        // The selection is copied and sorted first, so the comparison does not depend on the order
        // in which it is stored.
        std::sort(selected.begin(), selected.end());
        EXPECT_EQ(selected, c.selected) << c.what;
        EXPECT_EQ(state.data, request.folder) << c.what << ": the entries are shared, not copied";
    }
}

TEST(ListCalculation, TheGlobalFilterIsAskedFirst) {
    const EntryMaker make;
    std::vector<std::string> asked;
    ListCalculationRequest request;
    request.folder = make.loaded({make.file("a"), make.file("b")});
    // Refuses "a", so the second filter must be asked about "b" alone. The rows would be the same
    // whichever filter came first, so the test records the calls instead.
    request.configuration.globalFilter = [](const FileInfo& i) { return i.path().name() == "b"; };
    request.configuration.filter = [&](const FileInfo& i) {
        asked.push_back(i.path().name());
        return true;
    };
    // The returned state is not needed. The test is about which entries reached the second filter.
    calculateState(request);
    EXPECT_EQ(asked, std::vector<std::string>{"b"});
}

// Entries whose names tie in many ways: letter case, leading zeros, canonical equivalence (marks in
// either order), folding to ASCII, invalid bytes, and shared beginnings of many lengths.
std::vector<FileInfo> tyingEntries(int count) {
    const EntryMaker make;
    // A fixed seed, with plain remainders in place of the standard distributions, whose results
    // may differ between libraries. The same names come out on every run, so a failure can be
    // repeated.
    std::mt19937 random(7);
    // Where two literals stand together without a comma they form one stem. They are split because
    // a hex escape takes in every hex digit that follows: "\xaa" directly before "elvin" would
    // swallow the "e", and "\xa9" before "07" would swallow the digits. A comma there would make
    // two stems out of one.
    const std::vector<std::string> stems = {"a",
                                            "A",
                                            "b",
                                            "file",
                                            "File",
                                            "file0",
                                            "\xc3\xa9t\xc3\xa9",
                                            "\xc3\x89t\xc3\xa9",
                                            "e",
                                            "a02",
                                            "a2",
                                            "a002b",
                                            "stra\xc3\x9f" /* straß */,
                                            "strass",
                                            "x\xff",
                                            "\xef\xbc\xa1",
                                            "cafe\xcc\x81",
                                            "caf\xc3\xa9",
                                            "\xe2\x84\xaa"
                                            "elvin" /* Kelvin sign */,
                                            "kelvin",
                                            "\xef\xac\x80" /* ligature ff */,
                                            "ff",
                                            "a\xcc\xa3\xcc\x81x",
                                            "a\xcc\x81\xcc\xa3x",
                                            "\xce\xa3\xcf\x82\xc3\xa9"
                                            "07",
                                            "\xcf\x83\xcf\x83\xc3\x89"
                                            "7",
                                            "\xe4\xb8\xad\xe6\x96\x87 2",
                                            "\xef\xa4\x80" /* a compatibility ideograph */,
                                            "\xe8\xb1\x88" /* and its decomposition */,
                                            "a_b",
                                            "a.b",
                                            "a-b",
                                            "Z"};
    // With the numbers added below, the first two meet in names that differ only in case and
    // leading zeros, such as "Screenshot 2024-01-05" and "screenshot 2024-1-5".
    const std::vector<std::string> longStems = {"Screenshot 2024-01-0", "screenshot 2024-1-",
                                                "a long shared beginning of names ",
                                                "A LONG SHARED beginning", "IMG_0000"};
    // Words share beginnings of every length around multiples of eight bytes.
    const std::vector<std::string> beginnings = {
        "x",         "abcdef",          "abcdefg",          "Abcdefgh",
        "abcdefghi", "abcdefghijklmno", "abcdefghijklmnop", "ABCDEFGHIJKLMNOPQ"};
    const std::vector<std::string> letters = {"a", "B", "b", "0", "1", "\xc3\xa9", " "};
    // Adds none to six pieces to a beginning. "abcdefg" has seven bytes, so a single added letter
    // already takes it to eight, and further ones take it past.
    const auto word = [&] {
        auto text = beginnings[random() % beginnings.size()];
        for (auto length = random() % 7; length > 0; --length)
            text += letters[random() % letters.size()];
        return text;
    };
    std::vector<FileInfo> children;
    for (int i = 0; i < count; ++i) {
        // A third of the entries use the long stems, a third use a word or a stem with even odds,
        // and the rest use the stems.
        const auto stem = i % 3 == 0   ? longStems[random() % longStems.size()]
                          : i % 3 == 1 ? (random() % 2 ? word() : stems[random() % stems.size()])
                                       : stems[random() % stems.size()];
        // About two names in three get a number from 0 to 29. A long stem can thus make only 31
        // names, 155 over all five. Of 9000 entries 3000 use a long stem, so exact duplicates are
        // certain and the stored order has to decide between them.
        const auto name = stem + (random() % 3 ? std::to_string(random() % 30) : "");
        // About one entry in five is a folder. Files have just four different sizes and the dates
        // below just three, so those comparators tie often and fall through to the name.
        auto info =
            random() % 5 == 0 ? make.folder(name) : make.file(name, static_cast<std::int64_t>(random() % 4));
        info.dateModified = static_cast<std::int64_t>(random() % 3);
        // Takes away the field but leaves the value in dateModified. A sort that used the value
        // without looking at the fields could then differ from the comparator.
        if (random() % 4 == 0)
            info.fields = info.fields - FileInfoFields::dateModified;
        children.push_back(info);
    }
    return children;
}

// The keyed sort gives what a stable sort with ListOrdering::isBefore gives, for every comparator,
// direction and folder rule; the first rows come out the same. The large folder takes the radix sort deep.
TEST(ListCalculation, OrderAgreesWithTheOrderingsRule) {
    const EntryMaker make;
    struct Run {
        int count;
        std::vector<std::shared_ptr<const FileComparator>> comparators;
    };
    // The smaller folder goes through four comparators, each in both directions and with both
    // folder rules, which makes 16 orderings. The larger one is sorted by name only, which adds
    // four.
    const Run runs[] = {
        {400,
         {NameFileComparator::instance(), SizeFileComparator::instance(),
          DateModifiedFileComparator::instance(), PathExtensionFileComparator::instance()}},
        {9000, {NameFileComparator::instance()}},
    };
    for (const auto& run : runs) {
        const auto children = tyingEntries(run.count);
        // Without a parent there is no go-up row, so rawIndices can be compared with the sorted
        // indexes as a whole.
        const auto folder = make.loaded(children, false);
        for (const auto& comparator : run.comparators) {
            for (const bool ascending : {true, false}) {
                for (const bool foldersOnTop : {true, false}) {
                    const ListOrdering ordering(comparator, ascending, foldersOnTop);
                    // Starts as 0, 1, 2 and so on, the stored order. The stable sort then moves
                    // indexes rather than entries, and those that isBefore cannot separate stay in
                    // stored order. That leaves exactly one right answer, even with duplicate
                    // names.
                    std::vector<std::int64_t> expected(children.size());
                    for (std::size_t i = 0; i < expected.size(); ++i)
                        expected[i] = static_cast<std::int64_t>(i);
                    std::stable_sort(expected.begin(), expected.end(), [&](auto a, auto b) {
                        return ordering.isBefore(children[static_cast<std::size_t>(a)],
                                                 children[static_cast<std::size_t>(b)]);
                    });
                    // The configuration stays at its defaults. None of the generated names begins
                    // with a dot, so no entry is left out as hidden and every index is expected in
                    // the result.
                    ListCalculationRequest request;
                    request.folder = folder;
                    request.ordering = ordering;
                    ListCalculation calculation(request);
                    // Asked before finish on the same object, so the test also shows that taking
                    // the first rows early does not disturb the full order.
                    const auto first = calculation.provisional(50);
                    const auto state = calculation.finish();
                    const auto what = std::to_string(run.count) + " " + std::string(comparator->id()) +
                                      (ascending ? " up" : " down") +
                                      (foldersOnTop ? ", folders on top" : "");
                    EXPECT_EQ(state.rawIndices, expected) << what;
                    // Stops here if there is no provisional state, since first is dereferenced
                    // next. Both folders have far more than 50 entries, so there has to be one.
                    ASSERT_TRUE(first) << what;
                    // The provisional rows must be the final first 50 in their final order, not
                    // just some 50 entries sorted among themselves.
                    EXPECT_EQ(first->rawIndices,
                              std::vector<std::int64_t>(expected.begin(), expected.begin() + 50))
                        << what;
                }
            }
        }
    }
}

TEST(ListCalculation, NoProvisionalStateWhenEverythingFits) {
    const EntryMaker make;
    ListCalculationRequest request;
    request.folder = make.loaded({make.file("a"), make.file("b")});
    ListCalculation calculation(request);
    // The limit of 2 is compared with the two entries. The finished list has 3 rows because of the
    // go-up row, which does not count towards the limit.
    EXPECT_FALSE(calculation.provisional(2));
    EXPECT_EQ(calculation.finish().count(), 3);
}

} // namespace
} // namespace tovra
