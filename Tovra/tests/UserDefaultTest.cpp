/*
 * Checks typed entries over the standard store from both sides: raw values are put into the store
 * and read through an entry, or set through an entry and looked up in the store. A stored value
 * that does not fit the entry's type yields the entry's default, so the defaults here are chosen
 * to differ from what a wrong conversion would give.
 */
#include "Tovra/State/UserDefault.h"

#include "Tovra/tests/DefaultsValuePrinting.h"
#include "Tovra/tests/StandardStoreFixture.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

using Array = DefaultsValue::Array;
using Dictionary = DefaultsValue::Dictionary;

class UserDefaultTest : public test::StandardStoreFixture {};

TEST_F(UserDefaultTest, ReadsConvertOnlyExactly) {
    const UserDefault<bool> flag("flag", true);
    // Numbers are true unless zero, even 0.5. Text is not parsed: "false" reads as true.
    const struct {
        DefaultsValue stored;
        bool expected;
    } booleans[] = {
        {false, false}, {0, false}, {1.0, true}, {"yes", true}, {"false", true}, {2, true}, {0.5, true},
    };
    for (const auto& item : booleans) {
        store().set("flag", item.stored);
        EXPECT_EQ(flag.value(), item.expected) << testing::PrintToString(item.stored);
    }

    const UserDefault<std::int64_t> count("count", -7);
    // -7 marks a refused conversion. A double counts only when it is a whole number in range: 2.0
    // gives 2, 2.5 does not. -2^63 is exactly INT64_MIN, but 2^63 is one more than INT64_MAX.
    const struct {
        DefaultsValue stored;
        std::int64_t expected;
    } integers[] = {
        {2, 2},
        {2.0, 2},
        {2.5, -7},
        {"2", -7},
        {true, 1},
        {-9.223372036854775808e18, INT64_MIN},
        {9.223372036854775808e18, -7},
        {Array{2}, -7},
    };
    for (const auto& item : integers) {
        store().set("count", item.stored);
        EXPECT_EQ(count.value(), item.expected) << testing::PrintToString(item.stored);
    }

    const UserDefault<double> height("height", 0.5);
    // 2^53 + 1 is 9007199254740993, which no double holds exactly; the nearest is one less, so the
    // default is read.
    const struct {
        DefaultsValue stored;
        double expected;
    } doubles[] = {
        {120.25, 120.25}, {3, 3.0}, {(1LL << 53) + 1, 0.5}, {"12", 0.5}, {Dictionary{}, 0.5},
    };
    for (const auto& item : doubles) {
        store().set("height", item.stored);
        EXPECT_EQ(height.value(), item.expected) << testing::PrintToString(item.stored);
    }
}

TEST_F(UserDefaultTest, WritesAreReadAtOnceAndResetRestoresTheDefault) {
    const UserDefault<double> height("core.terminalHeight", 0);
    EXPECT_EQ(height.value(), 0);
    height.setValue(240.5);
    EXPECT_EQ(height.value(), 240.5);
    EXPECT_EQ(store().object("core.terminalHeight"), DefaultsValue(240.5));
    // The entry made before reopening has to find the value in the store opened now.
    reopen();
    EXPECT_EQ(height.value(), 240.5) << "written to the file";
    height.reset();
    EXPECT_EQ(height.value(), 0);
    // Reset removes the key. A stored 0 would read the same through the entry but hide a later
    // change of the default.
    EXPECT_EQ(store().object("core.terminalHeight"), std::nullopt);
}

TEST_F(UserDefaultTest, MappedEntryCallsItsDeserializerOnlyForItsStoredForm) {
    int calls = 0;
    // The first function makes the stored form, the text twice in an array; the second joins an
    // array back into one text and counts its calls.
    const MappedUserDefault<std::vector<std::string>, std::string> joined(
        "joined", "default",
        [](const std::string& text) {
            return std::vector<std::string>{text, text};
        },
        [&](const std::vector<std::string>& parts) {
            ++calls;
            std::string text;
            for (const auto& part : parts)
                text += part;
            return text;
        });

    // None of the next three values is an array of texts, so the joining function must not run.
    // That holds for the plain text "ab" too, although text is the entry's own type.
    store().set("joined", Dictionary{{"0", "a"}});
    EXPECT_EQ(joined.value(), "default");
    store().set("joined", Array{"a", 1});
    EXPECT_EQ(joined.value(), "default") << "an array holding a number is no array of texts";
    store().set("joined", "ab");
    EXPECT_EQ(joined.value(), "default");
    EXPECT_EQ(calls, 0);

    store().set("joined", Array{"a", "b"});
    EXPECT_EQ(joined.value(), "ab");
    EXPECT_EQ(calls, 1);
    joined.setValue("x");
    EXPECT_EQ(store().object("joined"), DefaultsValue(Array{"x", "x"}));
}

} // namespace
} // namespace tovra
