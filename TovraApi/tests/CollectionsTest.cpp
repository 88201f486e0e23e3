/*
 * Checks the helpers for containers, slices and countable types, mostly at their edges: empty
 * input, positions out of range, keys that occur twice. Calls are counted where a helper should
 * stop early, and the rest compare plain values.
 */
#include "TovraApi/Util/Collections.h"

#include "TovraApi/Util/ArraySlice.h"
#include "TovraApi/Util/Countable.h"

#include <gtest/gtest.h>
#include <list>
#include <string>

namespace tovra {
namespace {

TEST(CollectionsTest, PredicateTestsStopOnceTheAnswerIsKnown) {
    const std::vector<int> empty;
    // With no elements the predicate's answer doesn't matter: any is false, while all and none are
    // both true.
    EXPECT_FALSE(any(empty, [](int) { return true; }));
    EXPECT_TRUE(all(empty, [](int) { return false; }));
    EXPECT_TRUE(none(empty, [](int) { return true; }));
    EXPECT_FALSE(isNotEmpty(empty));

    const std::list<int> numbers{1, 2, 3, 4};
    int calls = 0;
    // The comma operator counts the call and then yields the comparison, so the count shows how
    // far the search went: it ends at 2, the first match.
    EXPECT_TRUE(any(numbers, [&](int n) { return ++calls, n == 2; }));
    EXPECT_EQ(calls, 2);
    calls = 0;
    EXPECT_FALSE(all(numbers, [&](int n) { return ++calls, n < 2; }));
    EXPECT_EQ(calls, 2);
    calls = 0;
    // The first element already matches, which settles the answer after one call.
    EXPECT_FALSE(none(numbers, [&](int n) { return ++calls, n == 1; }));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(isNotEmpty(numbers));
}

TEST(CollectionsTest, PartitionAndCount) {
    const std::vector<int> numbers{1, 2, 3, 4};
    // Matching elements come first in the pair, and both halves keep the order of the input.
    const auto [even, odd] = partition(numbers, [](int n) { return n % 2 == 0; });
    EXPECT_EQ(even, (std::vector<int>{2, 4}));
    EXPECT_EQ(odd, (std::vector<int>{1, 3}));
    EXPECT_EQ(count(numbers, [](int n) { return n > 1; }), 3);
}

TEST(CollectionsTest, ArrayAccess) {
    const std::vector<std::string> letters{"a", "b", "c"};
    EXPECT_FALSE(isValid(letters, -1));
    EXPECT_FALSE(isValid(letters, 3));
    EXPECT_TRUE(isValid(letters, 2));
    // Negative positions are valid arguments that find nothing, so a caller needn't check before
    // subtracting.
    EXPECT_EQ(getOpt(letters, -1), std::nullopt);
    EXPECT_EQ(getOpt(letters, 3), std::nullopt);
    EXPECT_EQ(getOpt(letters, 1), "b");

    EXPECT_EQ(takeNotEmpty(std::vector<int>{}), std::nullopt);
    EXPECT_EQ(takeNotEmpty(letters), letters);
    // Asking for more than there is gives the whole array, and a negative number gives an empty
    // one.
    EXPECT_EQ(take(letters, 10), letters);
    EXPECT_EQ(take(letters, 2), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(take(letters, -1).empty());
}

TEST(CollectionsTest, Maps) {
    const std::vector<std::string> words{"apple", "avocado", "banana"};
    // Keyed by first letter, so "apple" and "avocado" collide; toMap keeps one of them, while
    // toMultiMap further down keeps both in input order.
    const auto byInitial = toMap(words, [](const std::string& w) { return std::pair(w.front(), w); });
    EXPECT_EQ(byInitial.size(), 2u);
    EXPECT_EQ(byInitial.at('a'), "avocado"); // the later pair wins
    const auto grouped = toMultiMap(words, [](const std::string& w) { return std::pair(w.front(), w); });
    EXPECT_EQ(grouped.at('a'), (std::vector<std::string>{"apple", "avocado"}));
    EXPECT_EQ(grouped.at('b'), (std::vector<std::string>{"banana"}));

    const std::unordered_map<std::string, int> a{{"k", 1}, {"only-a", 0}};
    const std::unordered_map<std::string, int> b{{"k", 2}};
    // On a shared key the right operand wins, so swapping the operands changes the value but not
    // the set of keys.
    EXPECT_EQ((a + b).at("k"), 2);
    EXPECT_EQ((b + a).at("k"), 1);
    EXPECT_EQ((b + a).size(), 2u);
    const std::map<int, int> c{{1, 1}}, d{{1, 2}};
    EXPECT_EQ((c + d).at(1), 2);
}

struct Flags {
    unsigned bits = 0;
    // The in-place union is the operation the helpers below are tried with, on single bits so that
    // each operand stays visible in the result.
    Flags& operator|=(const Flags& other) {
        bits |= other.bits;
        return *this;
    }
    bool operator==(const Flags&) const = default;
};

TEST(CollectionsTest, ConditionalUnion) {
    const Flags a{0b01}, b{0b10};
    // unionWith returns a new value, while formUnion changes its first argument; with a false
    // condition both leave the original as it was.
    EXPECT_EQ(unionWith(a, b, false), a);
    EXPECT_EQ(unionWith(a, b, true), Flags{0b11});
    Flags set = a;
    formUnion(set, b, false);
    EXPECT_EQ(set, a);
    formUnion(set, b, true);
    EXPECT_EQ(set, Flags{0b11});
}

TEST(CollectionsTest, SlicesKeepTheArraysPositions) {
    const std::vector<int> array{0, 10, 20, 30, 40, 50, 60};
    // The end is exclusive: positions 2 to 5 hold 20, 30, 40 and 50.
    const ArraySlice<int> slice(array, 2, 6); // positions 2 to 5
    const auto from = slice.from(3);
    EXPECT_EQ(from.startIndex(), 3u);
    EXPECT_EQ(std::vector<int>(from.begin(), from.end()), (std::vector<int>{30, 40, 50}));
    // Indexing uses the position in the whole array and not an offset into the slice, so 3 is the
    // first element here.
    EXPECT_EQ(from[3], 30);
    // Leaves out the given position, where from() includes it, so after the slice's last position,
    // 5, nothing remains.
    const auto after = slice.after(3);
    EXPECT_EQ(std::vector<int>(after.begin(), after.end()), (std::vector<int>{40, 50}));
    // Positions outside the slice are clamped to it.
    EXPECT_EQ(slice.from(0).startIndex(), 2u);
    EXPECT_TRUE(slice.from(100).empty());
    EXPECT_TRUE(slice.after(5).empty());
}

TEST(CollectionsTest, CountableDefaults) {
    // Supplies count() alone; both emptiness checks must follow from it.
    struct Fixed : Countable {
        std::int64_t n;
        explicit Fixed(std::int64_t n) : n(n) {}
        std::int64_t count() const override { return n; }
    };
    EXPECT_TRUE(Fixed(0).isEmpty());
    EXPECT_FALSE(Fixed(0).isNotEmpty());
    EXPECT_TRUE(Fixed(3).isNotEmpty());
}

} // namespace
} // namespace tovra
