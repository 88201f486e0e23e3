#include "Tovra/Terminal/TerminalScrollback.h"

#include "Platform/Text/Utf8.h"

#include <algorithm>

namespace tovra {
namespace {

// What an allocation costs beyond its size in glibc's allocator: a header, rounded to 16 bytes.
std::size_t allocation(std::size_t bytes) {
    return bytes == 0 ? 0 : (bytes + 8 + 15) / 16 * 16;
}

} // namespace

TerminalRect TerminalRect::united(const TerminalRect& other) const {
    if (isEmpty())
        return other;
    if (other.isEmpty())
        return *this;
    return {std::min(startRow, other.startRow), std::max(endRow, other.endRow),
            std::min(startColumn, other.startColumn), std::max(endColumn, other.endColumn)};
}

void TerminalScrollback::push(const TerminalCell* cells, std::size_t count) {
    if (m_limit == 0) {
        ++m_dropped;
        return;
    }
    // The blank end is not kept.
    while (count > 0 && cells[count - 1].charCount == 0 && cells[count - 1].pen == TerminalPen{})
        --count;

    Line line;
    line.text.reserve(count);
    bool plain = true;
    for (std::size_t i = 0; i < count; ++i) {
        const TerminalCell& cell = cells[i];
        if (cell.width == 0)
            continue; // the second half of a wide character
        if (cell.charCount > 1)
            plain = false;
        if (cell.charCount == 0)
            line.text += '\0';
        for (int k = 0; k < cell.charCount; ++k)
            platform::text::utf8Append(line.text, cell.chars[static_cast<std::size_t>(k)]);
        if (!line.runs.empty() && line.runs.back().pen == cell.pen && line.runs.back().width == cell.width &&
            line.runs.back().cells < 0xFFFF)
            ++line.runs.back().cells;
        else
            line.runs.push_back({1, cell.width, cell.pen});
    }
    if (!plain) {
        for (std::size_t i = 0; i < count; ++i)
            if (cells[i].width != 0)
                line.charCounts.push_back(std::max<std::uint8_t>(cells[i].charCount, 1));
    }
    line.text.shrink_to_fit();
    line.runs.shrink_to_fit();

    if (m_lines.size() >= m_limit) {
        m_lines.pop_front();
        ++m_dropped;
    }
    m_lines.push_back(std::move(line));
}

std::vector<TerminalCell> TerminalScrollback::decode(const Line& line) {
    std::vector<TerminalCell> cells;
    std::size_t at = 0, cellIndex = 0;
    const std::string_view text(line.text);
    for (const Run& run : line.runs) {
        for (int n = 0; n < run.cells; ++n, ++cellIndex) {
            TerminalCell cell;
            cell.width = run.width;
            cell.pen = run.pen;
            const int chars = line.charCounts.empty() ? 1 : line.charCounts[cellIndex];
            for (int k = 0; k < chars && at < text.size(); ++k) {
                std::size_t length = platform::text::utf8SequenceLength(text, at);
                if (length == 0)
                    length = 1;
                cell.chars[static_cast<std::size_t>(k)] = platform::text::utf8Decode(text, at, length);
                at += length;
                ++cell.charCount;
            }
            if (cell.charCount == 1 && cell.chars[0] == 0)
                cell.charCount = 0; // an empty cell
            cells.push_back(cell);
            if (run.width == 2) {
                TerminalCell rest;
                rest.width = 0;
                rest.pen = run.pen;
                cells.push_back(rest);
            }
        }
    }
    return cells;
}

bool TerminalScrollback::pop(std::vector<TerminalCell>& cells) {
    if (m_lines.empty())
        return false;
    cells = decode(m_lines.back());
    m_lines.pop_back();
    return true;
}

std::vector<TerminalCell> TerminalScrollback::line(std::size_t i) const {
    return i < m_lines.size() ? decode(m_lines[i]) : std::vector<TerminalCell>{};
}

void TerminalScrollback::clear() {
    m_dropped += m_lines.size();
    m_lines.clear();
    m_lines.shrink_to_fit();
}

std::size_t TerminalScrollback::memoryUsage() const {
    std::size_t bytes = sizeof(*this);
    for (const Line& line : m_lines) {
        bytes += sizeof(Line);
        if (line.text.capacity() > 15) // beyond the string's own buffer
            bytes += allocation(line.text.capacity() + 1);
        bytes += allocation(line.runs.capacity() * sizeof(Run));
        bytes += allocation(line.charCounts.capacity());
    }
    return bytes;
}

} // namespace tovra
