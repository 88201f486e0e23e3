#pragma once

#include "TovraApi/FileModel/Character.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Operations on path text that is not (or not yet) a Path: typed by the user, read from configuration,
// relative, with repeated or trailing slashes. Pure, except that the "~" operations read the home folder
// at every call.
//
// "/" separates components wherever its byte stands, as in the kernel; "." counts only as a character of
// its own; counts and offsets are in user-perceived characters.
namespace tovra::PathText {

// "/" first for absolute text, then every run of non-slashes; "" gives [].
std::vector<std::string> pathComponents(std::string_view text);
std::string lastPathComponent(std::string_view text);
std::string deletingLastPathComponent(std::string_view text);
// The text after the last dot of the last component ("c." for "ab.c."); empty for hidden names.
std::string pathExtension(std::string_view text);
std::string deletingPathExtension(std::string_view text);

std::string appendingPathComponent(std::string_view text, std::string_view component);
std::string appendingPathExtension(std::string_view text, std::string_view extension);

// The first character never counts as a trailing slash: "/" and "//" give "/".
std::string deletingTrailingSlashes(std::string_view text);
std::string deletingLeadingSlashes(std::string_view text);
bool isAbsolutePath(std::string_view text);

// Relative text from base to text. Both must begin with "/" and end without "/" unless they are "/";
// other text throws POSIX EINVAL.
std::string relativePathTo(std::string_view text, std::string_view base);

// Resolves "." and ".." without touching the disk; relative text stays relative, ".." that cannot be
// resolved stays in front, and a leading "~" becomes the home folder as one component. A file named "~"
// that comes to the front keeps a "./" before it ("a/../~/x" gives "./~/x"), so the result never
// expands differently from the text.
std::string canonicalizePath(std::string_view text);

// Text of more than 50 characters with at least 4 components, shortened to at most 49 characters plus
// "…" standing for the middle components.
std::string abbreviatePath(std::string_view text);

// "~" and "~/…" become the home folder; anything else ("~user", "a/~") is left as it is. For text a
// person typed only (Path::resolveTypedText()): a name read from a file system may be "~".
std::string expandingTildeInPath(std::string_view text);
// A leading home folder becomes "~".
std::string abbreviatingWithTildeInPath(std::string_view text);

// The bytes followed by one zero byte, never cut. Text holding a zero byte would name a shorter path at
// the system call, so it throws POSIX EINVAL.
std::vector<char> fileSystemRepresentation(std::string_view text);

// Case-insensitive subsequence test by characters, canonically equivalent characters matching:
// "Documents" matches "dcm"; the empty query matches every text.
bool fuzzyMatches(std::string_view text, std::string_view query);

// The character at a character offset; an offset outside the text throws POSIX EINVAL.
std::string characterAt(std::string_view text, std::int64_t offset);

struct SearchOptions {
    bool caseInsensitive = false;
    // Compare bytes, not canonical equivalence.
    bool literal = false;
    // Find the last match.
    bool backwards = false;
    // Match only at the start (at the end when searching backwards).
    bool anchored = false;
};

// The part after (before) the first match of search, matches starting and ending on whole characters;
// nothing when there is no match or search is empty.
std::optional<std::string> substringAfter(std::string_view text, std::string_view search,
                                          SearchOptions options = {});
std::optional<std::string> substringBefore(std::string_view text, std::string_view search,
                                           SearchOptions options = {});
// The same around the first scalar that belongs to the set (only backwards and anchored apply).
std::optional<std::string> substringAfter(std::string_view text, const Character::Set& set,
                                          SearchOptions options = {});
std::optional<std::string> substringBefore(std::string_view text, const Character::Set& set,
                                           SearchOptions options = {});

// The first character lower-cased ("HTML" gives "hTML").
std::string decapitalized(std::string_view text);

} // namespace tovra::PathText
