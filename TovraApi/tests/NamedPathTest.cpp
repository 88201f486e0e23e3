/*
 * Checks the stored form of named path lists in both directions: what serialize writes is compared
 * with parsed text, and what deserialize reads back is compared with the original list. A name is
 * optional, and an absent name and an empty one have to stay different through the round trip.
 * Equality and hashing are held to the same distinction.
 */
#include "TovraApi/Configuration/NamedPath.h"

#include <gtest/gtest.h>
#include <unordered_set>

namespace tovra {
namespace {

nodra::ValuePtr parsePaths(const std::string& text) {
    return nodra::parse(text)->root();
}

TEST(NamedPathTest, SerializeWritesNameOnlyWhenPresentAndFirst) {
    const auto value = NamedPath::serialize({{"Downloads", "~/Downloads"}, {std::nullopt, "/tmp"}});
    EXPECT_TRUE(value->equals(*parsePaths(R"([{name: "Downloads", path: "~/Downloads"}, {path: "/tmp"}])")));
    const auto first = (*value->asArray())[0]->asObject();
    EXPECT_EQ(first->keys(), (std::vector<std::string>{"name", "path"}));
    EXPECT_EQ((*value->asArray())[1]->asObject()->keys(), std::vector<std::string>{"path"});
}

TEST(NamedPathTest, RoundTripKeepsOrderAndEmptyNames) {
    const std::vector<std::vector<NamedPath>> lists = {
        {},
        {{std::nullopt, "relative/path"}, {"", "~"}, {"Home", "~/"}, {"Root", "/"}},
    };
    for (const auto& list : lists) {
        const auto value = NamedPath::serialize(list);
        // The empty list has to come out as an array too, because deserialize answers nothing for
        // a value that is not one.
        ASSERT_TRUE(value->asArray());
        EXPECT_EQ(NamedPath::deserialize(*value), list);
    }
}

TEST(NamedPathTest, DeserializeSkipsMalformedElements) {
    const auto list = NamedPath::deserialize(*parsePaths(
        R"(["text", {name: "x"}, {path: 3}, {path: "~/Downloads"}, {name: 5, path: "/a", extra: true}])"));
    ASSERT_TRUE(list);
    // Three of the five elements drop out: the bare text, the one without a path and the one whose
    // path is a number. A name of the wrong type costs only the name, so the last element survives
    // as a plain "/a".
    EXPECT_EQ(*list, (std::vector<NamedPath>{{std::nullopt, "~/Downloads"}, {std::nullopt, "/a"}}));
}

TEST(NamedPathTest, DeserializeOfNonArrayGivesNothing) {
    for (const char* text : {R"("/a")", R"({path: "/a"})", "3", "true", "null"})
        EXPECT_FALSE(NamedPath::deserialize(*parsePaths(text))) << text;
}

TEST(NamedPathTest, EqualityAndHashTellAbsentFromEmptyName) {
    const NamedPath none{std::nullopt, "/a"};
    const NamedPath empty{"", "/a"};
    EXPECT_NE(none, empty);
    EXPECT_EQ(none, (NamedPath{std::nullopt, "/a"}));
    // The third element repeats the first, so three insertions leave two members.
    const std::unordered_set<NamedPath> set = {none, empty, NamedPath{std::nullopt, "/a"}};
    EXPECT_EQ(set.size(), 2u);
}

} // namespace
} // namespace tovra
