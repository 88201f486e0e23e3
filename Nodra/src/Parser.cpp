/*
 * Turns Nodra text into a document tree in one pass: a recursive-descent grammar pulls tokens one
 * at a time from a hand-written lexer. advance() overwrites the single current token tok_ and the
 * value fields beside it, so grammar code copies or moves out what it needs before advancing.
 * Problems go through report(), which throws out of the parse in strict mode and otherwise
 * collects the error; the grammar then skips to a point where a member or element can begin and
 * puts error values where values are missing. The free function parse() runs the parser, sorts the
 * collected errors and throws them together with the partial tree.
 */
#include "Nodra/src/Internal.h"
#include "Platform/Text/Text.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace nodra {

using detail::Access;
using detail::none;
using platform::text::hexDigit;

namespace {

// Invalid counts as the start of a value, while Unexpected and Hash do not: a malformed literal
// becomes an error value without a second message, and the other two are left for the grammar to
// report.
enum class Tok : std::uint8_t {
    End,
    LBrace,
    RBrace,
    LBracket,
    RBracket,
    Colon,
    Comma,
    String,
    Int,
    Double,
    Color,
    Ident,
    True,
    False,
    Null,
    Invalid,    // a malformed literal; its error is already reported
    Unexpected, // a character that starts no token
    Hash,       // '#' and the rest of its line, when no colour follows: a comment of another language
};

// begin and end are byte offsets into the text, end exclusive. newlineBefore is also set by a line
// break inside a block comment; the grammar treats it as a separator, so "a: 1" and "b: 2" on two
// lines need no comma.
struct Token {
    Tok type = Tok::End;
    bool newlineBefore = false;
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
};

// Thrown through the parser in strict mode.
struct StrictStop {
    NodraParsingError error;
};

// Shortens long text for a message without splitting a character. If a two-byte character starts
// at byte 39, byte 40 is a continuation byte (10xxxxxx), so the cut moves back to 39 and the
// character is dropped whole.
std::string quoteForMessage(std::string_view text) {
    constexpr std::size_t limit = 40;
    if (text.size() <= limit) {
        return std::string(text);
    }
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return std::string(text.substr(0, cut)) + "…";
}

// Whenever grammar code runs, p_ stands just past tok_; nextIsColon() relies on that. An instance
// serves for one text, as p_, errors_ and json_ are not reset.
class Parser {
public:
    // Members are initialised in declaration order, so source_ must stay declared before text_,
    // which is read through it. text_ and the three pointers refer into the source, which source_
    // keeps alive.
    Parser(std::shared_ptr<const detail::Source> source, Options options)
        : source_(std::move(source)), text_(source_->text), strict_(!hasOption(options, Options::nonStrict)),
          config_(hasOption(options, Options::config)) {
        p_ = reinterpret_cast<const unsigned char*>(text_.data());
        begin_ = p_;
        end_ = p_ + text_.size();
    }

    DocumentPtr parse();
    // Not const, so that the caller can sort the errors and move them into its exception.
    std::vector<NodraParsingError>& errors() { return errors_; }
    // True when the text read as JSON: quoted keys, colons, commas between (not after) pairs and elements,
    // no comments, and no values of Nodra's own (identifiers, colours, hexadecimal numbers).
    bool json() const { return json_; }

private:
    // Lexer
    void advance();
    bool skipTrivia(); // true when a line break was crossed
    void lexString();
    // After a backslash in a string: appends what the escape stands for and moves past it.
    void lexEscape();
    // After "\u": the code point of four hexadecimal digits, or of a surrogate pair.
    void lexUnicodeEscape(const unsigned char* escape);
    // Reads four hexadecimal digits at `at`.
    bool readHex4(const unsigned char* at, char32_t& out) const;
    void lexNumber();
    void lexColor();
    void lexIdentifier();
    void lexUnexpected();
    void lexHash();
    // True when the next token after the current one is ':' (looks ahead without reporting anything).
    bool nextIsColon() const;
    // The cast to 32 bits loses nothing because the free function parse() refuses texts of
    // UINT32_MAX bytes or more.
    std::uint32_t offset(const unsigned char* p) const { return static_cast<std::uint32_t>(p - begin_); }
    // Length of the valid UTF-8 sequence at p, 0 for an invalid byte.
    std::size_t sequenceLength(const unsigned char* p) const {
        return platform::text::utf8SequenceLength(text_, static_cast<std::size_t>(p - begin_));
    }
    // Bytes of the identifier character at p (p < end_), 0 when there is none.
    std::size_t wordLength(const unsigned char* p, bool start = false) const {
        return detail::identifierCharLength(text_, static_cast<std::size_t>(p - begin_), start);
    }
    bool wordContinuesAt(const unsigned char* p) const { return p < end_ && wordLength(p) != 0; }

    // Errors
    void report(std::string message, std::size_t begin, std::size_t end);
    std::string describe(const Token& token) const;
    std::string foundText(const Token& token) const;
    std::size_t line(std::size_t offset) const { return source_->position(offset).line; }

    // Grammar
    bool isValueStart(Tok t) const {
        // Invalid is in the list so that parseLeaf() turns it into an error value; its message was
        // given by the lexer.
        switch (t) {
        case Tok::LBrace:
        case Tok::LBracket:
        case Tok::String:
        case Tok::Int:
        case Tok::Double:
        case Tok::Color:
        case Tok::Ident:
        case Tok::True:
        case Tok::False:
        case Tok::Null:
        case Tok::Invalid:
            return true;
        default:
            return false;
        }
    }
    bool isKey(Tok t) const {
        // The three keywords are accepted as keys too: "null: 1" has the key "null", taken from
        // the source text by keyText().
        return t == Tok::Ident || t == Tok::String || t == Tok::True || t == Tok::False || t == Tok::Null;
    }
    ValuePtr parseValue(std::size_t depth);
    // Kept out of line so that its temporaries do not enlarge the frames that recur with nesting.
    [[gnu::noinline]] ValuePtr parseLeaf();
    [[gnu::noinline, gnu::cold]] ValuePtr tooDeep();
    [[gnu::noinline, gnu::cold]] void errorFound(const char* expected, const Token& at);
    [[gnu::noinline, gnu::cold]] void errorUnclosed(const char* what, const char* closer, std::uint32_t open,
                                                    const Token& at, bool key);
    [[gnu::noinline, gnu::cold]] void errorMissingValue(const std::string& key, bool afterColon,
                                                        std::uint32_t anchor);
    [[gnu::noinline, gnu::cold]] void errorAfterValue(const std::string& key, bool braced, const char* hint);
    // True when the current token is a character that glues onto a key ending at keyEnd ("cmd+…").
    bool continuesKey(std::uint32_t keyEnd) const;
    [[gnu::noinline, gnu::cold]] void errorDuplicate(const NodraObject& object, std::size_t earlier);
    ObjectPtr parseObject(std::size_t depth);
    ArrayPtr parseArray(std::size_t depth);
    // Members until '}' (braced) or the end of the text; `object` spans are set by the caller.
    void parseMembers(NodraObject& object, bool braced, std::size_t depth, const Token& open);
    ValuePtr errorValue(std::uint32_t begin, std::uint32_t end);
    // Skips tokens to the next place where a member or element can start: a comma or a line break at this
    // level (the comma is consumed), or a closing bracket at this level (not consumed).
    void skipToSync(bool consumeComma = true);
    // After a missing value: skips the rest of the value's place on this line; gives the error value.
    ValuePtr skipGarbage(std::uint32_t emptyAt);
    // Skips a whole bracketed value starting at the current token (for too deep nesting).
    void skipBalanced();
    std::string keyText(const Token& token);

    std::shared_ptr<const detail::Source> source_;
    const std::string& text_;
    bool strict_;
    bool config_;
    const unsigned char* begin_;
    const unsigned char* end_;
    const unsigned char* p_;
    Token tok_;
    std::uint32_t previousEnd_ = 0; // end of the token before tok_

    // Token values
    std::string string_;
    // Carries colours as well as integers; colorForm_ has meaning while the current token is a
    // Color.
    std::int64_t int_ = 0;
    double double_ = 0;
    ColorForm colorForm_ = ColorForm::None;

    std::vector<NodraParsingError> errors_;
    // A one-way flag: it starts true and is only cleared, so it does not matter whether the lexer
    // or the grammar meets a foreign construct first.
    bool json_ = true;
};

// Caps what report() stores. Parsing goes on past the cap, and later errors are dropped, so the
// kept ones are the first 1000 reported, which need not be the first 1000 by position.
constexpr std::size_t maxErrors = 1000;

// "0x" and two upper-case digits, or the digits alone.
std::string hexByte(unsigned char c, const char* prefix = "0x") {
    using platform::text::upperHexDigit;
    return prefix + std::string{upperHexDigit(c >> 4), upperHexDigit(c)};
}

// "U+00A0": at least four upper-case digits.
std::string codePointText(char32_t c) {
    std::string digits;
    // Takes four bits at a time from the low end and puts each digit in front. The loop runs until
    // the number is used up and four digits exist, so 0xA0 is padded to "00A0" while 0x1F600
    // yields five digits.
    for (; c != 0 || digits.size() < 4; c >>= 4) {
        digits.insert(digits.begin(), platform::text::upperHexDigit(c & 0xF));
    }
    return "U+" + digits;
}

constexpr const char* quoteKeysHint =
    " (quote keys that contain characters other than letters, digits, '_', '-' and '.')";
constexpr const char* colonHint = " (write ':' between a key and its value)";

void Parser::report(std::string message, std::size_t begin, std::size_t end) {
    // Taking the larger of begin and end keeps the range from running backwards; an end before
    // begin gives an empty range at begin.
    NodraParsingError error(std::move(message), source_->range(begin, std::max(begin, end)));
    // In strict mode report() does not return, so code after a call to it is the recovery path of
    // the non-strict mode and must leave the parser in a usable state there.
    if (strict_) {
        throw StrictStop{std::move(error)};
    }
    if (errors_.size() < maxErrors) {
        errors_.push_back(std::move(error));
    }
}

std::string Parser::foundText(const Token& token) const {
    return std::string(text_.substr(token.begin, token.end - token.begin));
}

std::string Parser::describe(const Token& token) const {
    switch (token.type) {
    case Tok::End:
        return "the end of the text";
    case Tok::String:
        return "the string " + quoteForMessage(foundText(token));
    case Tok::Int:
    case Tok::Double:
        return "the number " + quoteForMessage(foundText(token));
    case Tok::Color:
        return "the colour " + foundText(token);
    case Tok::Hash:
        return "'#' (comments start with //)";
    case Tok::Unexpected: {
        const auto* p = begin_ + token.begin;
        if (*p >= 0x80) {
            // lexUnexpected() takes one byte when the sequence is invalid, so length 0 here
            // matches a one-byte token; otherwise the token is the whole character.
            const std::size_t length = sequenceLength(p);
            if (length == 0) {
                return "the invalid UTF-8 byte " + hexByte(*p);
            }
            // A space or format character: shown by its number and name, as nothing of it can be seen.
            const char32_t c = platform::text::utf8Decode(text_, token.begin, length);
            const std::string name = c == 0xFEFF ? "byte order mark" : platform::text::characterName(c);
            return "the invisible character " + codePointText(c) + (name.empty() ? "" : " (" + name + ")");
        }
        if (*p == '\'') {
            return "\"'\" (strings use double quotes)";
        }
        if (*p < 0x20 || *p == 0x7F) {
            return "the control character " + hexByte(*p, "U+00");
        }
        return "'" + foundText(token) + "'";
    }
    default:
        return "'" + quoteForMessage(foundText(token)) + "'";
    }
}

// ---------------------------------------------------------------------------------------------------------
// Lexer

bool Parser::skipTrivia() {
    // Remembers a line break anywhere in the skipped stretch, including inside a block comment,
    // since the grammar accepts a line break in place of a comma.
    bool newline = false;
    for (;;) {
        if (p_ >= end_) {
            return newline;
        }
        const unsigned char c = *p_;
        if (c == ' ' || c == '\t' || c == '\r') {
            ++p_;
        } else if (c == '\n') {
            newline = true;
            ++p_;
        } else if (c == '/' && p_ + 1 < end_ && p_[1] == '/') {
            json_ = false;
            p_ += 2;
            // Stops in front of the line feed rather than past it, so that the outer loop sees it
            // and sets newline; otherwise a comment at the end of a line would hide the separator.
            while (p_ < end_ && *p_ != '\n') {
                if (*p_ >= 0x80) {
                    const std::size_t length = sequenceLength(p_);
                    if (length == 0) {
                        report("Invalid UTF-8 byte " + hexByte(*p_) + " in a comment", offset(p_),
                               offset(p_) + 1);
                        // An invalid byte is passed over singly, so scanning resumes at the very
                        // next byte and each bad byte gets its own error.
                        ++p_;
                    } else {
                        p_ += length;
                    }
                } else {
                    ++p_;
                }
            }
        } else if (c == '/' && p_ + 1 < end_ && p_[1] == '*') {
            json_ = false;
            const unsigned char* start = p_;
            p_ += 2;
            bool closed = false;
            while (p_ < end_) {
                if (*p_ == '*' && p_ + 1 < end_ && p_[1] == '/') {
                    p_ += 2;
                    closed = true;
                    break;
                }
                if (*p_ == '\n') {
                    newline = true;
                    ++p_;
                } else if (*p_ >= 0x80) {
                    const std::size_t length = sequenceLength(p_);
                    if (length == 0) {
                        report("Invalid UTF-8 byte " + hexByte(*p_) + " in a comment", offset(p_),
                               offset(p_) + 1);
                        ++p_;
                    } else {
                        p_ += length;
                    }
                } else {
                    ++p_;
                }
            }
            if (!closed) {
                report("Unterminated comment: expected '*/' before the end of the text", offset(start),
                       offset(end_));
            }
        } else if (c == 0xEF && p_ == begin_ && end_ - p_ >= 3 && p_[1] == 0xBB && p_[2] == 0xBF) {
            // Accepted at offset 0 alone. Further on, the same three bytes end the trivia and come
            // out as an Unexpected token.
            p_ += 3; // byte order mark
        } else {
            return newline;
        }
    }
}

// Each lexer function called here sets the token's type and leaves p_ just past its last byte;
// tok_.end is then taken from p_ in one place. Values go to string_, int_ or double_ and replace
// those of an earlier token.
void Parser::advance() {
    // Must be saved before tok_ is overwritten: previousEnd_ closes the spans of unclosed or
    // skipped values, so they end at their last token and not after the white space behind it.
    previousEnd_ = tok_.end;
    tok_.newlineBefore = skipTrivia();
    tok_.begin = offset(p_);
    // End is an empty token at the end of the text. Calling advance() again stays there, so loops
    // must test for End to finish.
    if (p_ >= end_) {
        tok_.type = Tok::End;
        tok_.end = tok_.begin;
        return;
    }
    const unsigned char c = *p_;
    switch (c) {
    case '{':
        tok_.type = Tok::LBrace;
        ++p_;
        break;
    case '}':
        tok_.type = Tok::RBrace;
        ++p_;
        break;
    case '[':
        tok_.type = Tok::LBracket;
        ++p_;
        break;
    case ']':
        tok_.type = Tok::RBracket;
        ++p_;
        break;
    case ':':
        tok_.type = Tok::Colon;
        ++p_;
        break;
    case ',':
        tok_.type = Tok::Comma;
        ++p_;
        break;
    case '"':
        lexString();
        break;
    case '#':
        lexColor();
        break;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        lexNumber();
        break;
    default:
        // Invisible characters (U+FEFF among them) begin no identifier.
        if (wordLength(p_, true) != 0) {
            lexIdentifier();
        } else {
            lexUnexpected();
        }
    }
    tok_.end = offset(p_);
}

// Walks over white space and comments by the same rules as skipTrivia(), but on a local pointer:
// tok_, string_ and the errors stay as they are. A change to what counts as trivia has to be made
// in both functions.
bool Parser::nextIsColon() const {
    const unsigned char* p = p_;
    while (p < end_) {
        if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
            ++p;
        } else if (*p == '/' && p + 1 < end_ && p[1] == '/') {
            while (p < end_ && *p != '\n') {
                ++p;
            }
        } else if (*p == '/' && p + 1 < end_ && p[1] == '*') {
            p += 2;
            // Bytes can be compared singly without decoding, because in UTF-8 the bytes of a
            // multi-byte character are 0x80 or above and cannot look like '*' or '/'.
            while (p < end_ && !(*p == '*' && p + 1 < end_ && p[1] == '/')) {
                ++p;
            }
            // An unclosed comment runs to the end, so no colon is found; skipTrivia() will report
            // it when the lexer gets there.
            p = p < end_ ? p + 2 : end_;
        } else {
            return *p == ':';
        }
    }
    return false;
}

void Parser::lexUnexpected() {
    tok_.type = Tok::Unexpected;
    // Takes a whole multi-byte character, so that one strange character gives one token. At least
    // one byte is consumed even if the sequence is invalid, which keeps the lexer moving.
    const std::size_t length = *p_ >= 0x80 ? sequenceLength(p_) : 1;
    p_ += length == 0 ? 1 : length;
}

void Parser::lexHash() {
    tok_.type = Tok::Hash;
    // The line feed is left for skipTrivia(), so the token after this one has newlineBefore set
    // and recovery can stop at the next line.
    const auto* lineEnd = static_cast<const unsigned char*>(std::memchr(p_, '\n', end_ - p_));
    p_ = lineEnd ? lineEnd : end_;
    // Leaves the carriage returns of the line ending out of the token. The loop needs no lower
    // bound, as it stops at the '#' that opens the token.
    while (p_[-1] == '\r') {
        --p_;
    }
}

// Builds the value in string_ from runs of raw bytes: segment marks where the current run began
// and flush() appends it up to p_. An escape ends the run, and a new one starts behind it. The
// token remains a String after an error, so the grammar can go on with what was read.
void Parser::lexString() {
    tok_.type = Tok::String;
    const unsigned char* start = p_;
    ++p_;
    string_.clear();
    const unsigned char* segment = p_;
    auto flush = [&] { string_.append(reinterpret_cast<const char*>(segment), p_ - segment); };
    for (;;) {
        // p_ stays on the line break, so a missing quote costs one line at most and the next token
        // still sees newlineBefore.
        if (p_ >= end_ || *p_ == '\n' || *p_ == '\r') {
            flush();
            report("Unterminated string: expected '\"' before the end of the line", offset(start),
                   offset(p_));
            return;
        }
        const unsigned char c = *p_;
        if (c == '"') {
            flush();
            ++p_;
            return;
        }
        if (c == '\\') {
            flush();
            lexEscape();
            segment = p_;
            continue;
        }
        // A raw tab is let through. Other control characters are reported yet remain in the value,
        // since they stay inside the current run.
        if (c < 0x20 && c != '\t') {
            report("Control character " + hexByte(c, "U+00") +
                       " in a string: write it as an escape such as \\n or " + hexByte(c, "\\u00"),
                   offset(p_), offset(p_) + 1);
            ++p_;
            continue;
        }
        if (c >= 0x80) {
            const std::size_t length = sequenceLength(p_);
            // As with control characters, the invalid byte is reported but is still copied into
            // the value with its run.
            if (length == 0) {
                report("Invalid UTF-8 byte " + hexByte(*p_) + " in a string", offset(p_), offset(p_) + 1);
                ++p_;
            } else {
                p_ += length;
            }
            continue;
        }
        ++p_;
    }
}

// The caller has flushed the raw run before the backslash and restarts its run at p_ afterwards,
// so what is appended here lands in the right order.
void Parser::lexEscape() {
    const unsigned char* escape = p_;
    ++p_;
    if (p_ >= end_ || *p_ == '\n' || *p_ == '\r') {
        return; // the backslash is dropped; the line break ends the string
    }
    const unsigned char e = *p_++;
    switch (e) {
    case '"':
    case '\\':
    case '/':
        string_ += static_cast<char>(e);
        return;
    case 'b':
        string_ += '\b';
        return;
    case 'f':
        string_ += '\f';
        return;
    case 'n':
        string_ += '\n';
        return;
    case 'r':
        string_ += '\r';
        return;
    case 't':
        string_ += '\t';
        return;
    case 'u':
        lexUnicodeEscape(escape);
        return;
    default:
        break;
    }
    // An unknown escape is kept as written.
    if (e >= 0x80) {
        // p_ is already past the first byte of the character, hence p_ - 1 and length - 1: for a
        // two-byte character one more byte is taken, so the message does not end in half a
        // character.
        const std::size_t length = sequenceLength(p_ - 1);
        p_ += length == 0 ? 0 : length - 1;
    }
    const std::string written(reinterpret_cast<const char*>(escape), p_ - escape);
    report("Invalid escape '" + written +
               "' in a string (escapes are \\\" \\\\ \\/ \\b \\f \\n \\r \\t and \\uXXXX)",
           offset(escape), offset(p_));
    string_ += written;
}

// On failure out may hold the digits read so far, or be unchanged if fewer than four bytes remain;
// use it only after a true result.
bool Parser::readHex4(const unsigned char* at, char32_t& out) const {
    if (end_ - at < 4) {
        return false;
    }
    out = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexDigit(at[i]);
        if (digit < 0) {
            return false;
        }
        out = out * 16 + static_cast<char32_t>(digit);
    }
    return true;
}

void Parser::lexUnicodeEscape(const unsigned char* escape) {
    // On entry p_ is just behind the 'u', and escape points at the backslash for use in messages.
    char32_t code = 0;
    if (!readHex4(p_, code)) {
        const unsigned char* bad = p_;
        while (bad < end_ && bad - p_ < 4 && hexDigit(*bad) >= 0) {
            ++bad;
        }
        const std::string written(reinterpret_cast<const char*>(escape), bad - escape);
        report("Invalid escape '" + written + "' in a string: expected four hexadecimal digits after '\\u'",
               offset(escape), offset(bad));
        string_ += written;
        p_ = bad;
        return;
    }
    p_ += 4;
    const bool high = code >= 0xD800 && code <= 0xDBFF;
    char32_t low = 0;
    if (high && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u' && readHex4(p_ + 2, low) && low >= 0xDC00 &&
        low <= 0xDFFF) {
        p_ += 6;
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    } else if (code >= 0xD800 && code <= 0xDFFF) {
        report("Unpaired surrogate '" + std::string(reinterpret_cast<const char*>(escape), 6) +
                   "' in a string",
               offset(escape), offset(escape) + 6);
        code = 0xFFFD;
    }
    string_ += platform::text::fromCodePoint(code);
}

// Checks the shape by hand first, then lets std::from_chars convert, so that forms such as "01" or
// "1." get a message of their own. Any failure ends in an Invalid token.
void Parser::lexNumber() {
    const unsigned char* start = p_;
    auto isDigit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    auto finishInvalid = [&](const char* why) {
        // Swallows what is glued to the bad number, so "12abc" gives one error and not a stray
        // identifier after it. '+' is taken as well because it may follow the 'e' of an exponent.
        while (p_ < end_ && (*p_ == '+' || wordLength(p_) != 0)) {
            p_ += *p_ == '+' ? 1 : wordLength(p_);
        }
        const std::string written(reinterpret_cast<const char*>(start), p_ - start);
        report("Invalid number '" + quoteForMessage(written) + "': " + why, offset(start), offset(p_));
        tok_.type = Tok::Invalid;
    };
    const bool negative = *p_ == '-';
    if (negative) {
        ++p_;
    }
    if (p_ + 1 < end_ && p_[0] == '0' && (p_[1] == 'x' || p_[1] == 'X')) {
        p_ += 2;
        const unsigned char* digits = p_;
        while (p_ < end_ && hexDigit(*p_) >= 0) {
            ++p_;
        }
        if (p_ == digits) {
            return finishInvalid("expected hexadecimal digits after '0x'");
        }
        json_ = false;
        if (wordContinuesAt(p_)) {
            return finishInvalid("unexpected character after the hexadecimal digits");
        }
        std::uint64_t magnitude = 0;
        const auto [ptr, ec] = std::from_chars(reinterpret_cast<const char*>(digits),
                                               reinterpret_cast<const char*>(p_), magnitude, 16);
        // The magnitude is read without its sign, and the negative side reaches one further: 2^63
        // is allowed after '-', but 2^63 - 1 is the most without it.
        const std::uint64_t limit =
            negative ? (std::uint64_t{1} << 63) : static_cast<std::uint64_t>(INT64_MAX);
        if (ec != std::errc() || magnitude > limit) {
            const std::string written(reinterpret_cast<const char*>(start), p_ - start);
            report("Integer " + quoteForMessage(written) +
                       " is out of range (from -0x8000000000000000 to 0x7fffffffffffffff)",
                   offset(start), offset(p_));
            tok_.type = Tok::Invalid;
            return;
        }
        tok_.type = Tok::Int;
        // Negating in unsigned arithmetic avoids signed overflow: for -0x8000000000000000, 0 -
        // 2^63 wraps to 2^63, which converts to INT64_MIN.
        int_ = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
        return;
    }
    const unsigned char* intDigits = p_;
    while (p_ < end_ && isDigit(*p_)) {
        ++p_;
    }
    if (p_ == intDigits) {
        return finishInvalid(negative ? "expected a digit after '-'" : "expected a digit");
    }
    // A single 0 passes, so "0", "-0" and "0.5" are accepted while "007" is not.
    if (p_ - intDigits > 1 && *intDigits == '0') {
        return finishInvalid("a number cannot begin with 0 (write 0x for hexadecimal)");
    }
    bool isDouble = false;
    if (p_ < end_ && *p_ == '.') {
        ++p_;
        const unsigned char* fraction = p_;
        while (p_ < end_ && isDigit(*p_)) {
            ++p_;
        }
        if (p_ == fraction) {
            return finishInvalid("expected a digit after '.'");
        }
        isDouble = true;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
        ++p_;
        if (p_ < end_ && (*p_ == '+' || *p_ == '-')) {
            ++p_;
        }
        const unsigned char* exponent = p_;
        while (p_ < end_ && isDigit(*p_)) {
            ++p_;
        }
        if (p_ == exponent) {
            return finishInvalid("expected a digit in the exponent");
        }
        isDouble = true;
    }
    // A number must end at a character that cannot continue a word; without this test "12px" would
    // split into a number and an identifier.
    if (wordContinuesAt(p_)) {
        return finishInvalid("unexpected character after the number");
    }
    const char* first = reinterpret_cast<const char*>(start);
    const char* last = reinterpret_cast<const char*>(p_);
    if (isDouble) {
        // The conversion starts at the sign, which std::from_chars accepts when it is '-'. A
        // number too large for a double, such as 1e999, fails here.
        const auto [ptr, ec] = std::from_chars(first, last, double_);
        if (ec != std::errc() || ptr != last) {
            report("Number " + quoteForMessage(std::string(first, last)) + " is out of range", offset(start),
                   offset(p_));
            tok_.type = Tok::Invalid;
            return;
        }
        tok_.type = Tok::Double;
        return;
    }
    // No separate limit for negative numbers is needed, as the sign is part of the converted text
    // and the lowest value is parsed directly.
    const auto [ptr, ec] = std::from_chars(first, last, int_);
    if (ec != std::errc() || ptr != last) {
        report("Integer " + quoteForMessage(std::string(first, last)) +
                   " is out of range (from -9223372036854775808 to 9223372036854775807)",
               offset(start), offset(p_));
        tok_.type = Tok::Invalid;
        return;
    }
    tok_.type = Tok::Int;
}

// Decides between a colour, a malformed colour and a '#' comment. It reads the hexadecimal digits,
// then any further word characters; six or eight digits with nothing glued on make a colour.
void Parser::lexColor() {
    json_ = false;
    const unsigned char* start = p_;
    ++p_;
    const unsigned char* digits = p_;
    while (p_ < end_ && hexDigit(*p_) >= 0) {
        ++p_;
    }
    const unsigned char* digitsEnd = p_;
    while (wordContinuesAt(p_)) {
        p_ += wordLength(p_);
    }
    const std::size_t count = static_cast<std::size_t>(digitsEnd - digits);
    if (p_ != digitsEnd || (count != 6 && count != 8)) {
        // Nothing like a colour after the '#' (no digits, or letters after a few): a comment, as other
        // languages write them.
        const bool colourLike =
            p_ == digitsEnd ? count > 0 : count >= 6 || (*digits >= '0' && *digits <= '9');
        // "#fff" has digits alone but too few, and "#12px" starts with a decimal digit, so both
        // are reported as bad colours. "# note" has no digits and "#define" has three followed by
        // letters, so both become a Hash token.
        if (!colourLike) {
            // Goes back to the '#', since lexHash() expects to start there and takes the rest of
            // the line.
            p_ = start;
            lexHash();
            return;
        }
        const std::string written(reinterpret_cast<const char*>(start), p_ - start);
        report("Invalid colour '" + quoteForMessage(written) +
                   "': expected 6 or 8 hexadecimal digits (#RRGGBB or #AARRGGBB)",
               offset(start), offset(p_));
        tok_.type = Tok::Invalid;
        return;
    }
    std::uint32_t value = 0;
    // At most eight digits are read, so the value fits 32 bits. "#FF0000" gives 0xFF0000 with the
    // form Rgb; no alpha is filled in here, which is why the form is kept beside the number.
    for (const unsigned char* q = digits; q < p_; ++q) {
        value = value * 16 + static_cast<std::uint32_t>(hexDigit(*q));
    }
    int_ = value;
    colorForm_ = count == 6 ? ColorForm::Rgb : ColorForm::Argb;
    tok_.type = Tok::Color;
}

// Expects a character at p_ that may start an identifier, as advance() has checked. ASCII runs are
// read byte by byte and other characters through wordLength(), in turn, until neither matches.
void Parser::lexIdentifier() {
    const unsigned char* start = p_;
    bool badDots = false;
    unsigned char previous = 0;
    const unsigned char* p = p_;
    for (;;) {
        while (p < end_ && detail::isIdentifierPart(*p)) { // the ASCII run, the common case
            if (*p == '.') {
                badDots = badDots || previous == '.';
            }
            previous = *p++;
        }
        const std::size_t length = p < end_ && *p >= 0x80 ? wordLength(p) : 0;
        if (length == 0) {
            break;
        }
        // Stores the lead byte, which is 0x80 or above and so is not mistaken for a dot by the
        // checks for dots.
        previous = *p;
        p += length;
    }
    p_ = p;
    const std::size_t length = static_cast<std::size_t>(p_ - start);
    const char* s = reinterpret_cast<const char*>(start);
    // Catches a dot at the end, as in "a.", and two in a row, as in "a..b". The token is still an
    // Ident afterwards, so it can serve as a key or a value.
    if (previous == '.' || badDots) {
        report("Invalid identifier '" + quoteForMessage(std::string(s, length)) +
                   "': dots must separate non-empty parts (quote the key to use it as written)",
               offset(start), offset(p_));
    }
    tok_.type = Tok::Ident;
    // The keyword must be the whole word and match in case: "trueish" and "True" stay identifiers.
    if (length == 4 && std::memcmp(s, "true", 4) == 0) {
        tok_.type = Tok::True;
    } else if (length == 5 && std::memcmp(s, "false", 5) == 0) {
        tok_.type = Tok::False;
    } else if (length == 4 && std::memcmp(s, "null", 4) == 0) {
        tok_.type = Tok::Null;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Grammar

ValuePtr Parser::errorValue(std::uint32_t begin, std::uint32_t end) {
    // Fills the place of a value that could not be read, so that a member's value is not null and
    // each error value has a span, possibly empty.
    auto value = std::make_shared<NodraErrorValue>(NodraErrorValue::Token{});
    Access::setSpan(*value, begin, std::max(begin, end));
    return value;
}

ValuePtr Parser::skipGarbage(std::uint32_t emptyAt) {
    // When the next token already ends the place of the value, nothing is skipped and the error
    // value is empty at emptyAt, directly after the key or colon.
    if (tok_.newlineBefore || tok_.type == Tok::End || tok_.type == Tok::Comma || tok_.type == Tok::RBrace ||
        tok_.type == Tok::RBracket) {
        return errorValue(emptyAt, emptyAt);
    }
    const std::uint32_t begin = tok_.begin;
    // The comma is left in place so that parseMembers() can record its position for the member.
    skipToSync(false);
    return errorValue(begin, previousEnd_);
}

// Counts bracket levels, so commas and line breaks inside nested brackets do not stop the skip.
// Skipped tokens still pass through the lexer, which may report errors of its own.
void Parser::skipToSync(bool consumeComma) {
    std::size_t level = 0;
    // The token that caused the error often follows a line break itself. Without this exception
    // the skip would stop where it began, and the caller would loop on the same token.
    bool first = true;
    for (;; first = false) {
        switch (tok_.type) {
        case Tok::End:
            return;
        case Tok::LBrace:
        case Tok::LBracket:
            ++level;
            break;
        case Tok::RBrace:
        case Tok::RBracket:
            if (level == 0) {
                return;
            }
            --level;
            break;
        case Tok::Comma:
            if (level == 0) {
                if (consumeComma) {
                    advance();
                }
                return;
            }
            break;
        default:
            break;
        }
        // A closing bracket on its own line may just have brought level back to 0. It belongs to
        // the skipped text, so it is passed over and not offered as the start of a member.
        if (!first && level == 0 && tok_.newlineBefore && tok_.type != Tok::RBrace &&
            tok_.type != Tok::RBracket) {
            return;
        }
        advance();
    }
}

// Expects an opening bracket as the current token and ends past its partner or at End. It counts
// levels in a loop instead of recursing, so its stack use does not grow with the depth; braces and
// square brackets are not told apart.
void Parser::skipBalanced() {
    std::size_t level = 0;
    do {
        if (tok_.type == Tok::LBrace || tok_.type == Tok::LBracket) {
            ++level;
        } else if (tok_.type == Tok::RBrace || tok_.type == Tok::RBracket) {
            --level;
        }
        advance();
    } while (level > 0 && tok_.type != Tok::End);
}

std::string Parser::keyText(const Token& token) {
    // Moves the decoded text out of string_, so it may be called once for a String token and
    // before the next advance().
    if (token.type == Tok::String) {
        return std::move(string_);
    }
    return std::string(text_.substr(token.begin, token.end - token.begin));
}

// Errors of the grammar, kept out of line so that the recursive functions keep small stack frames.

void Parser::errorFound(const char* expected, const Token& at) {
    report(std::string(expected) + ", found " + describe(at), at.begin, at.end);
}

void Parser::errorUnclosed(const char* what, const char* closer, std::uint32_t open, const Token& at,
                           bool key) {
    report(std::string("Expected '") + closer + "' to close the " + what + " opened on line " +
               std::to_string(line(open)) + ", found " + (key ? "the key " : "") + describe(at),
           at.begin, at.end);
}

bool Parser::continuesKey(std::uint32_t keyEnd) const {
    // Reading at tok_.begin is valid even at End, because indexing a std::string at its size
    // yields a null character. The position test demands that no space lies between the key and
    // the character.
    const auto c = static_cast<unsigned char>(text_[tok_.begin]);
    return tok_.type == Tok::Unexpected && tok_.begin == keyEnd && c > ' ' && c < 0x7F && c != '\'';
}

void Parser::errorMissingValue(const std::string& key, bool afterColon, std::uint32_t anchor) {
    // At the end of the text the message names the end, even when a line break comes before it.
    const bool lineBreak = tok_.newlineBefore && tok_.type != Tok::End;
    std::string found = lineBreak ? "a line break" : describe(tok_);
    // '=' is tested before the general case, so "a=1" gets the advice about ':' and not the one
    // about quoting the key.
    if (!afterColon && !lineBreak && tok_.type == Tok::Unexpected && text_[tok_.begin] == '=') {
        found += colonHint;
    } else if (!afterColon && !lineBreak && continuesKey(anchor)) {
        found += quoteKeysHint; // cmd+shift+c: …
    }
    // For a line break the error is an empty range at anchor, so it points behind the key or colon
    // and not at the innocent token on the next line.
    report(afterColon ? "Expected a value after '" + quoteForMessage(key) + ":', found " + found
                      : "Expected ':' or a value after key '" + quoteForMessage(key) + "', found " + found,
           lineBreak ? anchor : tok_.begin, lineBreak ? anchor : tok_.end);
}

void Parser::errorAfterValue(const std::string& key, bool braced, const char* hint) {
    report(std::string(braced ? "Expected ',', a line break or '}'" : "Expected ',' or a line break") +
               " after the value of '" + quoteForMessage(key) + "', found " + describe(tok_) + hint,
           tok_.begin, tok_.end);
}

void Parser::errorDuplicate(const NodraObject& object, std::size_t earlier) {
    // Must run directly after the member was added, as it takes the last member to be the repeated
    // one. earlier is the index that addParsedMember() returned.
    const auto& members = Access::members(object);
    const auto& repeated = members.back();
    const TextPosition where = source_->position(members[earlier].keyBegin);
    report("Duplicate key '" + quoteForMessage(repeated.key) + "' (first defined on line " +
               std::to_string(where.line) + ", column " + std::to_string(where.column) + ")",
           repeated.keyBegin, repeated.keyEnd);
}

ValuePtr Parser::tooDeep() {
    // A copy, because skipBalanced() moves tok_ on while the error value still needs the opening
    // offset. Skipping the whole value gives one depth error instead of one for each further
    // level.
    const Token t = tok_;
    report("Nesting is too deep: more than " + std::to_string(detail::maxDepth) +
               " levels of objects and arrays",
           t.begin, t.end);
    skipBalanced();
    return errorValue(t.begin, previousEnd_);
}

ValuePtr Parser::parseLeaf() {
    // Copied since advance() overwrites tok_, while the span is set from the old offsets. Callers
    // have checked isValueStart(), and parseValue() has ruled out brackets.
    const Token t = tok_;
    ValuePtr value;
    switch (t.type) {
    case Tok::String:
        // string_ is moved out before advance(), which may read another string into it.
        value = std::make_shared<NodraStringLiteral>(NodraStringLiteral::Token{}, std::move(string_));
        break;
    case Tok::Int:
        value = std::make_shared<NodraIntLiteral>(NodraIntLiteral::Token{}, int_);
        break;
    case Tok::Color:
        value = std::make_shared<NodraIntLiteral>(NodraIntLiteral::Token{}, int_, colorForm_);
        break;
    case Tok::Double:
        value = std::make_shared<NodraDoubleLiteral>(NodraDoubleLiteral::Token{}, double_);
        break;
    case Tok::True:
    case Tok::False:
        value = std::make_shared<NodraBoolLiteral>(NodraBoolLiteral::Token{}, t.type == Tok::True);
        break;
    case Tok::Null:
        value = std::make_shared<NodraNullLiteral>(NodraNullLiteral::Token{});
        break;
    case Tok::Ident:
        json_ = false;
        value = std::make_shared<NodraIdentifier>(NodraIdentifier::Token{},
                                                  std::string(text_.substr(t.begin, t.end - t.begin)),
                                                  source_, t.begin, t.end);
        break;
    default: // Tok::Invalid: its error is reported already
        value = errorValue(t.begin, t.end);
        advance();
        return value;
    }
    Access::setSpan(*value, t.begin, t.end);
    advance();
    return value;
}

ValuePtr Parser::parseValue(std::size_t depth) {
    if (tok_.type != Tok::LBrace && tok_.type != Tok::LBracket) {
        return parseLeaf();
    }
    // depth is the number of containers already open. The root starts at 0, so maxDepth levels are
    // allowed and the next bracket goes to tooDeep(); this bounds the recursion.
    if (depth >= detail::maxDepth) {
        return tooDeep();
    }
    if (tok_.type == Tok::LBrace) {
        return parseObject(depth + 1);
    }
    return parseArray(depth + 1);
}

ObjectPtr Parser::parseObject(std::size_t depth) {
    // open keeps the position of the '{' for the span and for the message about a missing '}'.
    const Token open = tok_;
    auto object = std::make_shared<NodraObject>(NodraObject::Token{});
    Access::initParsed(*object, source_, open.begin);
    advance();
    parseMembers(*object, true, depth, open);
    return object;
}

void Parser::parseMembers(NodraObject& object, bool braced, std::size_t depth, const Token& open) {
    // A configuration without braces passes braced = false: End then closes the object normally,
    // and a stray '}' or ']' is reported and stepped over instead of ending it.
    const char* const expectKey = braced ? "Expected a key or '}'" : "Expected a key";
    for (;;) {
        switch (tok_.type) {
        case Tok::RBrace:
            if (braced) {
                Access::finishParsed(object, tok_.begin, open.begin, tok_.end);
                advance();
                return;
            }
            errorFound(expectKey, tok_);
            advance();
            continue;
        case Tok::End:
            if (braced) {
                errorUnclosed("object", "}", open.begin, tok_, false);
                Access::finishParsed(object, none, open.begin, previousEnd_);
            } else {
                Access::finishParsed(object, none, 0, static_cast<std::uint32_t>(text_.size()));
            }
            return;
        case Tok::RBracket:
            // The ']' is not consumed, so an array around this object can still close: in "[{a:
            // 1]" one error is given for the missing '}'.
            if (braced) {
                errorUnclosed("object", "}", open.begin, tok_, false);
                Access::finishParsed(object, none, open.begin, previousEnd_);
                return;
            }
            errorFound(expectKey, tok_);
            advance();
            continue;
        default:
            break;
        }
        if (!isKey(tok_.type)) {
            errorFound(expectKey, tok_);
            // Drops the surplus comma alone, so in "{a: 1,, b: 2}" the second comma is reported
            // and b is still read.
            if (tok_.type == Tok::Comma) {
                advance();
            } else {
                skipToSync();
            }
            continue;
        }

        if (tok_.type != Tok::String) {
            json_ = false;
        }
        NodraObject::Member member;
        // The key must be taken before advance(), which replaces tok_ and may replace string_.
        member.key = keyText(tok_);
        member.keyBegin = tok_.begin;
        member.keyEnd = tok_.end;
        member.replaced = false;
        advance();

        bool hasValue = false;
        const bool colon = tok_.type == Tok::Colon;
        // With a colon present this is not the type of the value, so bareWord below is false and
        // the advice to quote the key is given only for pairs written without one.
        const Tok valueType = colon ? Tok::Colon : tok_.type;
        if (colon) {
            const std::uint32_t colonEnd = tok_.end;
            advance();
            // A key with its colon on the next line is the next pair: this one has no value.
            if (isValueStart(tok_.type) && !(tok_.newlineBefore && isKey(tok_.type) && nextIsColon())) {
                hasValue = true;
            } else {
                // For "a:" followed by "b: 1" on the next line, a gets an empty error value behind
                // its colon, and b stays the current token and is read as the next member.
                errorMissingValue(member.key, true, colonEnd);
                member.value = skipGarbage(colonEnd);
            }
        } else if (isValueStart(tok_.type) && !tok_.newlineBefore) {
            // The form without a colon, as in "size 3" or "font { … }", needs the value on the
            // same line; on a new line the word could be the next key.
            json_ = false;
            hasValue = true;
        } else {
            errorMissingValue(member.key, false, member.keyEnd);
            member.value = skipGarbage(member.keyEnd);
        }
        if (hasValue) {
            member.value = parseValue(depth);
        }
        member.slotBegin = Access::begin(*member.value);
        member.slotEnd = Access::end(*member.value);

        // After the pair: a comma, a line break or the end of the object.
        bool resync = false;
        if (tok_.type == Tok::Comma) {
            member.comma = tok_.begin;
            advance();
            if (tok_.type == Tok::RBrace || tok_.type == Tok::End) {
                json_ = false; // a trailing comma
            }
        } else if (tok_.type == Tok::End || (braced && tok_.type == Tok::RBrace) ||
                   (braced && tok_.type == Tok::RBracket) || tok_.newlineBefore) {
            if (tok_.type != Tok::End && tok_.type != Tok::RBrace) {
                json_ = false; // pairs separated by a line break alone
            }
        } else if (hasValue) {
            // "my key: 1" reads as the key "my" with the value "key", then a colon.
            const bool bareWord = valueType == Tok::Ident || valueType == Tok::True ||
                                  valueType == Tok::False || valueType == Tok::Null;
            const bool keyGoesOn = bareWord && (tok_.type == Tok::Colon || continuesKey(previousEnd_));
            errorAfterValue(member.key, braced, keyGoesOn ? quoteKeysHint : "");
            resync = true;
        }
        // The member is added even if its value is an error value. A result of 0 or more is the
        // index of an earlier member with the same key; the later one is stored as well, and the
        // error points at it.
        const std::ptrdiff_t earlier = Access::addParsedMember(object, std::move(member));
        if (earlier >= 0) {
            errorDuplicate(object, static_cast<std::size_t>(earlier));
        }
        if (resync) {
            skipToSync();
        }
    }
}

ArrayPtr Parser::parseArray(std::size_t depth) {
    // Elements are collected in a local vector and the array is built at the end, so the paths
    // that break out for a missing ']' still keep what was read so far.
    const Token open = tok_;
    advance();
    std::vector<ValuePtr> elements;
    std::uint32_t end = 0;
    for (;;) {
        if (tok_.type == Tok::RBracket) {
            end = tok_.end;
            advance();
            break;
        }
        // The '}' is left for the object around the array, which can then close in the usual way.
        if (tok_.type == Tok::End || tok_.type == Tok::RBrace) {
            errorUnclosed("array", "]", open.begin, tok_, false);
            end = previousEnd_;
            break;
        }
        if (tok_.newlineBefore && isKey(tok_.type) && nextIsColon()) {
            // A key on a new line: the array was not closed; leave the key to the object around it.
            errorUnclosed("array", "]", open.begin, tok_, true);
            end = previousEnd_;
            break;
        }
        if (!isValueStart(tok_.type)) {
            errorFound("Expected a value or ']'", tok_);
            // A surplus comma adds no element: "[1,, 2]" reports the second comma and holds two
            // elements.
            if (tok_.type == Tok::Comma) {
                advance();
            } else {
                skipToSync();
            }
            continue;
        }
        // A malformed literal passes isValueStart() and is kept as an error value, so the elements
        // after it keep their index.
        elements.push_back(parseValue(depth));
        if (tok_.type == Tok::Comma) {
            advance();
            if (tok_.type == Tok::RBracket) {
                json_ = false; // a trailing comma
            }
        } else if (tok_.type == Tok::RBracket || tok_.type == Tok::End || tok_.type == Tok::RBrace ||
                   tok_.newlineBefore) {
            if (tok_.type != Tok::RBracket) {
                json_ = false; // elements separated by a line break alone, or no ']'
            }
        } else {
            errorFound("Expected ',', a line break or ']' after an array element", tok_);
            skipToSync();
        }
    }
    auto array = std::make_shared<NodraArray>(NodraArray::Token{}, std::move(elements));
    Access::setArraySource(*array, source_);
    Access::setSpan(*array, open.begin, std::max(end, open.end));
    return array;
}

DocumentPtr Parser::parse() {
    // Loads the first token; the grammar functions expect tok_ to be filled on entry.
    advance();
    ValuePtr root;
    // In config mode an empty text comes here too and gives an empty root object, while without
    // that mode it is an error for lack of a value.
    if (config_ && tok_.type != Tok::LBrace) {
        json_ = false;
        auto object = std::make_shared<NodraObject>(NodraObject::Token{}, true);
        Access::initParsed(*object, source_, none);
        // tok_ is passed by reference and changes during the call. That does no harm as long as
        // parseMembers() reads open in the braced case alone. The depth of 1 counts the root
        // object as a level, just as a written brace would.
        parseMembers(*object, false, 1, tok_);
        root = object;
    } else if (!isValueStart(tok_.type)) {
        report("Expected a value, found " + describe(tok_), tok_.begin, tok_.end);
        root = errorValue(0, static_cast<std::uint32_t>(text_.size()));
    } else {
        root = parseValue(0);
        // One error is reported for the first surplus token, and the text behind it is not parsed.
        if (tok_.type != Tok::End) {
            errorFound("Expected the end of the text after the value", tok_);
        }
        if (config_ && root->kind() == Kind::Object) {
            // A configuration written with braces: the root spans the whole text, so that rendering the root
            // object keeps the comments around the braces.
            Access::setConfigRoot(static_cast<NodraObject&>(*root));
            Access::setSpan(*root, 0, static_cast<std::uint32_t>(text_.size()));
        }
    }
    return std::make_shared<NodraDocument>(NodraDocument::Token{}, root, source_, config_);
}

} // namespace

DocumentPtr parse(std::string_view text, Options options) {
    // The test comes first because token offsets have 32 bits. In non-strict mode the exception
    // has its usual type but carries no document.
    if (text.size() >= UINT32_MAX) {
        NodraParsingError error("The text is too large (4 GiB or more)", TextRange{});
        if (hasOption(options, Options::nonStrict)) {
            throw NodraNonStrictParsingError({error}, nullptr);
        }
        throw error;
    }
    auto source = std::make_shared<detail::Source>(text);
    Parser parser(source, options);
    DocumentPtr document;
    try {
        document = parser.parse();
    } catch (StrictStop& stop) {
        // StrictStop stays inside this function: strict callers receive the NodraParsingError it
        // carried, and no document.
        throw std::move(stop.error);
    }
    // The parser sees the source as const, so its verdict is stored here. This happens before the
    // collected errors are thrown, so the document inside the exception has it too.
    source->json = parser.json();
    auto& errors = parser.errors();
    if (!errors.empty()) {
        // Errors are not reported in order of position: a duplicate key is reported after the
        // errors inside its value, though the key stands before them. The stable sort keeps the
        // order of reporting for errors at the same offset.
        std::stable_sort(errors.begin(), errors.end(),
                         [](const NodraParsingError& a, const NodraParsingError& b) {
                             return a.range().start.offset < b.range().start.offset;
                         });
        // In non-strict mode a document with errors is delivered inside the exception; a normal
        // return means that none were found.
        throw NodraNonStrictParsingError(std::move(errors), std::move(document));
    }
    return document;
}

} // namespace nodra
