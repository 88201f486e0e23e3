#pragma once

#include "Tovra/Terminal/TerminalCell.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace tovra {

// The lines that scrolled off the top of the screen, newest last, at most `limit` of them.
//
// A line is kept compactly: its characters as UTF-8 and its pens as runs of cells, not as screen cells;
// blank cells at its end are not kept. Lines with combining characters also keep a character count per cell.
class TerminalScrollback final {
public:
    explicit TerminalScrollback(std::size_t limit = 10000) : m_limit(limit) {}

    // Adds a line; the oldest line goes when the limit is reached.
    void push(const TerminalCell* cells, std::size_t count);
    // Takes the newest line back (its kept cells, without the blank end); false when there is none.
    bool pop(std::vector<TerminalCell>& cells);

    std::size_t size() const { return m_lines.size(); }
    std::size_t limit() const { return m_limit; }
    // Line i, 0 being the oldest: its kept cells.
    std::vector<TerminalCell> line(std::size_t i) const;
    void clear();

    // Lines dropped at the limit or by clear() since the start: positions stay stable across drops.
    std::uint64_t droppedCount() const { return m_dropped; }
    // Bytes held by the kept lines, allocations and their bookkeeping included.
    std::size_t memoryUsage() const;

private:
    struct Run {
        std::uint16_t cells;
        std::uint8_t width;
        TerminalPen pen;
    };
    struct Line {
        std::string text;                     // each cell's characters; an empty cell is one NUL
        std::vector<Run> runs;                // consecutive cells of one pen and width
        std::vector<std::uint8_t> charCounts; // characters per cell, only when a cell has several
    };

    static std::vector<TerminalCell> decode(const Line& line);

    std::size_t m_limit;
    std::deque<Line> m_lines;
    std::uint64_t m_dropped = 0;
};

} // namespace tovra
