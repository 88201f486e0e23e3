/*
 * Checks the set of types a configuration key may have and the KeyDoc record that carries it. The
 * set is kept as bits: parse turns one word into one of them, and description turns a whole set
 * back into words.
 */
#include "TovraApi/Configuration/KeyDoc.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

using T = KeyDoc::TypeConstraints;

TEST(KeyDocTest, ParseReadsOneExactWord) {
    const std::pair<const char*, T> cases[] = {
        {"int", T::int_},      {"color", T::color}, {"double", T::double_}, {"string", T::string},
        {"boolean", T::bool_}, {"array", T::array}, {"object", T::object},  {"null", T::null},
        {"bool", T()},         {"Int", T()},        {"int, double", T()},   {"", T()},
    };
    // A word that isn't known exactly gives the empty set instead of an error: "bool" is not the
    // word for bool_, capitals count, and a list of words is not split.
    for (const auto& [word, expected] : cases)
        EXPECT_EQ(T::parse(word), expected) << word;
}

TEST(KeyDocTest, DescriptionJoinsWordsWithFinalOr) {
    const std::pair<T, const char*> cases[] = {
        {T(), ""},
        {T::color, "color"},
        {T::number, "int or double"},
        {T::nullable(T::string), "string or null"},
        {T::any, "int, color, double, string, boolean, array or object"},
        {T::nullableAny, "int, color, double, string, boolean, array, object or null"},
    };
    for (const auto& [types, expected] : cases)
        EXPECT_EQ(types.description(), expected) << types.rawValue();
}

TEST(KeyDocTest, ConstantsAndSetAlgebra) {
    // Together int and double make 5. The seven types other than null fill the bits up to 127, and
    // null adds 128, which gives 255; that is why any doesn't contain null.
    EXPECT_EQ(T::number.rawValue(), 5u);
    EXPECT_EQ(T::any.rawValue(), 127u);
    EXPECT_EQ(T::nullableAny.rawValue(), 255u);
    EXPECT_EQ(T::nullable(T::nullable(T::int_)), T::nullable(T::int_));
    EXPECT_TRUE(T::number.contains(T::double_));
    EXPECT_FALSE(T::any.contains(T::null));
    EXPECT_EQ((T{T::int_, T::double_}), T::number);
}

TEST(KeyDocTest, KeepsWhatItWasGiven) {
    const KeyDoc doc("Style density", T::string, std::vector<std::string>{"default"}, "https://example.org",
                     KeyDoc::Deprecation("gone", ConfigurationPath({"a", "b"})));
    EXPECT_EQ(doc.description(), "Style density");
    EXPECT_EQ(doc.typeConstraints(), T::string);
    EXPECT_EQ(doc.examples(), std::vector<std::string>{"default"});
    EXPECT_EQ(doc.documentationPageUrl(), "https://example.org");
    ASSERT_TRUE(doc.deprecation());
    EXPECT_EQ(doc.deprecation()->message, "gone");
    EXPECT_EQ(doc.deprecation()->newPath, ConfigurationPath({"a", "b"}));
}

} // namespace
} // namespace tovra
