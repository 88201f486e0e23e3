/*
 * Checks how a pane's history orders, limits and restores visited folders, and how back and
 * forward move entries between the items and the backstack. A table of step sequences each drives
 * a fresh history, then compares the joined answers and both lists, written front first with one
 * letter per folder. A second test holds live visits and a saved list to the same limit of twenty
 * distinct folders.
 */
#include "Tovra/Panes/PaneHistory.h"

#include "TovraApi/tests/support/TestFileSystem.h"

#include <functional>
#include <gtest/gtest.h>

namespace tovra {
namespace {

class PaneHistoryTest : public ::testing::Test {
protected:
    std::shared_ptr<test::TestFileSystem> local = test::TestFileSystem::make({.isLocal = true});
    std::shared_ptr<test::TestFileSystem> archive = test::TestFileSystem::make({.name = "Archive"});

    File folder(const std::string& name) { return local->file("/" + name); }

    static std::string names(const std::deque<File>& files) {
        std::string text;
        for (const File& file : files)
            text += file.path().name();
        return text;
    }
    // The dash keeps "no folder to go to" apart from the empty string a visit answers, so a
    // refused back still shows in the joined answers.
    static std::string name(const std::optional<File>& file) { return file ? file->path().name() : "-"; }
};

TEST_F(PaneHistoryTest, Walks) {
    // Each step: what it does, what it answers ("" for visits), then items and backstack.
    using Step = std::function<std::string(PaneHistoryImpl&)>;
    const auto visit = [&](const char* n, bool clearForward = true) -> Step {
        // Captures by value because the step runs long after `visit` has returned and its
        // parameters are gone.
        return [=, this](PaneHistoryImpl& h) {
            h.visit(folder(n), clearForward);
            return std::string();
        };
    };
    const Step back = [](PaneHistoryImpl& h) { return name(h.back()); };
    const Step forward = [](PaneHistoryImpl& h) { return name(h.forward()); };
    const Step clear = [](PaneHistoryImpl& h) {
        h.clear();
        return std::string();
    };
    const Step visitArchive = [&](PaneHistoryImpl& h) {
        h.visit(archive->file("/X"), true);
        return std::string();
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        // `answers` joins what all steps returned: back then forward after A, B, C gives "B" and
        // "C", so "BC". In the "clear" row D is visited without dropping the forward entry C;
        // clear then empties the backstack and keeps just the front item, D.
        std::string answers, items, backstack;
    };
    const std::vector<Case> cases = {
        {"visits", {visit("A"), visit("B"), visit("C")}, "", "CBA", ""},
        {"back", {visit("A"), visit("B"), visit("C"), back}, "B", "BA", "C"},
        {"back, forward", {visit("A"), visit("B"), visit("C"), back, forward}, "BC", "CBA", ""},
        // Loading what back answered visits it again: nothing changes.
        {"back, load", {visit("A"), visit("B"), visit("C"), back, visit("B")}, "B", "BA", "C"},
        {"back, new visit", {visit("A"), visit("B"), visit("C"), back, visit("D")}, "B", "DBA", ""},
        {"revisit moves to front", {visit("A"), visit("B"), visit("A")}, "", "AB", ""},
        {"archive ignored", {visit("A"), visitArchive}, "", "A", ""},
        {"back in archive goes behind the last local folder",
         {visit("A"), visit("B"), visitArchive, back},
         "A",
         "A",
         "B"},
        {"back with one entry", {visit("A"), back}, "-", "A", ""},
        {"forward without backstack", {visit("A"), forward}, "-", "A", ""},
        {"clear", {visit("A"), visit("B"), visit("C"), back, visit("D", false), clear}, "B", "D", ""},
        {"clear empty", {clear}, "", "", ""},
    };
    for (const Case& c : cases) {
        PaneHistoryImpl history;
        std::string answers;
        for (const Step& step : c.steps)
            answers += step(history);
        EXPECT_EQ(answers, c.answers) << c.what;
        EXPECT_EQ(names(history.items()), c.items) << c.what;
        EXPECT_EQ(names(history.backstack()), c.backstack) << c.what;
    }
}

TEST_F(PaneHistoryTest, KeepsTwentyDistinctFolders) {
    PaneHistoryImpl history;
    // Visits f1 to f21, one more than fits, so the oldest, f1, drops off the back and f2 becomes
    // the last item.
    for (int i = 1; i <= 21; ++i)
        history.visit(folder("f" + std::to_string(i)), true);
    ASSERT_EQ(history.items().size(), 20u);
    EXPECT_EQ(history.items().front(), folder("f21"));
    EXPECT_EQ(history.items().back(), folder("f2"));

    // A saved state is held to the same rule.
    std::vector<File> saved;
    // Thirty entries with 25 distinct names: s0 to s24, then s0 to s4 again. The first twenty
    // distinct ones stay, in saved order, so the list ends at s19.
    for (int i = 0; i < 30; ++i)
        saved.push_back(folder("s" + std::to_string(i % 25)));
    const PaneHistoryImpl restored(saved);
    EXPECT_EQ(restored.items().size(), 20u);
    EXPECT_EQ(restored.items().front(), folder("s0"));
    EXPECT_EQ(restored.items().back(), folder("s19"));
    // The first occurrence of a duplicate keeps its place; keeping the later one would give "ba".
    const PaneHistoryImpl twice({folder("a"), folder("b"), folder("a")});
    EXPECT_EQ(names(twice.items()), "ab");
}

} // namespace
} // namespace tovra
