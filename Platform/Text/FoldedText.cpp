#include "Platform/Text/FoldedText.h"

#include "Platform/Text/Ascii.h"
#include "Platform/Text/Text.h"

#include <algorithm>

namespace platform::text {

std::string looselyFolded(std::string_view text) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return asciiLowered(text);
    const std::string decomposed = nfd(caseFolded(nfd(text)));
    std::string folded;
    folded.reserve(decomposed.size());
    for (const auto& span : codePoints(decomposed)) {
        if (span.codePoint && generalCategory(*span.codePoint) == GeneralCategory::Mark)
            continue;
        folded.append(decomposed, span.offset, span.length);
    }
    return folded;
}

FoldedText::FoldedText(std::string_view text) {
    m_folded.reserve(text.size());
    // Folding, decomposing and dropping marks stay within a user-perceived character, so the folds of the
    // characters one after another are the fold of the text.
    forEachCharacter(text, [&](std::string_view character) {
        const std::string folded = looselyFolded(character);
        if (folded.empty())
            return;
        m_folded += folded;
        m_segments.push_back(
            {m_folded.size(), {std::size_t(character.data() - text.data()), character.size()}});
    });
}

FoldedText::Range FoldedText::original(std::size_t offset, std::size_t length) const {
    if (length == 0 || offset >= m_folded.size())
        return {};
    // The segments whose folds hold the first and the last byte.
    const auto endsBy = [](std::size_t at) {
        return [at](const Segment& segment) { return segment.foldedEnd <= at; };
    };
    const auto first = std::partition_point(m_segments.begin(), m_segments.end(), endsBy(offset));
    const std::size_t end = std::min(offset + length, m_folded.size());
    const auto last = std::partition_point(first, m_segments.end(), endsBy(end - 1));
    if (first == m_segments.end() || last == m_segments.end())
        return {};
    return {first->text.offset, last->text.offset + last->text.length - first->text.offset};
}

} // namespace platform::text
