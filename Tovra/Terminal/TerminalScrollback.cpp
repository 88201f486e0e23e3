#include "Tovra/Terminal/TerminalScrollback.h"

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
    // The blank end is not kept.
    while (count > 0 && cells[count - 1].charCount == 0 && cells[count - 1].pen == TerminalPen{})
        --count;
    beginLine(count);
    for (std::size_t i = 0; i < count; ++i) {
        setPen(cells[i].pen);
        addCell(cells[i].chars.data(), cells[i].charCount, cells[i].width);
    }
    endLine();
}

void TerminalScrollback::beginLine(std::size_t cells) {
    m_penSet = false;
    m_newRun = true;
    m_cells = 0;
    m_building = nullptr;
    if (m_limit == 0)
        return;
    if (m_count == m_limit) {
        // Full: the oldest line's storage takes the new line.
        m_building = &m_lines[m_first];
        m_first = (m_first + 1) % m_lines.size();
        --m_count;
        ++m_dropped;
    } else if (m_count < m_lines.size()) {
        m_building = &m_lines[(m_first + m_count) % m_lines.size()];
    } else {
        m_building = &m_lines.emplace_back();
    }
    m_building->text.clear();
    m_building->runs.clear();
    m_building->charCounts.clear();
    if (m_building->text.capacity() < cells)
        m_building->text.reserve(cells);
}

void TerminalScrollback::addAsciiCells(std::string_view text) {
    if (!m_building || text.empty())
        return;
    Line& line = *m_building;
    line.text.append(text);
    if (!line.charCounts.empty())
        line.charCounts.insert(line.charCounts.end(), text.size(), 1);
    m_cells += text.size();
    for (std::size_t left = text.size(); left > 0;) {
        if (!m_newRun && line.runs.back().width == 1 && line.runs.back().cells < 0xFFFF) {
            const auto taken = std::min<std::size_t>(left, 0xFFFFu - line.runs.back().cells);
            line.runs.back().cells = static_cast<std::uint16_t>(line.runs.back().cells + taken);
            left -= taken;
        } else {
            line.runs.push_back({0, 1, m_pen});
            m_newRun = false;
        }
    }
}

void TerminalScrollback::endLine() {
    if (!m_building) {
        ++m_dropped;
        return;
    }
    m_building = nullptr;
    ++m_count;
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
    if (m_count == 0)
        return false;
    cells = decode(at(m_count - 1));
    --m_count;
    return true;
}

std::vector<TerminalCell> TerminalScrollback::line(std::size_t i) const {
    return i < m_count ? decode(at(i)) : std::vector<TerminalCell>{};
}

void TerminalScrollback::clear() {
    m_dropped += m_count;
    m_lines.clear();
    m_lines.shrink_to_fit();
    m_first = 0;
    m_count = 0;
}

std::size_t TerminalScrollback::memoryUsage() const {
    std::size_t bytes = sizeof(*this) + allocation(m_lines.capacity() * sizeof(Line));
    for (const Line& line : m_lines) {
        if (line.text.capacity() > 15) // beyond the string's own buffer
            bytes += allocation(line.text.capacity() + 1);
        bytes += allocation(line.runs.capacity() * sizeof(Run));
        bytes += allocation(line.charCounts.capacity());
    }
    return bytes;
}

} // namespace tovra
