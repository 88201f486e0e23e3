/*
 * Checks the value tree once it exists: reading nodes by kind, building them from host values,
 * equality, and walking and changing objects and arrays. Trees come either from parse() or from
 * builders such as toNodra, object and array, and several tests mix both to show that they behave
 * alike. Nodes are held by shared pointers, so many checks concern what follows from that: changes
 * seen through another pointer, shared values, refused cycles and sequences that outlast their
 * container. The last tests cover reads from several threads and key positions on a very long
 * line.
 */
#include "Nodra/Nodra.h"
#include "Platform/tests/ParamName.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

using namespace nodra;

namespace {

ValuePtr v(std::string_view text) {
    return parse(text)->root();
}

// Runs every reader on every row, so a reader that answers for a foreign kind is caught as well as
// one that stays silent. Kinds overlap only for numbers: 7 answers as integer and number, and a
// colour answers as integer, number and colour. An identifier is not a string.
TEST(Readers, EachReaderAnswersOnlyForItsKind) {
    struct Row {
        const char* text;
        bool object, array, string, boolean, integer, number, color, identifier, null;
    };
    const Row rows[] = {
        {"{}", true, false, false, false, false, false, false, false, false},
        {"[]", false, true, false, false, false, false, false, false, false},
        {"\"s\"", false, false, true, false, false, false, false, false, false},
        {"true", false, false, false, true, false, false, false, false, false},
        {"7", false, false, false, false, true, true, false, false, false},
        {"7.5", false, false, false, false, false, true, false, false, false},
        {"#010203", false, false, false, false, true, true, true, false, false},
        {"ident", false, false, false, false, false, false, false, true, false},
        {"null", false, false, false, false, false, false, false, false, true},
    };
    for (const Row& row : rows) {
        ValuePtr value = v(row.text);
        // Adds the row's text to the failures below, which carry no message of their own.
        SCOPED_TRACE(row.text);
        EXPECT_EQ(value->asObject() != nullptr, row.object);
        EXPECT_EQ(value->asArray() != nullptr, row.array);
        EXPECT_EQ(value->asString().has_value(), row.string);
        EXPECT_EQ(value->asBool().has_value(), row.boolean);
        EXPECT_EQ(value->asInt().has_value(), row.integer);
        EXPECT_EQ(value->asNumberLiteral() != nullptr, row.number);
        EXPECT_EQ(value->asColor().has_value(), row.color);
        EXPECT_EQ(value->asIdentifier().has_value(), row.identifier);
        EXPECT_EQ(value->isNull(), row.null);
        EXPECT_FALSE(value->isError());
    }
    // A document is its own kind: its root is read through root().
    auto document = parse("{}");
    EXPECT_EQ(document->asObject(), nullptr);
    EXPECT_TRUE(document->root()->asObject());
}

// int64Value() always gives a number: it cuts the fraction towards zero (-2.9 gives -2), clamps
// values out of range to the nearest limit and turns NaN into 0. Use asInt() where such a loss
// must be noticed.
TEST(Readers, NumberLiteralConversions) {
    EXPECT_EQ(v("42")->asNumberLiteral()->int64Value(), 42);
    EXPECT_DOUBLE_EQ(v("42")->asNumberLiteral()->doubleValue(), 42.0);
    EXPECT_FLOAT_EQ(v("42")->asNumberLiteral()->floatValue(), 42.0f);
    EXPECT_EQ(v("2.9")->asNumberLiteral()->int64Value(), 2);
    EXPECT_EQ(v("-2.9")->asNumberLiteral()->int64Value(), -2);
    EXPECT_FLOAT_EQ(v("2.5")->asNumberLiteral()->floatValue(), 2.5f);
    EXPECT_EQ(v("1e300")->asNumberLiteral()->int64Value(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(v("-1e300")->asNumberLiteral()->int64Value(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(toNodra(std::nan(""))->int64Value(), 0);
    EXPECT_EQ(v("#ff0000")->asNumberLiteral()->int64Value(), 0xFF0000); // a colour gives its number
}

// Unlike int64Value(), asInt() refuses a double it cannot give exactly. The lower limit is
// accepted because -2^63 has an exact double, whereas the upper limit, 2^63 - 1, has none and
// rounds up out of range.
TEST(Readers, AsIntReadsDoublesThatAreWholeNumbers) {
    const std::pair<const char*, std::optional<std::int64_t>> rows[] = {
        {"13.0", 13},
        {"1e3", 1000},
        {"-2.0", -2},
        {"-0.0", 0},
        {"-9223372036854775808.0", std::numeric_limits<std::int64_t>::min()},
        {"7.5", std::nullopt},
        {"-0.5", std::nullopt},
        {"9223372036854775807.0", std::nullopt}, // the double is 2^63: out of range
        {"1e300", std::nullopt},
    };
    for (const auto& [text, expected] : rows) {
        EXPECT_EQ(v(text)->asInt(), expected) << text;
    }
    EXPECT_EQ(toNodra(std::nan(""))->asInt(), std::nullopt);
    EXPECT_EQ(toNodra(INFINITY)->asInt(), std::nullopt);
    // What toNodra writes for a double reads back as the integer, however it is spelled.
    EXPECT_EQ(v(toNodra(13.0)->render())->asInt(), 13);
}

TEST(Construction, ToNodraForHostValues) {
    // A string literal must become a string: C++ prefers the built-in conversion from pointer to
    // bool over one to a string class, so a careless change to the overloads could turn this into
    // true.
    EXPECT_EQ(toNodra("text")->value(), "text");
    EXPECT_EQ(toNodra(std::string("s"))->value(), "s");
    EXPECT_EQ(toNodra(std::string_view("sv"))->value(), "sv");
    EXPECT_TRUE(toNodra(true)->value());
    EXPECT_EQ(toNodra(nullptr)->kind(), Kind::Null);
    EXPECT_EQ(toNodra(7)->value(), 7);
    EXPECT_EQ(toNodra(std::int32_t{-7})->value(), -7);
    // Lies above the int32 maximum, so it has to be widened to 64 bits without passing through a
    // signed 32-bit type.
    EXPECT_EQ(toNodra(std::uint32_t{4'000'000'000u})->value(), 4'000'000'000);
    EXPECT_EQ(toNodra(std::int64_t{INT64_MIN})->value(), INT64_MIN);
    EXPECT_EQ(toNodra(std::uint64_t{INT64_MAX})->value(), INT64_MAX);
    // 2^63 is the first unsigned value that does not fit into int64; it throws and does not wrap
    // to a negative number.
    EXPECT_THROW(toNodra(std::uint64_t{1} << 63), std::out_of_range);
    EXPECT_EQ(toNodra(std::int16_t{-3})->value(), -3);
    EXPECT_EQ(toNodra(std::uint8_t{250})->value(), 250);
    EXPECT_EQ(toNodra(1.5)->value(), 1.5);
    // 1.5 is exact in binary, so the float widens to the same double and a plain comparison is
    // enough.
    EXPECT_EQ(toNodra(1.5f)->value(), 1.5);
    EXPECT_EQ(toNodra(1.5f)->kind(), Kind::Double);
    EXPECT_EQ(toNodra(0)->kind(), Kind::Int);

    // The alpha decides the form: an opaque colour is written with six digits, any other with
    // eight. Dropping the alpha of 0x00000001 would make it read back as opaque, so its leading
    // zeros must stay.
    auto opaque = toNodra(Color::fromRgb(0x336699));
    EXPECT_TRUE(opaque->isColor());
    EXPECT_EQ(opaque->colorForm(), ColorForm::Rgb);
    EXPECT_EQ(opaque->render(), "#336699");
    EXPECT_EQ(opaque->asColor(), Color::fromArgb(0xFF336699));
    auto translucent = toNodra(Color::fromArgb(0x80336699));
    EXPECT_EQ(translucent->colorForm(), ColorForm::Argb);
    EXPECT_EQ(translucent->render(), "#80336699");
    EXPECT_EQ(translucent->asColor(), Color::fromArgb(0x80336699));
    EXPECT_EQ(toNodra(Color::fromArgb(0x00000001))->render(), "#00000001");
}

TEST(Construction, RenderOfScalars) {
    EXPECT_EQ(toNodra("a\"b\\c\n\t\x01")->render(), "\"a\\\"b\\\\c\\n\\t\\u0001\"");
    EXPECT_EQ(toNodra("caf\xC3\xA9")->render(), "\"caf\xC3\xA9\"");
    EXPECT_EQ(toNodra("bad\xFF")->render(), "\"bad\\ufffd\"");
    EXPECT_EQ(toNodra(-12)->render(), "-12");
    EXPECT_EQ(toNodra(2.0)->render(), "2.0");
    EXPECT_EQ(toNodra(0.1)->render(), "0.1");
    EXPECT_EQ(toNodra(1e300)->render(), "1e+300");
    EXPECT_EQ(toNodra(-0.0)->render(), "-0.0");
    EXPECT_EQ(toNodra(std::numeric_limits<double>::infinity())->render(), "null");
    EXPECT_EQ(toNodra(false)->render(), "false");
    EXPECT_EQ(toNodra(nullptr)->render(), "null");
}

struct EqualityRow {
    const char* a;
    const char* b;
    bool equal;
};

// Writes the expected relation as well, for example "1" != "1.0", so a failing row explains
// itself.
std::ostream& operator<<(std::ostream& os, const EqualityRow& row) {
    return os << '"' << row.a << "\" " << (row.equal ? "==" : "!=") << " \"" << row.b << '"';
}

class Equality : public testing::TestWithParam<EqualityRow> {};

// Compares in both directions, since equality has to be symmetric.
TEST_P(Equality, Rule) {
    const auto& row = GetParam();
    EXPECT_EQ(*v(row.a) == *v(row.b), row.equal) << row.a << " vs " << row.b;
    EXPECT_EQ(*v(row.b) == *v(row.a), row.equal) << row.b << " vs " << row.a;
}

// Numbers of different kinds differ, so 1 is not 1.0, but the spelling does not matter: 0x10
// equals 16. Colours compare by their full ARGB value, which makes #ff0000 equal to #ffff0000, and
// they never equal a plain integer, even with the same number, 16711680. Strings compare after
// escapes are decoded but without Unicode normalisation. The order of members is ignored, the
// order of elements is not.
INSTANTIATE_TEST_SUITE_P(
    Table, Equality,
    testing::Values(EqualityRow{"1", "1", true}, EqualityRow{"1", "1.0", false},
                    EqualityRow{"1.0", "1.00", true}, EqualityRow{"0x10", "16", true},
                    EqualityRow{"1e2", "100.0", true}, EqualityRow{"0.0", "-0.0", true},
                    EqualityRow{"#ff0000", "#ffff0000", true}, EqualityRow{"#ff0000", "#FF0000", true},
                    EqualityRow{"#ff0000", "#80ff0000", false}, EqualityRow{"#ff0000", "16711680", false},
                    EqualityRow{"#ff0000", "0xff0000", false}, EqualityRow{"\"a\"", "\"a\"", true},
                    EqualityRow{"\"a\"", "\"\\u0061\"", true}, EqualityRow{"\"a\"", "a", false},
                    EqualityRow{"\"\xC3\xA9\"", "\"e\xCC\x81\"", false}, EqualityRow{"a", "a", true},
                    EqualityRow{"true", "true", true}, EqualityRow{"true", "false", false},
                    EqualityRow{"null", "null", true}, EqualityRow{"null", "false", false},
                    EqualityRow{"[1, 2]", "[1, 2]", true}, EqualityRow{"[1, 2]", "[2, 1]", false},
                    EqualityRow{"[1]", "[1, 1]", false}, EqualityRow{"{a: 1, b: 2}", "{b: 2, a: 1}", true},
                    EqualityRow{"{a: 1}", "{a: 1, b: 2}", false}, EqualityRow{"{a: 1}", "{a: 2}", false},
                    EqualityRow{"{a: {b: [1, {c: null}]}}", "{a: {b: [1, {c: null}]}}", true},
                    EqualityRow{"{}", "[]", false}, EqualityRow{"{}", "{ /* nothing */ }", true}),
    platform::test::PrintedParamName());

TEST(Equality, DocumentsCompareTheirRootsAndErrorValuesEqualNothing) {
    EXPECT_EQ(*parse("a: 1", Options::config), *parse("{a: 1} // braces", Options::config));
    EXPECT_NE(*parse("1"), *parse("2"));
    try {
        // Non-strict parsing still throws here, but the exception carries the document, with an
        // error value where the value of "a" should be. Such a value is not equal even to itself,
        // so code that compares trees cannot count on identity.
        parse("a: }", Options::config | Options::nonStrict);
        FAIL();
    } catch (const NodraNonStrictParsingError& error) {
        ValuePtr bad = error.document()->root()->asObject()->value("a");
        ASSERT_TRUE(bad->isError());
        EXPECT_FALSE(*bad == *bad);
    }
    EXPECT_TRUE(equal(nullptr, nullptr));
    EXPECT_FALSE(equal(toNodra(1), nullptr));
    EXPECT_TRUE(equal(toNodra(1), v("1")));
    // An empty config and an empty braced object are equal, so the form of the root plays no part.
    EXPECT_EQ(*emptyConfig(), *emptyObject());
}

// keys(), forEach(), sequence() and the range loop must agree on one order, that of the source and
// not the alphabet. A sequence that has run out keeps returning nullopt.
TEST(Objects, AccessorsInOrder) {
    auto root = parse("b: 1\na: \"x\"\nc: [true]\n", Options::config)->root()->asObject();
    EXPECT_EQ(root->count(), 3u);
    EXPECT_TRUE(root->isNotEmpty());
    EXPECT_EQ(root->keys(), (std::vector<std::string>{"b", "a", "c"}));

    std::vector<std::string> seen;
    root->forEach(
        [&](const std::string& key, const ValuePtr& value) { seen.push_back(key + "=" + value->render()); });
    EXPECT_EQ(seen, (std::vector<std::string>{"b=1", "a=\"x\"", "c=[true]"}));

    seen.clear();
    auto sequence = root->sequence();
    while (auto pair = sequence.next()) {
        seen.push_back(pair->first);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(sequence.next(), std::nullopt);

    seen.clear();
    for (auto [key, value] : *root) {
        seen.push_back(key);
        EXPECT_TRUE(value);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "a", "c"}));
}

TEST(Objects, ForEachMayChangeTheObject) {
    auto o = object({{"a", toNodra(1)}, {"b", toNodra(2)}});
    // The callback adds members during the walk, yet only "a" and "b" are visited. Visiting the
    // new ones too would add "axx" and so on without end.
    o->forEach([&](const std::string& key, const ValuePtr&) { o->set(key + "x", toNodra(0)); });
    EXPECT_EQ(o->keys(), (std::vector<std::string>{"a", "b", "ax", "bx"}));
}

// A position holds byte offset, line and column. The quoted key starts at 9, after the nine bytes
// of line one, and its range includes quotes and backslashes: 16 bytes, so it ends at 25. text()
// gives the decoded key instead.
TEST(Objects, KeyNodes) {
    const std::string text = "plain: 1\n\"quoted \\\"key\\\"\": 2\n  \xC3\xA9t\xC3\xA9.x: 3\n";
    auto document = parse(text, Options::config);
    auto root = document->root()->asObject();

    auto plain = root->keyNode("plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->kind(), Kind::Identifier);
    EXPECT_EQ(plain->text(), "plain");
    EXPECT_EQ(plain->range(), (TextRange{{0, 1, 1}, {5, 1, 6}}));

    auto quoted = root->keyNode("quoted \"key\"");
    ASSERT_TRUE(quoted);
    EXPECT_EQ(quoted->text(), "quoted \"key\"");
    EXPECT_EQ(quoted->range()->start, (TextPosition{9, 2, 1}));
    EXPECT_EQ(quoted->range()->end, (TextPosition{25, 2, 17}));

    auto accented = root->keyNode("\xC3\xA9t\xC3\xA9.x");
    ASSERT_TRUE(accented);
    EXPECT_EQ(accented->range()->start, (TextPosition{31, 3, 3}));
    // Bytes and columns part here: the key takes 7 bytes, 31 to 38, but 5 code points, columns 3
    // to 8. In UTF-16 it is 5 units long.
    EXPECT_EQ(accented->range()->end, (TextPosition{38, 3, 8}));
    EXPECT_EQ(accented->range()->utf16(text), (Utf16Range{31, 5}));

    EXPECT_EQ(root->keyNode("missing"), nullptr);
    root->set("added", toNodra(1));
    // Keys that were set by code have no place in the source and so no key node, even in a parsed
    // object.
    EXPECT_EQ(root->keyNode("added"), nullptr);
    EXPECT_EQ(object({{"a", toNodra(1)}})->keyNode("a"), nullptr);
}

TEST(Objects, SetKeepsPlaceAndAppendsNewKeys) {
    auto o = object({{"a", toNodra(1)}, {"b", toNodra(2)}});
    o->set("a", toNodra("one"));
    o->set("c", toNodra(3));
    EXPECT_EQ(o->keys(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(o->value("a")->asString(), "one");
    // When building from a list the last duplicate wins, whereas strict parsing refuses a repeated
    // key.
    EXPECT_EQ(object({{"a", toNodra(1)}, {"a", toNodra(2)}})->value("a")->asInt(), 2);
}

TEST(Objects, SetAtCreatesObjects) {
    auto o = emptyConfig();
    o->setAt({"behavior", "theme"}, toNodra("dark"));
    // The second call has to reuse the object made by the first; replacing it would lose the
    // theme.
    o->setAt({"behavior", "size"}, toNodra(3));
    o->set("x", toNodra(1));
    o->setAt({"x", "y"}, toNodra(2)); // a non-object step is replaced by an object
    EXPECT_EQ(((*o)[{"behavior", "theme"}]->asString()), "dark");
    EXPECT_EQ(((*o)[{"x", "y"}]->asInt()), 2);
    EXPECT_EQ(o->render(), "behavior: {\n    theme: \"dark\"\n    size: 3\n}\nx: {\n    y: 2\n}\n");
    // An empty path names no member to set, so it is refused.
    EXPECT_THROW(o->setAt({}, toNodra(1)), std::invalid_argument);
}

TEST(Objects, Remove) {
    auto o = object({{"a", toNodra(1)}, {"b", toNodra(2)}, {"c", toNodra(3)}});
    EXPECT_TRUE(o->remove("b"));
    EXPECT_FALSE(o->remove("b"));
    EXPECT_EQ(o->keys(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(o->value("c")->asInt(), 3);
}

TEST(Objects, LargeObjectsLookUpByIndex) {
    auto o = emptyObject();
    for (int i = 0; i < 1000; ++i) {
        o->set("key" + std::to_string(i), toNodra(i));
    }
    for (int i = 0; i < 1000; i += 37) {
        EXPECT_EQ(o->value("key" + std::to_string(i))->asInt(), i);
    }
    // Removing a member moves the later ones forward, so "key501" checks that lookups still reach
    // the right member afterwards.
    EXPECT_TRUE(o->remove("key500"));
    EXPECT_EQ(o->value("key500"), nullptr);
    EXPECT_EQ(o->value("key501")->asInt(), 501);
    EXPECT_EQ(o->count(), 999u);
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text += "k" + std::to_string(i) + ": " + std::to_string(i) + "\n";
    }
    text += "k17: 0\n";
    EXPECT_THROW(parse(text, Options::config), NodraParsingError); // duplicate found through the index
}

TEST(Objects, InvalidValuesAreRejected) {
    auto o = emptyObject();
    EXPECT_THROW(o->set("a", nullptr), std::invalid_argument);
    EXPECT_THROW(array({toNodra(1), nullptr}), std::invalid_argument);
    auto inner = emptyObject();
    o->set("inner", inner);
    // The object already contains inner, so this would close a cycle. Shared pointers in a cycle
    // are never freed, and a recursive walk over it would not end. The check must also look inside
    // a new container, as the array two lines below shows.
    EXPECT_THROW(inner->set("cycle", o), std::invalid_argument);
    EXPECT_THROW(o->set("self", o), std::invalid_argument);
    EXPECT_THROW(inner->set("arr", array({o})), std::invalid_argument);
    // Sharing a value in two places is allowed.
    auto shared = toNodra(5);
    o->set("x", shared);
    o->set("y", shared);
    // Compares pointers: both members hold the same node, not two equal copies.
    EXPECT_EQ(o->value("x"), o->value("y"));
}

TEST(Objects, DocumentsAreStoredAsTheirRoot) {
    auto o = emptyObject();
    o->set("d", parse("[1]"));
    EXPECT_EQ(o->value("d")->kind(), Kind::Array);
    EXPECT_EQ(array({parse("2")})->elements()[0]->kind(), Kind::Int);
}

TEST(Objects, ReferenceSemantics) {
    auto document = parse("a { b: 1 }", Options::config);
    // Changes the tree through a pointer obtained from the document, and the next line reads the
    // change from the root again, so accessors must not hand out copies.
    document->root()->asObject()->value("a")->asObject()->set("b", toNodra(2));
    EXPECT_EQ(((*document->root()->asObject())[{"a", "b"}]->asInt()), 2);
}

TEST(Arrays, Accessors) {
    auto a = v("[1, \"two\", [3]]")->asArray();
    EXPECT_EQ(a->count(), 3u);
    EXPECT_FALSE(a->isEmpty());
    EXPECT_EQ((*a)[0]->asInt(), 1);
    EXPECT_EQ((*a)[1]->asString(), "two");
    EXPECT_EQ((*a)[3], nullptr);
    std::vector<Kind> kinds;
    a->forEach([&](const ValuePtr& element) { kinds.push_back(element->kind()); });
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Int, Kind::String, Kind::Array}));
    kinds.clear();
    auto sequence = a->sequence();
    // Null marks the end of the sequence. This is unambiguous because null pointers are refused as
    // elements, and a null literal is a node of its own.
    while (ValuePtr element = sequence.next()) {
        kinds.push_back(element->kind());
    }
    EXPECT_EQ(kinds.size(), 3u);
    EXPECT_EQ(sequence.next(), nullptr);
    int count = 0;
    for (const ValuePtr& element : *a) {
        count += element ? 1 : 0;
    }
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(array({})->isEmpty());
}

TEST(Sequences, OutliveTheirContainer) {
    // The array and its document are temporaries that are gone after this line, so the sequence
    // has to keep alive what it walks.
    NodraArraySequence elements = v("[1, 2]")->asArray()->sequence();
    EXPECT_EQ(elements.next()->asInt(), 1);
    NodraObjectSequence pairs = parse("a: 1", Options::config)->root()->asObject()->sequence();
    EXPECT_EQ(pairs.next()->first, "a");
}

TEST(Threads, ConstReadsOfOneDocumentFromManyThreads) {
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text += "k" + std::to_string(i) + " { v: " + std::to_string(i) + " }\n";
    }
    auto document = parse(text, Options::config);
    auto root = document->root()->asObject();
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        // Capturing by reference is valid because all threads are joined before the locals go out
        // of scope. Failures are counted in an atomic and checked once at the end.
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                auto key = root->keyNode("k" + std::to_string(i));
                // Each key stands on its own line, so key i is on line i + 1. The null check comes
                // first because the range is read through the pointer.
                if (!key || key->range()->start.line != static_cast<std::size_t>(i + 1) ||
                    (*root)[{"k" + std::to_string(i), "v"}]->asInt() != i) {
                    ++failures;
                }
            }
            if (document->render() != document->text()) {
                ++failures;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
}

} // namespace

namespace {

TEST(Objects, KeyRangesOnOneVeryLongLine) {
    // A minified file: every key on line 1; columns count code points ("é" is one).
    std::string text = "{";
    std::vector<std::size_t> columns;
    // The brace takes column 1, so the first key starts at 2. Its text "é0":1 is six columns wide,
    // which leads to 8, and the comma moves the second key to 9.
    std::size_t column = 2;
    for (int i = 0; i < 20000; ++i) {
        if (i > 0) {
            text += ",";
            ++column;
        }
        const std::string key = "\xC3\xA9" + std::to_string(i);
        columns.push_back(column);
        text += "\"" + key + "\":1";
        column += 1 + (key.size() - 1) + 1 + 2; // quotes, key (é is 2 bytes, 1 column), colon, value
    }
    text += "}";
    auto root = parse(text)->root()->asObject();
    for (int i = 0; i < 20000; ++i) {
        const auto range = root->keyNode("\xC3\xA9" + std::to_string(i))->range();
        // ASSERT stops at the first wrong key; otherwise one slip in the count could report
        // thousands of failures.
        ASSERT_EQ(range->start.line, 1u);
        ASSERT_EQ(range->start.column, columns[static_cast<std::size_t>(i)]) << i;
    }
}

} // namespace
