#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::text {

// Text as a loose search compares it: case folded (full mappings, without locale), decomposed, without its
// combining marks. "Größe" reads "grosse", "İstanbul" "istanbul", "Café" "cafe". Invalid bytes stay.
std::string looselyFolded(std::string_view text);

// The loosely folded form of a text, with the characters of the text each part comes from, so that a
// match in the folded form can be shown on the text itself.
class FoldedText {
public:
    explicit FoldedText(std::string_view text);

    // looselyFolded(text).
    const std::string& folded() const { return m_folded; }

    // A byte range of the text.
    struct Range {
        std::size_t offset = 0;
        std::size_t length = 0;
        bool operator==(const Range&) const = default;
    };
    // The user-perceived characters of the text that the folded bytes [offset, offset + length) come
    // from, whole: a match that ends inside the fold of "ß" covers the "ß". Empty for an empty range.
    Range original(std::size_t offset, std::size_t length) const;

private:
    std::string m_folded;
    // For each character of the text that folds to something: where its fold ends in m_folded, and its
    // own range in the text.
    struct Segment {
        std::size_t foldedEnd;
        Range text;
    };
    std::vector<Segment> m_segments;
};

} // namespace platform::text
