/*
 * Splits, joins, shortens and searches path text as plain strings. Component operations cut at
 * slash bytes, while searching and counting work on characters or scalars. The helpers in the
 * unnamed namespace largely hand back views or byte ranges into the caller's text, and the public
 * functions copy the wanted part into a new string. Functions that rebuild a path go from a
 * component list back to text through joinComponents(). No state is kept between calls.
 */
#include "TovraApi/FileModel/PathText.h"

#include "Platform/Text/Ascii.h"
#include "Platform/Text/Text.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/HomeFolder.h"

#include <algorithm>

namespace tovra::PathText {

namespace {

// text without its trailing slashes; the first character always stays.
std::string_view trimTrailingSlashes(std::string_view text) {
    std::size_t end = text.size();
    while (end > 1 && text[end - 1] == '/')
        --end;
    return text.substr(0, end);
}

// Returns a string of its own, because trimTrailingSlashes() gives a mere view into its argument.
// Callers rely on the missing trailing slash when they test the byte that follows the home folder.
std::string homeFolderWithoutTrailingSlashes() {
    return std::string(trimTrailingSlashes(Internal::currentHomeFolder()));
}

// The runs are views, so the text must outlive them. Repeated, leading and trailing slashes yield
// no empty run: "/a//b/" gives "a" and "b".
std::vector<std::string_view> nonEmptyRuns(std::string_view text) {
    std::vector<std::string_view> runs;
    std::size_t i = 0;
    while (i < text.size()) {
        auto end = text.find('/', i);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > i)
            runs.push_back(text.substr(i, end - i));
        i = end + 1;
    }
    return runs;
}

// A component that already ends with a slash gets no second one, so "/" and "a" join to "/a", not
// "//a". An empty list gives empty text.
std::string joinComponents(const std::vector<std::string>& components) {
    std::string result;
    for (const auto& component : components) {
        if (result.empty())
            result = component;
        else if (result.back() == '/')
            result += component;
        else
            result += "/" + component;
    }
    return result;
}

// Byte offsets into the searched text, with end one past the last byte, so a range serves both the
// part before and the part after a match.
struct ByteRange {
    std::size_t begin;
    std::size_t end;
};

// Brings text into the form in which equal means matching. The needle and the searched characters
// must go through this with the same options, or their keys cannot be compared.
std::string searchKey(std::string_view text, const SearchOptions& options) {
    std::string key = options.literal ? std::string(text) : platform::text::nfd(text);
    if (options.caseInsensitive) {
        key = platform::text::caseFolded(key);
        // Case folding can leave text that is no longer fully decomposed, so it is decomposed a
        // second time.
        if (!options.literal)
            key = platform::text::nfd(key);
    }
    return key;
}

// Compares a key per character with the key of the whole needle, so a match cannot begin or end
// inside a character: "e" is not found in "é", whose key is longer than the needle.
std::optional<ByteRange> findText(std::string_view text, std::string_view search,
                                  const SearchOptions& options) {
    if (search.empty() || text.empty())
        return std::nullopt;
    const std::string needle = searchKey(search, options);
    const auto characters = platform::text::characters(text);
    std::vector<std::string> keys;
    keys.reserve(characters.size());
    for (const auto character : characters)
        keys.push_back(searchKey(character, options));

    const std::size_t count = characters.size();
    auto matchFrom = [&](std::size_t first) -> std::optional<std::size_t> {
        std::string accumulated;
        for (std::size_t last = first; last < count; ++last) {
            accumulated += keys[last];
            // Keys are added until they equal the needle. Going past its length means that the
            // needle ends inside a character, which is no match.
            if (accumulated.size() > needle.size() || !needle.starts_with(accumulated))
                return std::nullopt;
            if (accumulated.size() == needle.size())
                return last;
        }
        return std::nullopt;
    };
    // Offsets come from the original characters, not from their keys, because normalising and
    // folding can change the number of bytes. This needs characters that are views into text.
    auto rangeOf = [&](std::size_t first, std::size_t last) {
        const auto begin = static_cast<std::size_t>(characters[first].data() - text.data());
        const auto end =
            static_cast<std::size_t>(characters[last].data() - text.data()) + characters[last].size();
        return ByteRange{begin, end};
    };
    // Searching backwards tries start positions from the last character down, so the first hit is
    // the match that starts latest.
    for (std::size_t step = 0; step < count; ++step) {
        const std::size_t first = options.backwards ? count - 1 - step : step;
        if (options.anchored && !options.backwards && first != 0)
            break;
        const auto last = matchFrom(first);
        if (!last)
            continue;
        // Backwards anchoring concerns the end of the match, which is known after matching; an
        // earlier start may still reach the end, so the search goes on.
        if (options.anchored && options.backwards && *last != count - 1)
            continue;
        return rangeOf(first, *last);
    }
    return std::nullopt;
}

// Works on single scalars, not on characters, so a match may be one scalar inside a longer
// character.
std::optional<ByteRange> findInSet(std::string_view text, const Character::Set& set,
                                   const SearchOptions& options) {
    const auto scalars = platform::text::codePoints(text);
    const std::size_t count = scalars.size();
    for (std::size_t step = 0; step < count; ++step) {
        // When anchored, just the scalar at the starting end is tested: the first one, or the last
        // one when searching backwards.
        if (options.anchored && step > 0)
            break;
        const auto& scalar = scalars[options.backwards ? count - 1 - step : step];
        if (scalar.codePoint && set(*scalar.codePoint))
            return ByteRange{scalar.offset, scalar.offset + scalar.length};
    }
    return std::nullopt;
}

// The lower-case form of one character, canonically composed, for comparing characters.
std::string matchKey(std::string_view character) {
    // The cast matters where char is signed: a byte of 0x80 or more would be negative there and
    // pass for ASCII.
    if (character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80)
        return std::string(1, platform::text::asciiLower(character[0]));
    return platform::text::nfc(platform::text::lowercased(character));
}

} // namespace

std::vector<std::string> pathComponents(std::string_view text) {
    std::vector<std::string> components;
    if (text.starts_with('/'))
        components.emplace_back("/");
    for (const auto run : nonEmptyRuns(text))
        components.emplace_back(run);
    return components;
}

// Trailing slashes do not count: "a/b//" gives "b". Text made of slashes gives "/", and empty text
// stays empty.
std::string lastPathComponent(std::string_view text) {
    if (text.size() <= 1)
        return std::string(text);
    const auto trimmed = trimTrailingSlashes(text);
    if (trimmed.size() == 1)
        return std::string(trimmed);
    const auto slash = trimmed.rfind('/');
    return std::string(slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1));
}

// Empty when no parent can be named, as for "a" or "/". Otherwise the slashes before the last
// component go too: "a//b" gives "a".
std::string deletingLastPathComponent(std::string_view text) {
    if (text.size() <= 1)
        return {};
    const auto trimmed = trimTrailingSlashes(text);
    if (trimmed.size() == 1)
        return {};
    const auto slash = trimmed.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    // The run of slashes before the last component, the first character never part of it.
    std::size_t runStart = slash;
    while (runStart > 1 && trimmed[runStart - 1] == '/')
        --runStart;
    // At least one character is kept, so the parent of "/a" is "/" and not empty text.
    return std::string(trimmed.substr(0, std::max<std::size_t>(runStart, 1)));
}

// Searches from the end for the dot. In "ab.c." the final dot is skipped and the one at index 2 is
// taken, giving "c.".
std::string pathExtension(std::string_view text) {
    if (text.size() <= 1)
        return {};
    const auto trimmed = trimTrailingSlashes(text);
    // The walk never looks at the first character, and a final dot of the component is passed over.
    for (std::size_t i = trimmed.size() - 1; i >= 1; --i) {
        if (trimmed[i] == '/')
            return {};
        // A dot joined with a following combining mark is a different character and does not start
        // an extension.
        if (trimmed[i] == '.' && i + 1 != trimmed.size() && Internal::isWholeCharacterAt(trimmed, i)) {
            // A dot right after a slash begins a hidden name, so "/a/.x" has no extension.
            if (trimmed[i - 1] == '/')
                return {};
            return std::string(trimmed.substr(i + 1));
        }
    }
    return {};
}

std::string deletingPathExtension(std::string_view text) {
    if (text.size() <= 1)
        return std::string(text);
    const auto trimmed = trimTrailingSlashes(text);
    const auto extension = pathExtension(text);
    if (extension.empty())
        return std::string(trimmed);
    // The extra 1 removes the dot: "ab.c." has 5 bytes and the extension "c." 2, so 5 - 2 - 1
    // leaves "ab".
    return std::string(trimmed.substr(0, trimmed.size() - extension.size() - 1));
}

// Slashes at the seam are merged, so "a/" and "/b/" give "a/b"; slashes inside the component stay.
// A component of nothing but slashes adds nothing. With empty text the component keeps its leading
// slash.
std::string appendingPathComponent(std::string_view text, std::string_view component) {
    if (text.empty())
        return component == "/" ? std::string("/") : deletingTrailingSlashes(component);
    const std::string base(trimTrailingSlashes(text));
    const auto first = component.find_first_not_of('/');
    if (first == std::string_view::npos)
        return base;
    const auto last = component.find_last_not_of('/');
    const auto inner = component.substr(first, last - first + 1);
    if (base.back() == '/')
        return base + std::string(inner);
    return base + "/" + std::string(inner);
}

std::string appendingPathExtension(std::string_view text, std::string_view extension) {
    if (text.empty())
        return extension.empty() ? std::string() : "." + std::string(extension);
    // Trimmed first, so that "a/" with "gz" becomes "a.gz" and not the hidden name "a/.gz".
    const std::string base(trimTrailingSlashes(text));
    if (extension.empty())
        return base;
    return base + "." + std::string(extension);
}

std::string deletingTrailingSlashes(std::string_view text) {
    return std::string(trimTrailingSlashes(text));
}

std::string deletingLeadingSlashes(std::string_view text) {
    const auto first = text.find_first_not_of('/');
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

bool isAbsolutePath(std::string_view text) {
    return text.starts_with('/');
}

// Drops the shared leading components, climbs with ".." for what is left of base, then descends.
// From "/a/c/d" to "/a/b" two components are shared, so the result is "../../b".
std::string relativePathTo(std::string_view text, std::string_view base) {
    auto hasForm = [](std::string_view path) {
        return path.starts_with('/') && (path.size() == 1 || !path.ends_with('/'));
    };
    if (!hasForm(text) || !hasForm(base))
        throw POSIXErrors::of<EINVAL>();
    // Equal paths would otherwise leave no parts and give empty text.
    if (text == base)
        return ".";
    // Shortcut for a path below base. The slash test keeps "/ab" from counting as below "/a". With
    // base "/" it does not apply to "/x", which the component walk below handles.
    if (text.size() > base.size() && text.starts_with(base) && text[base.size()] == '/')
        return std::string(text.substr(base.size() + 1));
    const auto mine = pathComponents(text);
    const auto theirs = pathComponents(base);
    std::size_t common = 0;
    while (common < mine.size() && common < theirs.size() && mine[common] == theirs[common])
        ++common;
    std::vector<std::string> parts(theirs.size() - common, "..");
    parts.insert(parts.end(), mine.begin() + static_cast<std::ptrdiff_t>(common), mine.end());
    return joinComponents(parts);
}

// Uses the list as a stack: names are pushed, ".." pops the last one and "." is dropped.
std::string canonicalizePath(std::string_view text) {
    std::vector<std::string> list;
    std::string_view rest = text;
    // "~" is the home folder only as the whole text or the first component ("a/~" names a file "~").
    if (text == "~" || text.starts_with("~/")) {
        list.push_back(Internal::currentHomeFolder());
        rest.remove_prefix(1);
    } else if (text.starts_with('/')) {
        list.emplace_back("/");
    }
    for (const auto component : nonEmptyRuns(rest)) {
        if (component == ".")
            continue;
        if (component == "..") {
            // With no name left to pop, ".." is kept, as it is after another kept "..":
            // "a/../../b" gives "../b", and "/../a" stays as it is.
            if (list.empty() || (list.size() == 1 && list.front() == "/") || list.back() == "..")
                list.emplace_back("..");
            else
                list.pop_back();
            continue;
        }
        list.emplace_back(component);
    }
    // Reached by empty text and by text that cancels itself out, such as "a/..".
    if (list.empty())
        return ".";
    // A file named "~" that ".." brought to the front stays a name: "./~" keeps a second pass, or the
    // tilde expansion, from reading it as the home folder.
    if (list.front() == "~")
        return "./" + joinComponents(list);
    return joinComponents(list);
}

// Keeps the first and last components and adds neighbours from both ends while they fit. With "/",
// names of 20, 20 and 10 characters, the total starts at 1 + 10 + 2 = 13, the second component
// raises it to 34, and the third would make 55, so it gives way to "…".
std::string abbreviatePath(std::string_view text) {
    if (Internal::characterCount(text) <= 50)
        return std::string(text);
    const auto components = pathComponents(text);
    const std::size_t n = components.size();
    if (n < 4)
        return std::string(text);

    // Both lists hold views into components, which must stay unchanged until the result is built.
    std::vector<std::string_view> front{components[0]};
    std::vector<std::string_view> back{components[n - 1]};
    // The 2 stands for the "…" and the slash before the last component.
    std::size_t total =
        Internal::characterCount(components[0]) + Internal::characterCount(components[n - 1]) + 2;
    // Counts the component and one slash; a refusal changes neither the total nor the list.
    auto tryAdd = [&total](std::vector<std::string_view>& list, std::string_view component) {
        const std::size_t next = total + Internal::characterCount(component) + 1;
        if (next > 49)
            return false;
        total = next;
        list.push_back(component);
        return true;
    };
    // Front and back take turns, and the first refusal ends it even if a shorter component would
    // still fit, so the gap stays in one place.
    if (tryAdd(front, components[1]) && tryAdd(back, components[n - 2])) {
        for (std::size_t i = 2, j = n - 3; i < j; ++i, --j) {
            if (!tryAdd(front, components[i]) || !tryAdd(back, components[j]))
                break;
        }
    }

    std::string result;
    for (const auto component : front) {
        result += component;
        if (component != "/")
            result += '/';
    }
    result += "\u2026";
    // This list was filled from the end of the path inwards, so it is read in reverse.
    for (auto component = back.rbegin(); component != back.rend(); ++component) {
        result += '/';
        result += *component;
    }
    return result;
}

std::string expandingTildeInPath(std::string_view text) {
    if (text != "~" && !text.starts_with("~/"))
        return std::string(text);
    const std::string home = homeFolderWithoutTrailingSlashes();
    const std::string_view rest = text.substr(1);
    if (rest.empty())
        return home;
    // The rest begins with its own slash, so a home folder of "/" must be left out: "~/x" would
    // otherwise give "//x".
    return home == "/" ? std::string(rest) : home + std::string(rest);
}

std::string abbreviatingWithTildeInPath(std::string_view text) {
    const std::string home = homeFolderWithoutTrailingSlashes();
    // A home folder of "/" is not abbreviated, since it is the start of every absolute path.
    if (home == "/")
        return std::string(text);
    if (text == home)
        return "~";
    // The slash test keeps a sibling whose name merely begins like the home folder from being
    // abbreviated.
    if (text.size() > home.size() && text.starts_with(home) && text[home.size()] == '/')
        return "~" + std::string(text.substr(home.size()));
    return std::string(text);
}

std::vector<char> fileSystemRepresentation(std::string_view text) {
    if (text.find('\0') != std::string_view::npos)
        throw POSIXErrors::of<EINVAL>();
    std::vector<char> bytes(text.begin(), text.end());
    bytes.push_back('\0');
    return bytes;
}

// Taking the earliest match for each query character is enough, as it leaves the most text for the
// rest. "dcm" finds indexes 0, 2 and 4 in "Documents".
bool fuzzyMatches(std::string_view text, std::string_view query) {
    if (query.empty())
        return true;
    if (platform::text::isAsciiText(text) && platform::text::isAsciiText(query)) {
        std::size_t position = 0;
        for (const char q : query) {
            const char lower = platform::text::asciiLower(q);
            while (position < text.size() && platform::text::asciiLower(text[position]) != lower)
                ++position;
            if (position == text.size())
                return false;
            // Moves past the matched character, so it cannot serve twice: "aa" does not match "a".
            ++position;
        }
        return true;
    }
    const auto textCharacters = platform::text::characters(text);
    std::size_t position = 0;
    for (const auto q : platform::text::characters(query)) {
        const std::string key = matchKey(q);
        while (position < textCharacters.size() && matchKey(textCharacters[position]) != key)
            ++position;
        if (position == textCharacters.size())
            return false;
        ++position;
    }
    return true;
}

std::string characterAt(std::string_view text, std::int64_t offset) {
    if (offset < 0)
        throw POSIXErrors::of<EINVAL>();
    const auto index = static_cast<std::size_t>(offset);
    // In ASCII text the offset indexes the bytes directly, without splitting the text.
    if (platform::text::isAsciiText(text)) {
        if (index >= text.size())
            throw POSIXErrors::of<EINVAL>();
        return std::string(1, text[index]);
    }
    const auto characters = platform::text::characters(text);
    if (index >= characters.size())
        throw POSIXErrors::of<EINVAL>();
    return std::string(characters[index]);
}

// Cuts the original text, so its case and composition survive. For "." in "a.b.c" the result is
// "b.c", or "c" when searching backwards. A match at the very end gives empty text, which differs
// from no match.
std::optional<std::string> substringAfter(std::string_view text, std::string_view search,
                                          SearchOptions options) {
    const auto range = findText(text, search, options);
    if (!range)
        return std::nullopt;
    return std::string(text.substr(range->end));
}

std::optional<std::string> substringBefore(std::string_view text, std::string_view search,
                                           SearchOptions options) {
    const auto range = findText(text, search, options);
    if (!range)
        return std::nullopt;
    return std::string(text.substr(0, range->begin));
}

std::optional<std::string> substringAfter(std::string_view text, const Character::Set& set,
                                          SearchOptions options) {
    const auto range = findInSet(text, set, options);
    if (!range)
        return std::nullopt;
    return std::string(text.substr(range->end));
}

std::optional<std::string> substringBefore(std::string_view text, const Character::Set& set,
                                           SearchOptions options) {
    const auto range = findInSet(text, set, options);
    if (!range)
        return std::nullopt;
    return std::string(text.substr(0, range->begin));
}

std::string decapitalized(std::string_view text) {
    if (text.empty())
        return {};
    // The second byte is checked too, because a combining mark after an ASCII letter belongs to
    // the same character.
    if (static_cast<unsigned char>(text[0]) < 0x80 &&
        (text.size() == 1 || static_cast<unsigned char>(text[1]) < 0x80))
        return platform::text::asciiLower(text[0]) + std::string(text.substr(1));
    const auto characters = platform::text::characters(text);
    const auto first = characters.front();
    // The rest starts after the original character's bytes, as the lower-case form may have a
    // different length.
    return platform::text::lowercased(first) + std::string(text.substr(first.size()));
}

} // namespace tovra::PathText
