/*
 * Checks what a caller learns from a text that does not parse: the message, the byte range, the
 * line and the column. One parameterized test runs two tables of rows against the strict parser,
 * which throws at the first error. The tests after it cover Options::nonStrict, which collects the
 * errors in text order beside a document that still renders the same text, and the nesting limit,
 * tried with huge inputs and on a thread with a small stack. Offsets count bytes from 0, while
 * lines and columns start at 1 and a column counts characters.
 */
#include "Nodra/Nodra.h"
#include "Platform/tests/ParamName.h"

#include <gtest/gtest.h>
#include <pthread.h>

using namespace nodra;

namespace {

// `begin` and `end` are byte offsets with `end` excluded; they are equal when what was found has
// no text to mark, a line break or the end of the text, as in "a\nb: 1" with 1 and 1. `line` and
// `column` belong to `begin`, and `message` comes without the position that what() puts in front.
struct ErrorRow {
    std::string text;
    Options options;
    std::string message;
    std::size_t begin;
    std::size_t end;
    std::size_t line;
    std::size_t column;
};

std::ostream& operator<<(std::ostream& os, const ErrorRow& row) {
    return os << '"' << row.text << '"';
}

// Empty, as it only ties the rows to the test: both instantiations below run the same checks under
// their own prefix, Table and HandWritten.
class StrictErrors : public testing::TestWithParam<ErrorRow> {};

TEST_P(StrictErrors, MessageAndRange) {
    const ErrorRow& row = GetParam();
    try {
        parse(row.text, row.options);
        FAIL() << "no error for " << row.text;
    } catch (const NodraParsingError& error) {
        EXPECT_EQ(error.message(), row.message);
        EXPECT_EQ(error.range().start.offset, row.begin);
        EXPECT_EQ(error.range().end.offset, row.end);
        EXPECT_EQ(error.range().start.line, row.line);
        EXPECT_EQ(error.range().start.column, row.column);
        EXPECT_EQ(std::string(error.what()), "line " + std::to_string(row.line) + ", column " +
                                                 std::to_string(row.column) + ": " + row.message);
    }
}

// With this option the root's pairs can stand without braces, and an empty text is legal.
constexpr Options C = Options::config;
// Without options the text must hold exactly one value: an empty one fails, and so does "1 2" at
// its second number.
constexpr Options V = Options::none;

INSTANTIATE_TEST_SUITE_P(
    Table, StrictErrors,
    testing::Values(
        ErrorRow{"theme }", C, "Expected ':' or a value after key 'theme', found '}'", 6, 7, 1, 7},
        ErrorRow{"theme: }", C, "Expected a value after 'theme:', found '}'", 7, 8, 1, 8},
        ErrorRow{"a\nb: 1", C, "Expected ':' or a value after key 'a', found a line break", 1, 1, 1, 2},
        ErrorRow{"a:\n", C, "Expected a value after 'a:', found the end of the text", 3, 3, 2, 1},
        ErrorRow{"a: 1\nb: 2 3", C, "Expected ',' or a line break after the value of 'b', found the number 3",
                 10, 11, 2, 6},
        ErrorRow{"x { b: 2 3 }", C,
                 "Expected ',', a line break or '}' after the value of 'b', found the number 3", 9, 10, 1,
                 10},
        ErrorRow{"a: \"abc", C, "Unterminated string: expected '\"' before the end of the line", 3, 7, 1, 4},
        ErrorRow{"a: \"abc\nb: 1", C, "Unterminated string: expected '\"' before the end of the line", 3, 7,
                 1, 4},
        ErrorRow{
            "a: \"x\\qy\"", C,
            "Invalid escape '\\q' in a string (escapes are \\\" \\\\ \\/ \\b \\f \\n \\r \\t and \\uXXXX)", 5,
            7, 1, 6},
        ErrorRow{"a: \"\\u12\"", C,
                 "Invalid escape '\\u12' in a string: expected four hexadecimal digits after '\\u'", 4, 8, 1,
                 5},
        ErrorRow{"a: \"\\ud800\"", C, "Unpaired surrogate '\\ud800' in a string", 4, 10, 1, 5},
        ErrorRow{"a: \"x\x01\"", C,
                 "Control character U+0001 in a string: write it as an escape such as \\n or \\u0001", 5, 6,
                 1, 6},
        ErrorRow{"a: \"\xFF\"", C, "Invalid UTF-8 byte 0xFF in a string", 4, 5, 1, 5},
        ErrorRow{"// \xC3\n", C, "Invalid UTF-8 byte 0xC3 in a comment", 3, 4, 1, 4},
        ErrorRow{"a: \xFF", C, "Expected a value after 'a:', found the invalid UTF-8 byte 0xFF", 3, 4, 1, 4},
        ErrorRow{"a: 01", C, "Invalid number '01': a number cannot begin with 0 (write 0x for hexadecimal)",
                 3, 5, 1, 4},
        ErrorRow{"a: 1.", C, "Invalid number '1.': expected a digit after '.'", 3, 5, 1, 4},
        ErrorRow{"a: 1e", C, "Invalid number '1e': expected a digit in the exponent", 3, 5, 1, 4},
        ErrorRow{"a: -", C, "Invalid number '-': expected a digit after '-'", 3, 4, 1, 4},
        ErrorRow{"a: 0x", C, "Invalid number '0x': expected hexadecimal digits after '0x'", 3, 5, 1, 4},
        ErrorRow{"a: 12px", C, "Invalid number '12px': unexpected character after the number", 3, 7, 1, 4},
        ErrorRow{
            "a: 99999999999999999999", C,
            "Integer 99999999999999999999 is out of range (from -9223372036854775808 to 9223372036854775807)",
            3, 23, 1, 4},
        ErrorRow{
            "a: -9223372036854775809", C,
            "Integer -9223372036854775809 is out of range (from -9223372036854775808 to 9223372036854775807)",
            3, 23, 1, 4},
        ErrorRow{
            "a: 0x8000000000000000", C,
            "Integer 0x8000000000000000 is out of range (from -0x8000000000000000 to 0x7fffffffffffffff)", 3,
            21, 1, 4},
        ErrorRow{"a: 1e999", C, "Number 1e999 is out of range", 3, 8, 1, 4},
        ErrorRow{"a: -1e999", C, "Number -1e999 is out of range", 3, 9, 1, 4},
        ErrorRow{"a: #12345", C,
                 "Invalid colour '#12345': expected 6 or 8 hexadecimal digits (#RRGGBB or #AARRGGBB)", 3, 9,
                 1, 4},
        ErrorRow{"a: #12345g", C,
                 "Invalid colour '#12345g': expected 6 or 8 hexadecimal digits (#RRGGBB or #AARRGGBB)", 3, 10,
                 1, 4},
        ErrorRow{"a: 1\na: 2", C, "Duplicate key 'a' (first defined on line 1, column 1)", 5, 6, 2, 1},
        ErrorRow{"a: [1, 2", C, "Expected ']' to close the array opened on line 1, found the end of the text",
                 8, 8, 1, 9},
        ErrorRow{"a: [1\nb: 2", C, "Expected ']' to close the array opened on line 1, found the key 'b'", 6,
                 7, 2, 1},
        ErrorRow{"a {\n b: 1\n", C,
                 "Expected '}' to close the object opened on line 1, found the end of the text", 10, 10, 3,
                 1},
        ErrorRow{"a: { b: 1 ]", C, "Expected '}' to close the object opened on line 1, found ']'", 10, 11, 1,
                 11},
        ErrorRow{"/* open", C, "Unterminated comment: expected '*/' before the end of the text", 0, 7, 1, 1},
        ErrorRow{"a: @", C, "Expected a value after 'a:', found '@'", 3, 4, 1, 4},
        ErrorRow{"a: 'x'", C, "Expected a value after 'a:', found \"'\" (strings use double quotes)", 3, 4, 1,
                 4},
        ErrorRow{"a: ]", C, "Expected a value after 'a:', found ']'", 3, 4, 1, 4},
        ErrorRow{"}", C, "Expected a key, found '}'", 0, 1, 1, 1},
        ErrorRow{"a: 1,, b: 2", C, "Expected a key, found ','", 5, 6, 1, 6},
        ErrorRow{"1: x", C, "Expected a key, found the number 1", 0, 1, 1, 1},
        ErrorRow{"x { 1 }", C, "Expected a key or '}', found the number 1", 4, 5, 1, 5},
        ErrorRow{"a.: 1", C,
                 "Invalid identifier 'a.': dots must separate non-empty parts (quote the key to use it as "
                 "written)",
                 0, 2, 1, 1},
        ErrorRow{"a..b: 1", C,
                 "Invalid identifier 'a..b': dots must separate non-empty parts (quote the key to use it as "
                 "written)",
                 0, 4, 1, 1},
        ErrorRow{"\xC3\xA9: }", C, "Expected a value after '\xC3\xA9:', found '}'", 4, 5, 1, 4},
        ErrorRow{"\t\xEF\xBB\xBF"
                 "a: 1",
                 C, "Expected a key, found the invisible character U+FEFF (byte order mark)", 1, 4, 1, 2},
        ErrorRow{"a: [1,, 2]", C, "Expected a value or ']', found ','", 6, 7, 1, 7},
        ErrorRow{"", V, "Expected a value, found the end of the text", 0, 0, 1, 1},
        ErrorRow{"1 2", V, "Expected the end of the text after the value, found the number 2", 2, 3, 1, 3},
        ErrorRow{"[1 2]", V, "Expected ',', a line break or ']' after an array element, found the number 2",
                 3, 4, 1, 4},
        ErrorRow{"{\"a\": 1} x", V, "Expected the end of the text after the value, found 'x'", 9, 10, 1, 10},
        ErrorRow{"{a: 1", V, "Expected '}' to close the object opened on line 1, found the end of the text",
                 5, 5, 1, 6},
        ErrorRow{"{\"s\": \"a very long string that goes on and on and on and on\" 1}", V,
                 "Expected ',', a line break or '}' after the value of 's', found the number 1", 61, 62, 1,
                 62},
        ErrorRow{"[\"a very long string that goes on and on and on and on\" x]", V,
                 "Expected ',', a line break or ']' after an array element, found 'x'", 56, 57, 1, 57}),
    platform::test::PrintedParamName());

// Mistakes people make writing a configuration by hand, with what they are told and where.
INSTANTIATE_TEST_SUITE_P(
    HandWritten, StrictErrors,
    testing::Values(
        // A missing value is blamed on its own line, not on the key that follows.
        ErrorRow{"behavior {\n    theme:\n    relativeDate: true\n}", C,
                 "Expected a value after 'theme:', found a line break", 21, 21, 2, 11},
        ErrorRow{"theme:\n\"relativeDate\": true", C, "Expected a value after 'theme:', found a line break",
                 6, 6, 1, 7},
        // Invisible characters are refused outside strings and comments, and named.
        ErrorRow{"theme\u00A0: \"Dark\"", C,
                 "Expected ':' or a value after key 'theme', found the invisible character U+00A0 "
                 "(no-break space)",
                 5, 7, 1, 6},
        ErrorRow{"the\u200Bme: 1", C,
                 "Expected ':' or a value after key 'the', found the invisible character U+200B (zero width "
                 "space)",
                 3, 6, 1, 4},
        ErrorRow{"theme: \u00A0\"Dark\"", C,
                 "Expected a value after 'theme:', found the invisible character U+00A0 (no-break space)", 7,
                 9, 1, 8},
        ErrorRow{"a: 1\u2028b: 2", C,
                 "Expected ',' or a line break after the value of 'a', found the invisible character U+2028 "
                 "(line separator)",
                 4, 7, 1, 5},
        ErrorRow{"size: 12\u00AD", C,
                 "Expected ',' or a line break after the value of 'size', found the invisible character "
                 "U+00AD (soft hyphen)",
                 8, 10, 1, 9},
        // Comments of other languages.
        ErrorRow{"# My settings\ntheme: \"Dark\"", C, "Expected a key, found '#' (comments start with //)", 0,
                 13, 1, 1},
        ErrorRow{"theme: \"Dark\"  # the look\r\n", C,
                 "Expected ',' or a line break after the value of 'theme', found '#' (comments start with "
                 "//)",
                 15, 25, 1, 16},
        ErrorRow{"theme: #none", C, "Expected a value after 'theme:', found '#' (comments start with //)", 7,
                 12, 1, 8},
        ErrorRow{"a: #fff", C,
                 "Invalid colour '#fff': expected 6 or 8 hexadecimal digits (#RRGGBB or #AARRGGBB)", 3, 7, 1,
                 4},
        // Keys that need quotes, and '=' for ':'.
        ErrorRow{"keyBindings {\n    cmd+shift+c: \"core.copy\"\n}", C,
                 "Expected ':' or a value after key 'cmd', found '+' (quote keys that contain characters "
                 "other than letters, digits, '_', '-' and '.')",
                 21, 22, 2, 8},
        ErrorRow{"my key: 1", C,
                 "Expected ',' or a line break after the value of 'my', found ':' (quote keys that contain "
                 "characters other than letters, digits, '_', '-' and '.')",
                 6, 7, 1, 7},
        ErrorRow{"theme = \"Dark\"", C,
                 "Expected ':' or a value after key 'theme', found '=' (write ':' between a key and its "
                 "value)",
                 6, 7, 1, 7},
        ErrorRow{"{\"theme\"=\"Dark\"}", V,
                 "Expected ':' or a value after key 'theme', found '=' (write ':' between a key and its "
                 "value)",
                 8, 9, 1, 9},
        // Already told well before: unchanged.
        ErrorRow{"behavior {\n    theme: \"Dark\n}", C,
                 "Unterminated string: expected '\"' before the end of the line", 22, 27, 2, 12},
        ErrorRow{"behavior {\n    theme: \"Dark\"\n", C,
                 "Expected '}' to close the object opened on line 1, found the end of the text", 29, 29, 3,
                 1},
        ErrorRow{"theme: \"Dark\"\ntheme: \"Light\"", C,
                 "Duplicate key 'theme' (first defined on line 1, column 1)", 14, 19, 2, 1},
        ErrorRow{"selection: #33669", C,
                 "Invalid colour '#33669': expected 6 or 8 hexadecimal digits (#RRGGBB or #AARRGGBB)", 11, 17,
                 1, 12}),
    platform::test::PrintedParamName());

TEST(Errors, ValuesOnTheLineAfterTheirKeyStayLegal) {
    // A value may follow on the next line as long as that line does not start a pair of its own.
    // Here "Dark" has no colon after it; in the rows above, "relativeDate": true does, and there
    // the value counts as missing.
    auto document = parse("theme:\n    \"Dark\"\nsize:\n  12", Options::config);
    EXPECT_EQ((*document->root()->asObject())[{"theme"}]->asString(), "Dark");
    EXPECT_EQ(
        parse("{\"a\":\n {\"b\":\n true}}")->root()->asObject()->value("a")->asObject()->value("b")->asBool(),
        true);
    // Invisible characters inside strings and comments are text like any other.
    auto quoted = parse("\"a\u00A0b\": \"\u200B\" // \u00A0\n", Options::config);
    // The zero width space stays in the value and the no-break space in the key; neither is
    // trimmed or refused.
    EXPECT_EQ(quoted->root()->asObject()->value("a\u00A0b")->asString(), "\u200B");
}

TEST(Errors, LongTokensAreShortenedInMessages) {
    try {
        parse("a: 1 \"a very long string that goes on and on and on and on\"", Options::config);
        FAIL();
    } catch (const NodraParsingError& error) {
        // The quoted token is cut after 40 characters, counting the opening quote and the blank
        // before the ellipsis, so a long string cannot flood the message.
        EXPECT_EQ(error.message(),
                  "Expected ',' or a line break after the value of 'a', found the string \"a very "
                  "long string that goes on and on …");
    }
}

TEST(Errors, NestingTooDeep) {
    // One bracket over the limit: 256 levels are allowed, so the bracket at offset 256, the 257th,
    // is the one marked.
    const std::string text = std::string(257, '[') + std::string(257, ']');
    try {
        parse(text);
        FAIL();
    } catch (const NodraParsingError& error) {
        EXPECT_EQ(error.message(), "Nesting is too deep: more than 256 levels of objects and arrays");
        EXPECT_EQ(error.range().start.offset, 256u);
        EXPECT_EQ(error.range().end.offset, 257u);
    }
    // Far deeper than any stack allows with recursion per level: still a clean error.
    const std::string huge = std::string(1'000'000, '[');
    EXPECT_THROW(parse(huge), NodraParsingError);
    std::string objects;
    for (int i = 0; i < 100'000; ++i) {
        objects += "{a:";
    }
    EXPECT_THROW(parse(objects), NodraParsingError);
    try {
        parse(huge, Options::nonStrict);
        FAIL();
    } catch (const NodraNonStrictParsingError& error) {
        ASSERT_EQ(error.errors().size(), 257u); // and each of the 256 arrays is unclosed
        EXPECT_EQ(error.errors()[0].message(),
                  "Nesting is too deep: more than 256 levels of objects and arrays");
        // The brackets past the limit are not parsed as arrays, yet none may be lost from the
        // text.
        EXPECT_EQ(error.document()->render(), huge);
    }
}

TEST(Errors, NonStrictCollectsErrorsInOrderWithAUsableDocument) {
    const std::string text = "// settings\n"
                             "theme: }\n"
                             "size: 12\n"
                             "list: [1, @, 3]\n"
                             "name \"unterminated\n"
                             "color: #12345\n"
                             "good: \"yes\"\n"
                             "size: 13\n";
    try {
        parse(text, Options::config | Options::nonStrict);
        FAIL();
    } catch (const NodraNonStrictParsingError& error) {
        std::vector<std::string> messages;
        for (const auto& e : error.errors()) {
            messages.push_back(e.what());
        }
        EXPECT_EQ(messages,
                  (std::vector<std::string>{
                      "line 2, column 8: Expected a value after 'theme:', found '}'",
                      "line 2, column 8: Expected a key, found '}'",
                      "line 4, column 11: Expected a value or ']', found '@'",
                      "line 5, column 6: Unterminated string: expected '\"' before the end of the line",
                      "line 6, column 8: Invalid colour '#12345': expected 6 or 8 hexadecimal digits "
                      "(#RRGGBB or #AARRGGBB)",
                      "line 8, column 1: Duplicate key 'size' (first defined on line 3, column 1)",
                  }));
        for (std::size_t i = 1; i < error.errors().size(); ++i) {
            EXPECT_LE(error.errors()[i - 1].range().start.offset, error.errors()[i].range().start.offset);
        }
        const auto& document = error.document();
        ASSERT_TRUE(document);
        auto root = document->root()->asObject();
        ASSERT_TRUE(root);
        // The repeated size stays in the list of keys, because its pair is still part of the text
        // that must be rendered.
        EXPECT_EQ(root->keys(),
                  (std::vector<std::string>{"theme", "size", "list", "name", "color", "good", "size"}));
        // A key whose value is missing or invalid keeps its place with an error value, so a caller
        // has to test isError before using it.
        EXPECT_TRUE(root->value("theme")->isError());
        EXPECT_EQ(root->value("size")->asInt(), 12); // the first of duplicate keys
        auto list = root->value("list")->asArray();
        ASSERT_TRUE(list);
        // The @ adds no element: of [1, @, 3] two remain.
        EXPECT_EQ(list->count(), 2u);
        // An unterminated string keeps the text up to the line break as its value, unlike the bad
        // colour.
        EXPECT_EQ(root->value("name")->asString(), "unterminated");
        EXPECT_TRUE(root->value("color")->isError());
        EXPECT_EQ(root->value("good")->asString(), "yes");
        // The document renders back to the text it came from.
        EXPECT_EQ(document->render(), text);
    }
}

TEST(Errors, NonStrictRecoversAfterUnclosedContainers) {
    try {
        // The array ends at `b`, since a name with a colon after it begins a pair and not an
        // element. The object has no such sign: `d: 2` could be its own pair, so it is read as one
        // and the object runs to the end of the text.
        parse("a: [1, 2\nb: { c: 1\nd: 2", Options::config | Options::nonStrict);
        FAIL();
    } catch (const NodraNonStrictParsingError& error) {
        ASSERT_EQ(error.errors().size(), 2u);
        EXPECT_EQ(error.errors()[0].message(),
                  "Expected ']' to close the array opened on line 1, found the key 'b'");
        EXPECT_EQ(error.errors()[1].message(),
                  "Expected '}' to close the object opened on line 2, found the end of the text");
        auto root = error.document()->root()->asObject();
        EXPECT_EQ(root->keys(), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(((*root)[{"b", "d"}]->asInt()), 2);
    }
}

TEST(Errors, NonStrictWithoutErrorsReturnsTheDocument) {
    // The option changes how errors are reported; without any, parse returns normally and throws
    // nothing.
    auto document = parse("a: 1", Options::config | Options::nonStrict);
    EXPECT_EQ(document->root()->asObject()->value("a")->asInt(), 1);
}

TEST(Errors, StrictErrorIsTheFirstOfTheNonStrictList) {
    // Three errors: b has no value, the brace then stands where a key should, and #1 has too few
    // digits.
    const char* text = "a: 1\nb: }\nc: #1\n";
    std::string strict;
    try {
        parse(text, Options::config);
    } catch (const NodraParsingError& error) {
        // If strict parsing did not throw, this would stay empty and the comparison with the first
        // collected error would fail.
        strict = error.what();
    }
    try {
        parse(text, Options::config | Options::nonStrict);
        FAIL();
    } catch (const NodraNonStrictParsingError& error) {
        EXPECT_EQ(error.errors().front().what(), strict);
        EXPECT_EQ(std::string(error.what()), "3 errors; the first at " + strict);
    }
}

TEST(Errors, NonStrictGarbageEverywhereStillGivesADocument) {
    // Closers without openers, bare punctuation, a wrong closer inside an array and object, a
    // string cut off after a backslash, and braces left open at the end. No particular errors are
    // expected, only that there are some and that a document exists and renders the same bytes.
    const std::string text = "]]]}}} :: ,, a: [ { ] } x\n\"\\\n{{{{";
    try {
        parse(text, Options::config | Options::nonStrict);
        FAIL();
    } catch (const NodraNonStrictParsingError& error) {
        EXPECT_FALSE(error.errors().empty());
        ASSERT_TRUE(error.document());
        EXPECT_EQ(error.document()->render(), text);
    }
}

TEST(Errors, Utf16RangeForEditors) {
    // "é" is one UTF-16 unit, "😀" two; the error is at byte 8.
    const std::string text = "\xC3\xA9\xF0\x9F\x98\x80: }";
    try {
        parse(text, Options::config);
        FAIL();
    } catch (const NodraParsingError& error) {
        EXPECT_EQ(error.range().start.offset, 8u);
        // The column counts characters from 1: é, 😀, the colon and the blank come before the
        // brace, so it is 5.
        EXPECT_EQ(error.range().start.column, 5u);
        // Counted from 0 in UTF-16 units, 1 + 2 + 1 + 1 come before the brace, so the range starts
        // at 5 and is 1 long. It equals the column by chance: the emoji adds the unit that
        // counting from 0 takes away.
        EXPECT_EQ(error.range().utf16(text), (Utf16Range{5, 1}));
    }
}

TEST(Errors, LineAndColumnOnLaterLines) {
    const std::string text = "a: 1\n\n  b {\n    c: \xC3\xA9 @ }\n";
    try {
        parse(text, Options::config);
        FAIL();
    } catch (const NodraParsingError& error) {
        EXPECT_EQ(error.message(), "Expected ',', a line break or '}' after the value of 'c', found '@'");
        EXPECT_EQ(error.range().start, (TextPosition{22, 4, 10}));
        EXPECT_EQ(error.range().end, (TextPosition{23, 4, 11}));
    }
}

} // namespace

namespace {

// Runs `body` on a thread with a stack of `bytes`, to show the parser stays within small thread stacks.
void onSmallStack(std::size_t bytes, void (*body)()) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, bytes);
    pthread_t thread;
    // ASSERT leaves the function when no thread was made, so pthread_join is not called on an
    // unset handle.
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* argument) -> void* {
                      // Turns the void* back into the function pointer it was made from; POSIX
                      // platforms let the two be converted both ways.
                      reinterpret_cast<void (*)()>(argument)();
                      return nullptr;
                  },
                  reinterpret_cast<void*>(body)),
              0);
    // The thread has to end before the function returns, so that the checks in `body` belong to
    // the running test.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// AddressSanitizer's redzones make every frame several times larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kSmallStack = 4 * 1024 * 1024;
#else
// 512 KiB for everything the body does on the thread, rendering and comparing as well as parsing,
// so a larger stack frame in a step that goes down level by level can break the test.
constexpr std::size_t kSmallStack = 512 * 1024;
#endif

TEST(Errors, DeepestNestingFitsInASmallThreadStack) {
    // The lambda captures nothing, so it converts to the plain function pointer that onSmallStack
    // takes; whatever it needs has to be built inside.
    onSmallStack(kSmallStack, [] {
        std::string objects;
        // The configuration root counts as a level, so 255 nested objects make the 256 allowed.
        for (int i = 0; i < 255; ++i) {
            objects += "a: {";
        }
        objects += std::string(255, '}');
        auto document = parse(objects, Options::config);
        EXPECT_EQ(document->render(), objects);
        // Clean rendering, parsing that output and comparing the two documents also go to the
        // deepest level, so each is tried on the small stack.
        EXPECT_EQ(*parse(document->renderClean(), Options::config), *document);
        try {
            // The wrapper x makes it 257 levels. With nonStrict the parser has to go on after the
            // error and build a document, still on the small stack.
            parse("x: {" + objects + "}", Options::config | Options::nonStrict);
            ADD_FAILURE() << "no error";
        } catch (const NodraNonStrictParsingError& error) {
            EXPECT_EQ(error.errors().front().message(),
                      "Nesting is too deep: more than 256 levels of objects and arrays");
        }
    });
}

} // namespace
