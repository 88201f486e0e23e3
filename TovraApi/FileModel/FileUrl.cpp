/*
 * Parses and builds "file:" URLs, keeping the URL text beside the path bytes it stands for.
 * parse() peels the text from the outside in: scheme, fragment, query, authority, and what remains
 * is the path. Each part is checked by readEscaped() against its own set of characters, but only
 * the path is decoded. fromPath() goes the other way with the same path characters, so what it
 * leaves unescaped parse() accepts.
 */
#include "TovraApi/FileModel/FileUrl.h"

#include "Platform/Text/Ascii.h"
#include "Platform/Text/Hex.h"

namespace tovra {

namespace {

bool isUnreserved(unsigned char c) {
    return platform::text::isAsciiAlphanumeric(static_cast<char>(c)) || c == '-' || c == '.' || c == '_' ||
           c == '~';
}

bool isSubDelimiter(unsigned char c) {
    switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
        return true;
    default:
        return false;
    }
}

// Characters of a path segment, "/" aside (RFC 3986 pchar without the escapes).
bool isPathCharacter(unsigned char c) {
    return isUnreserved(c) || isSubDelimiter(c) || c == ':' || c == '@';
}

// Checks that text holds only allowed characters and well-formed escapes; decodes it when out is given.
template <class Allowed> bool readEscaped(std::string_view text, Allowed allowed, std::string* out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            // Both digits must lie inside the text: in "a%20" the escape starts at 1 and 3 is
            // still below the size 4, while "a%2" fails.
            if (i + 2 >= text.size())
                return false;
            const int high = platform::text::hexDigit(static_cast<unsigned char>(text[i + 1]));
            const int low = platform::text::hexDigit(static_cast<unsigned char>(text[i + 2]));
            if (high < 0 || low < 0)
                return false;
            // "%2F" gives 2 * 16 + 15 = 47, the byte for "/".
            if (out)
                out->push_back(static_cast<char>(high * 16 + low));
            // Skips the two digits; the loop's own step then passes the last of them.
            i += 2;
        } else if (allowed(c)) {
            if (out)
                out->push_back(static_cast<char>(c));
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<FileUrl> FileUrl::parse(std::string_view text) {
    constexpr std::string_view scheme = "file:";
    if (text.size() < scheme.size())
        return std::nullopt;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (platform::text::asciiLower(text[i]) != scheme[i])
            return std::nullopt;
    }
    std::string_view rest = text.substr(scheme.size());

    // The fragment goes before the query because it may hold a "?" itself: in "file:/a#b?c" the
    // fragment is "b?c" and there is no query.
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        const auto fragment = rest.substr(hash + 1);
        if (!readEscaped(
                fragment, [](unsigned char c) { return isPathCharacter(c) || c == '/' || c == '?'; },
                nullptr))
            return std::nullopt;
        rest = rest.substr(0, hash);
    }
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        const auto query = rest.substr(question + 1);
        if (!readEscaped(
                query, [](unsigned char c) { return isPathCharacter(c) || c == '/' || c == '?'; }, nullptr))
            return std::nullopt;
        rest = rest.substr(0, question);
    }
    // The authority runs to the next slash, which stays with the path: "//host/a" splits into
    // "host" and "/a". With no such slash the path is empty. "file:/a" has no authority and skips
    // this step.
    if (rest.starts_with("//")) {
        const auto authorityEnd = rest.find('/', 2);
        const auto authority =
            rest.substr(2, authorityEnd == std::string_view::npos ? rest.npos : authorityEnd - 2);
        if (!readEscaped(
                authority,
                [](unsigned char c) {
                    return isUnreserved(c) || isSubDelimiter(c) || c == ':' || c == '@' || c == '[' ||
                           c == ']';
                },
                nullptr))
            return std::nullopt;
        rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    }
    std::string path;
    path.reserve(rest.size());
    if (!readEscaped(
            rest, [](unsigned char c) { return isPathCharacter(c) || c == '/'; }, &path))
        return std::nullopt;
    // No file name holds a zero byte; a path cut at one would name another file.
    if (path.find('\0') != std::string::npos)
        return std::nullopt;
    return FileUrl(std::string(text), std::move(path));
}

bool FileUrl::hasFilePrefix(std::string_view text) {
    return platform::text::startsWithIgnoringAsciiCase(text, "file://");
}

FileUrl FileUrl::fromPath(std::string_view path) {
    std::string text = "file://";
    text.reserve(text.size() + path.size());
    for (const char ch : path) {
        // Unsigned, so that a byte above 127 shifts down to a digit from 8 to 15 and not to a
        // negative number.
        const auto c = static_cast<unsigned char>(ch);
        if (isPathCharacter(c) || c == '/') {
            text.push_back(ch);
        } else {
            // A "%" in the path is escaped as well: "a%41" becomes "a%2541" and reads back as
            // "a%41", not as "aA".
            text.push_back('%');
            text.push_back(platform::text::upperHexDigit(c >> 4));
            text.push_back(platform::text::upperHexDigit(c));
        }
    }
    return FileUrl(std::move(text), std::string(path));
}

} // namespace tovra
