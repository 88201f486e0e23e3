/*
 * Checks what parse() makes of a text: the kind and value of the nodes, how members and elements
 * are separated, what a config may leave out compared with plain JSON, and which source positions
 * are kept. Two helpers run the parser and hand on the root, one for a single value and one for a
 * config, and most tests read that root through its typed accessors. The tests share no state, so
 * their order does not matter. Non-ASCII text is written as UTF-8 bytes in hex escapes, which
 * keeps it independent of the source encoding.
 */
#include "Nodra/Nodra.h"
#include "Platform/tests/ParamName.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace nodra;

namespace {

// Hands on the root alone, so the value has to stay usable after the caller has let go of the
// document.
ValuePtr parseValue(std::string_view text) {
    return parse(text)->root();
}

// Uses EXPECT_TRUE because the ASSERT macros need a function returning void. A root that is no
// object is therefore recorded as a failure but still returned as null, and callers dereference it
// without a check.
ObjectPtr parseConfig(std::string_view text) {
    auto root = parse(text, Options::config)->root()->asObject();
    EXPECT_TRUE(root);
    return root;
}

// One row: a text parsed as a value, the kind it must give and the value rendered cleanly.
struct ValueRow {
    const char* text;
    Kind kind;
    const char* clean;
};

// GoogleTest prints a parameter through this operator, so a failing row shows its source text
// instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const ValueRow& row) {
    return os << '"' << row.text << '"';
}

class ValueKinds : public testing::TestWithParam<ValueRow> {};

TEST_P(ValueKinds, ParsesToKindAndCleanText) {
    const ValueRow& row = GetParam();
    ValuePtr value = parseValue(row.text);
    // Has to be an ASSERT, since the lines below dereference the pointer.
    ASSERT_TRUE(value);
    EXPECT_EQ(value->kind(), row.kind) << row.text;
    EXPECT_EQ(value->renderClean(), row.clean) << row.text;
}

// Integers render in decimal whatever their spelling: 0x1F is 1 * 16 + 15 = 31. The magnitude of
// -0x8000000000000000 is 2^63, one above the int64 maximum, so the range check has to take the
// sign into account. Doubles keep a mark of their kind, as 1e3 gives 1000.0, and colours keep
// their digit count but turn to lower case. Keywords are case-sensitive, which makes True an
// identifier.
INSTANTIATE_TEST_SUITE_P(
    Table, ValueKinds,
    testing::Values(ValueRow{"0", Kind::Int, "0"}, ValueRow{"42", Kind::Int, "42"},
                    ValueRow{"-17", Kind::Int, "-17"}, ValueRow{"0x1F", Kind::Int, "31"},
                    ValueRow{"0Xff", Kind::Int, "255"}, ValueRow{"-0x10", Kind::Int, "-16"},
                    ValueRow{"9223372036854775807", Kind::Int, "9223372036854775807"},
                    ValueRow{"-9223372036854775808", Kind::Int, "-9223372036854775808"},
                    ValueRow{"0x7fffffffffffffff", Kind::Int, "9223372036854775807"},
                    ValueRow{"-0x8000000000000000", Kind::Int, "-9223372036854775808"},
                    ValueRow{"1.5", Kind::Double, "1.5"}, ValueRow{"-0.25", Kind::Double, "-0.25"},
                    ValueRow{"1e3", Kind::Double, "1000.0"}, ValueRow{"2.5E-3", Kind::Double, "0.0025"},
                    ValueRow{"1e+20", Kind::Double, "1e+20"}, ValueRow{"0.0", Kind::Double, "0.0"},
                    ValueRow{"#ff0000", Kind::Int, "#ff0000"}, ValueRow{"#80FF0000", Kind::Int, "#80ff0000"},
                    ValueRow{"\"text\"", Kind::String, "\"text\""}, ValueRow{"\"\"", Kind::String, "\"\""},
                    ValueRow{"true", Kind::Bool, "true"}, ValueRow{"false", Kind::Bool, "false"},
                    ValueRow{"null", Kind::Null, "null"}, ValueRow{"fuzzy", Kind::Identifier, "fuzzy"},
                    ValueRow{"core.lookup.mode", Kind::Identifier, "core.lookup.mode"},
                    ValueRow{"font-size_2$", Kind::Identifier, "font-size_2$"},
                    ValueRow{"True", Kind::Identifier, "True"}, ValueRow{"[]", Kind::Array, "[]"},
                    ValueRow{"[1, 2, 3]", Kind::Array, "[1, 2, 3]"}, ValueRow{"{}", Kind::Object, "{}"},
                    ValueRow{"{ a: 1 }", Kind::Object, "{\n    a: 1\n}"},
                    ValueRow{"  // lead\n 7 /* trail */ ", Kind::Int, "7"}),
    platform::test::PrintedParamName());

TEST(Parse, StringEscapes) {
    EXPECT_EQ(parseValue(R"("a\"b\\c\/d")")->asString(), "a\"b\\c/d");
    EXPECT_EQ(parseValue(R"("\b\f\n\r\t")")->asString(), "\b\f\n\r\t");
    EXPECT_EQ(parseValue(R"("\u0041\u00e9\u20AC")")->asString(), "A\xC3\xA9\xE2\x82\xAC");
    // A surrogate pair joins into one code point: 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, which
    // takes four bytes in UTF-8.
    EXPECT_EQ(parseValue(R"("\ud83d\ude00")")->asString(), "\xF0\x9F\x98\x80");
    // The length is given explicitly because a "\0" literal would compare as an empty string.
    EXPECT_EQ(parseValue(R"("\u0000")")->asString(), std::string(1, '\0'));
    // This literal is not raw, so the parser sees a real tab character, which strict JSON would
    // refuse inside a string.
    EXPECT_EQ(parseValue("\"tab\tinside\"")->asString(), "tab\tinside");
    EXPECT_EQ(parseValue("\"\xC3\xA9t\xC3\xA9\"")->asString(), "\xC3\xA9t\xC3\xA9");
}

TEST(Parse, NumbersKeepTheirValues) {
    EXPECT_EQ(parseValue("9223372036854775807")->asInt(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(parseValue("-9223372036854775808")->asInt(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(parseValue("-0x8000000000000000")->asInt(), std::numeric_limits<std::int64_t>::min());
    // The largest finite double, which must not overflow to infinity on the way in.
    EXPECT_DOUBLE_EQ(parseValue("1.7976931348623157e308")->asNumberLiteral()->doubleValue(),
                     std::numeric_limits<double>::max());
    EXPECT_DOUBLE_EQ(parseValue("-2.5e-3")->asNumberLiteral()->doubleValue(), -0.0025);
}

// A colour has the kind Int, so the static cast, which checks nothing at run time, relies on these
// texts giving integer literals. Six digits leave value() without alpha, 0x12ABEF, while asColor()
// fills in an opaque 0xFF. Eight digits carry alpha first: 0x80, then 0x12, 0xAB and 0xEF.
TEST(Parse, ColourLiteralsAreIntegersWithTheColourFlag) {
    auto rgb = std::static_pointer_cast<NodraIntLiteral>(parseValue("#12aBef"));
    EXPECT_TRUE(rgb->isColor());
    EXPECT_EQ(rgb->colorForm(), ColorForm::Rgb);
    EXPECT_EQ(rgb->value(), 0x12ABEF);
    EXPECT_EQ(rgb->asColor(), Color::fromArgb(0xFF12ABEF));
    EXPECT_EQ(rgb->asInt(), 0x12ABEF);

    auto argb = std::static_pointer_cast<NodraIntLiteral>(parseValue("#8012abef"));
    EXPECT_TRUE(argb->isColor());
    EXPECT_EQ(argb->colorForm(), ColorForm::Argb);
    EXPECT_EQ(argb->value(), 0x8012ABEF);
    ASSERT_TRUE(argb->asColor());
    EXPECT_EQ(argb->asColor()->alpha(), 0x80);
    EXPECT_EQ(argb->asColor()->red(), 0x12);
    EXPECT_EQ(argb->asColor()->green(), 0xAB);
    EXPECT_EQ(argb->asColor()->blue(), 0xEF);

    // The same digits written with 0x give the same number but no colour.
    auto plain = std::static_pointer_cast<NodraIntLiteral>(parseValue("0x12abef"));
    EXPECT_FALSE(plain->isColor());
    EXPECT_EQ(plain->asColor(), std::nullopt);
}

TEST(Parse, ConfigRootWithoutBraces) {
    auto root = parseConfig("a: 1\nb: \"two\"\n\nc: [3]\n");
    EXPECT_TRUE(root->isConfigRoot());
    EXPECT_EQ(root->keys(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(root->value("a")->asInt(), 1);
    EXPECT_EQ(root->value("b")->asString(), "two");
    EXPECT_EQ(root->value("c")->asArray()->count(), 1u);
}

TEST(Parse, EmptyConfigurations) {
    // The last text is a byte order mark alone. Each of these must give an empty object and not a
    // null root.
    for (const char* text : {"", "   \n\n", "// only a comment\n", "/* block */", "\xEF\xBB\xBF"}) {
        auto root = parseConfig(text);
        EXPECT_TRUE(root->isEmpty()) << text;
        EXPECT_FALSE(root->isNotEmpty());
    }
}

TEST(Parse, ConfigWithBracesIsAccepted) {
    auto document = parse("// JSON-like\n{ \"a\": 1, \"b\": [true] }\n", Options::config);
    auto root = document->root()->asObject();
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->isConfigRoot());
    EXPECT_EQ(root->value("a")->asInt(), 1);
    // Rendering gives back the source unchanged, including the comment before the brace and the
    // final line break.
    EXPECT_EQ(root->render(), document->text());
}

TEST(Parse, DottedKeyIsOneKey) {
    auto root = parseConfig("core.lookup.mode: fuzzy\nbehavior { theme: \"x\" }\n");
    EXPECT_EQ(root->count(), 2u);
    EXPECT_TRUE(root->contains("core.lookup.mode"));
    EXPECT_FALSE(root->contains("core"));
    EXPECT_EQ(root->value("core.lookup.mode")->asIdentifier(), "fuzzy");
    // Path steps are matched against whole keys, so three steps do not find one key that contains
    // dots. The extra parentheses are needed because the preprocessor would otherwise split the
    // macro arguments at the commas inside the braces.
    EXPECT_EQ(((*root)[{"core", "lookup", "mode"}]), nullptr);
    EXPECT_EQ(((*root)[{"core.lookup.mode"}]->asIdentifier()), "fuzzy");
    EXPECT_EQ(((*root)[{"behavior", "theme"}]->asString()), "x");
}

TEST(Parse, KeyPathLookup) {
    auto root = parseConfig("a { b { c: 1, d.e: [2] } }\nx: 3\n");
    EXPECT_EQ(((*root)[{"a", "b", "c"}]->asInt()), 1);
    EXPECT_EQ(((*root)[{"a", "b", "d.e"}]->asArray()->count()), 1u);
    EXPECT_EQ(((*root)[KeyPath{"a", "b", "c"}]->asInt()), 1);
    EXPECT_EQ(((*root)[{"a", "missing"}]), nullptr);
    EXPECT_EQ(((*root)[{"x", "y"}]), nullptr); // a step that is no object
    EXPECT_EQ(((*root)[{"a", "b", "c", "d"}]), nullptr);
    // An empty path finds nothing; it does not stand for the object itself.
    EXPECT_EQ((*root)[KeyPath{}], nullptr);
    EXPECT_EQ((*root)["x"]->asInt(), 3);
}

TEST(Parse, KeysMayBeQuotedOrKeywords) {
    // Keywords before a colon are plain key names, and the empty string is a valid key too.
    auto root = parseConfig("\"cmd+shift+k\": core.open\n\"with space\": 1\ntrue: 2\nnull: 3\n\"\": 4\n");
    EXPECT_EQ(root->keys(), (std::vector<std::string>{"cmd+shift+k", "with space", "true", "null", ""}));
    EXPECT_EQ(root->value("cmd+shift+k")->asIdentifier(), "core.open");
}

TEST(Parse, SeparatorsCommasNewlinesAndTrailingCommas) {
    // A comma followed by a line break counts as one separator, and a comma before a closing
    // bracket or brace adds no element.
    auto root = parseConfig("a: 1, b: 2,\nc: 3\nd: [1,\n 2,\n 3,\n]\ne: {x: 1,}\n");
    EXPECT_EQ(root->keys(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(root->value("d")->asArray()->count(), 3u);
    // Line breaks alone separate elements here; the nested array counts as one, which gives 3.
    EXPECT_EQ(parseValue("[\n 1\n 2\n [3, 4]\n]")->asArray()->count(), 3u);
}

TEST(Parse, ColonMayBeLeftOutOnTheSameLine) {
    auto root = parseConfig("behavior {\n  theme \"dark\"\n}\nlist [1, 2]\n");
    EXPECT_EQ(((*root)[{"behavior", "theme"}]->asString()), "dark");
    EXPECT_EQ(root->value("list")->asArray()->count(), 2u);
}

TEST(Parse, ValueMayFollowColonOnNextLine) {
    auto root = parseConfig("a:\n  1\n");
    EXPECT_EQ(root->value("a")->asInt(), 1);
}

TEST(Parse, CommentsEverywhere) {
    auto root = parseConfig("// head\na /* inline */ : /* before */ 1 // after\n/* multi\nline */ b: [ // in "
                            "array\n 2 /* x */, 3\n]\n");
    EXPECT_EQ(root->value("a")->asInt(), 1);
    EXPECT_EQ(root->value("b")->asArray()->count(), 2u);
}

TEST(Parse, BlockCommentWithLineBreakSeparatesMembers) {
    // The only line break lies inside the comment, so it has to count as the separator between the
    // two members.
    auto root = parseConfig("a: 1 /*\n*/ b: 2");
    EXPECT_EQ(root->count(), 2u);
}

TEST(Parse, CrLfLineBreaksAndByteOrderMark) {
    // The literal is split because a hex escape takes as many hex digits as follow, and the "a"
    // would be read as part of \xBF. The mark must not end up in the first key.
    auto root = parseConfig("\xEF\xBB\xBF"
                            "a: 1\r\nb: \"x\"\r\n");
    EXPECT_EQ(root->keys(), (std::vector<std::string>{"a", "b"}));
}

TEST(Parse, JsonIsAccepted) {
    const char* json = R"({"name": "Tovra", "version": [2, 2], "ratio": 0.5, "beta": false, "extra": null,
                          "nested": {"list": [{"a": 1}, {"b": -2e2}], "escaped": "\u00e9\n"}})";
    auto root = parseValue(json)->asObject();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->value("name")->asString(), "Tovra");
    EXPECT_EQ(((*root)[{"nested", "escaped"}]->asString()), "\xC3\xA9\n");
    EXPECT_DOUBLE_EQ(((*root)[{"nested", "list"}]
                          ->asArray()
                          ->elements()[1]
                          ->asObject()
                          ->value("b")
                          ->asNumberLiteral()
                          ->doubleValue()),
                     -200.0);
}

TEST(Parse, NonAsciiIdentifiersAndKeys) {
    // Split before the "e" for the same reason: it is a hex digit and would extend \x9F.
    auto root = parseConfig("gr\xC3\xB6\xC3\x9F"
                            "e: gro\xC3\x9F\n");
    EXPECT_EQ(root->value("gr\xC3\xB6\xC3\x9F"
                          "e")
                  ->asIdentifier(),
              "gro\xC3\x9F");
}

TEST(Parse, DocumentKeepsTextAndOptions) {
    auto document = parse("a: 1", Options::config);
    EXPECT_TRUE(document->isConfig());
    EXPECT_EQ(document->text(), "a: 1");
    EXPECT_EQ(document->kind(), Kind::Document);
    EXPECT_FALSE(parse("1")->isConfig());
}

TEST(Parse, StrictParseOfCleanTextThrowsNothingUnderNonStrict) {
    EXPECT_NO_THROW(parse("a: 1", Options::config | Options::nonStrict));
}

TEST(Parse, DeepNestingUpToTheLimitIsAccepted) {
    // Arrays may nest 256 deep. The config below opens only 255 objects, since its root already
    // uses one level.
    std::string text(256, '[');
    text += std::string(256, ']');
    EXPECT_NO_THROW(parse(text));
    std::string objects;
    for (int i = 0; i < 255; ++i) {
        objects += "a {";
    }
    objects += std::string(255, '}');
    EXPECT_NO_THROW(parse(objects, Options::config)); // the braceless root is the first level
}

TEST(Parse, SourceSpans) {
    auto document = parse("a: [1, \"x\"]", Options::config);
    auto array = document->root()->asObject()->value("a")->asArray();
    // Spans are byte offsets with an exclusive end. The bracket opens at 3 and closes at 10,
    // giving 3 to 11; the string with its quotes covers 7 to 9, giving 7 to 10. A value built by
    // toNodra has no source and so no span.
    EXPECT_EQ(array->sourceSpan(), (std::pair<std::size_t, std::size_t>{3, 11}));
    EXPECT_EQ(array->elements()[1]->sourceSpan(), (std::pair<std::size_t, std::size_t>{7, 10}));
    EXPECT_EQ(toNodra(1)->sourceSpan(), std::nullopt);
}

} // namespace
