/*
 * Runs a scanner over short texts and compares the spans it returns, written as strings, with
 * expected lists. The table covers strings, keywords and numbers over a whole text or from a given
 * start; the two tests after it vary the range and the order of the hex prefixes. The scanners are
 * built from small syntaxes made here, so the expected spans depend on those entries.
 */
#include "TambEditor/Model/SyntaxScanner.h"

#include <gtest/gtest.h>

using namespace tamb;

namespace {

// "abnull" is there for the case ab"x"null: the parts around the string join into that keyword,
// and the span reported is the part after the string. In x"y"null the joined word "xnull" is no
// keyword, so its "null" stays plain.
const Syntax syntax{{"null", "true", "#if", "abnull"}, {u'"', u'\''}, {"0x", "0X"}};

// Each span as its kind's letter and its text: "K:null", "N:0x1F", "S:\"a\"".
std::vector<std::string> spans(const SyntaxScanner& scanner, const QString& text, TextRange range) {
    std::vector<std::string> found;
    for (const SyntaxScanner::Span& span : scanner.scan(text, range)) {
        const char* kind = span.kind == SyntaxScanner::Kind::keyword  ? "K:"
                           : span.kind == SyntaxScanner::Kind::number ? "N:"
                                                                      : "S:";
        // Cutting the text by the span's own offsets also checks them: after an emoji, which takes
        // two UTF-16 units, an offset counted in characters would cut out the wrong letters.
        found.push_back(kind + text.mid(span.location, span.length).toStdString());
    }
    return found;
}

} // namespace

TEST(SyntaxScanner, Table) {
    struct Case {
        const char* what;
        QString text;
        std::vector<std::string> expected;
        // The scan runs from here to the text's end. With start 1 in "a null b" true, the opening
        // quote is left out, so null is code and the quote after b opens a string that never ends,
        // which leaves true plain.
        qsizetype start = 0;
    };
    // Sits exactly on the longest word length that is still classified; one more digit makes the
    // word too long.
    const QString hundredDigits(100, u'7');
    const Case cases[] = {
        {"escaped quote inside a string", R"(a "b\"c" d)", {R"(S:"b\"c")"}},
        {"another boundary inside a string is text", R"("it's" 'a"b')", {R"(S:"it's")", R"(S:'a"b')"}},
        {"an unterminated string colours nothing after it", R"(1 "abc null 12)", {"N:1"}},
        {"an escape at the end", R"("abc\)", {}},
        {"# belongs to words", "#if x", {"K:#if"}},
        {"keywords are case-sensitive", "Null null", {"K:null"}},
        {"a 100-unit word is classified", hundredDigits, {"N:" + hundredDigits.toStdString()}},
        {"a 101-unit word never is, the next word is", hundredDigits + "1 null", {"K:null"}},
        {"hex number", "0x1F 0X1f", {"N:0x1F", "N:0X1f"}},
        {"the prefix alone", "0x", {}},
        {"the prefix and a non-hex letter", "0xG", {}},
        {"exponent", "1e5 1E05", {"N:1e5", "N:1E05"}},
        {"a digit and e", "1e", {}},
        {"digits and letters", "12ab", {}},
        {"separators split numbers", "-1.5", {"N:1", "N:5"}},
        {"a word around a string is one word", R"(ab"x"null)", {R"(S:"x")", "K:null"}},
        {"its parts are no words of their own", R"(x"y"null)", {R"(S:"y")"}},
        {"a range starting inside a string is code", R"("a null b" true)", {"K:null"}, 1},
        {"an emoji ends a word and keeps offsets", "😀null😀0x1F", {"K:null", "N:0x1F"}},
        {"marks belong to words", "true\u0301 null", {"K:null"}},
        {"lines", "true\n'x'\n42", {"K:true", "S:'x'", "N:42"}},
    };
    const SyntaxScanner scanner(syntax);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(spans(scanner, c.text, {c.start, c.text.size() - c.start}), c.expected);
    }
}

TEST(SyntaxScanner, RangeBoundsTheScan) {
    const SyntaxScanner scanner(syntax);
    // The range {5, 6} holds "12 tru", whose last word is no keyword; {8, 100} reaches past the 12
    // units and still finds "true".
    const QString text = QStringLiteral("null 12 true");
    // A word cut by the range's end is classified as far as the range goes.
    EXPECT_EQ(spans(scanner, text, {5, 6}), (std::vector<std::string>{"N:12"}));
    EXPECT_EQ(spans(scanner, text, {5, 1}), (std::vector<std::string>{"N:1"}));
    EXPECT_EQ(spans(scanner, text, {8, 100}), (std::vector<std::string>{"K:true"}));
}

TEST(SyntaxScanner, FirstMatchingHexPrefixDecides) {
    // For 0x1F the prefix "0" matches first and leaves "x1F", which is not hexadecimal, and "0x"
    // is not tried after it. For 0ff it leaves "ff", which is.
    const Syntax zeroFirst{{}, {}, {"0", "0x"}};
    EXPECT_EQ(spans(SyntaxScanner(zeroFirst), "0x1F 0ff", {0, 8}), (std::vector<std::string>{"N:0ff"}));
    const Syntax hexFirst{{}, {}, {"0x", "0"}};
    EXPECT_EQ(spans(SyntaxScanner(hexFirst), "0x1F 0ff", {0, 8}),
              (std::vector<std::string>{"N:0x1F", "N:0ff"}));
}
