#pragma once

#include "Platform/Text/Utf8.h"
#include "Tovra/Terminal/TerminalCell.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tovra {

// The lines that scrolled off the top of the screen, newest last, at most `limit` of them.
//
// A line is kept compactly: its characters as UTF-8 and its pens as runs of cells, not as screen cells;
// blank cells at its end are not kept. Lines with combining characters also keep a character count per cell.
// The lines are written one after another into large blocks, so that a flood of output writes memory in
// order rather than into the scattered storage of the lines it replaces; a block goes once its lines have.
class TerminalScrollback final {
public:
    explicit TerminalScrollback(std::size_t limit = 10000) : m_limit(limit) {}

    // Adds a line; the oldest line goes when the limit is reached.
    void push(const TerminalCell* cells, std::size_t count);
    // The same cell by cell, without an array of cells: beginLine(), then setPen() before the first cell
    // and wherever the pen may change, addCell() for each cell from the left, and endLine(). The caller
    // leaves out the blank end. cells: how many cells will come at most.
    void beginLine(std::size_t cells);
    void setPen(const TerminalPen& pen) {
        if (!m_penSet || !(pen == m_pen)) {
            m_pen = pen;
            m_penSet = true;
            m_newRun = true;
        }
    }
    // chars: count characters; width 0 is the second half of a wide character (its characters are ignored).
    template <class Char> void addCell(const Char* chars, int count, std::uint8_t width);
    // Cells of width 1 and one ASCII character each (none of them NUL), one per byte of text.
    void addAsciiCells(std::string_view text);
    void endLine();
    // A whole line of cells of width 1, one ASCII character each (none of them NUL), in one pen: the same as
    // the calls above, written without building the line first.
    void pushAscii(std::string_view text, const TerminalPen& pen);

    // Takes the newest line back (its kept cells, without the blank end); false when there is none.
    bool pop(std::vector<TerminalCell>& cells);

    std::size_t size() const { return m_count; }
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
    // The line being built.
    struct Line {
        std::string text;                     // each cell's characters; an empty cell is one NUL
        std::vector<Run> runs;                // consecutive cells of one pen and width
        std::vector<std::uint8_t> charCounts; // characters per cell, only when a cell has several
    };
    // A kept line in a block: these sizes, then the line's text, runs and character counts, byte for byte.
    struct Sizes {
        std::uint32_t text, runs, charCounts;
    };
    struct Block {
        std::unique_ptr<std::byte[]> bytes;
        std::size_t size = 0;
        std::size_t used = 0;
        std::size_t lines = 0;
    };
    static constexpr std::size_t kBlockSize = 64 * 1024;

    static std::vector<TerminalCell> decode(const std::byte* line);
    static std::size_t storedSize(const Sizes& sizes);
    const std::byte* at(std::size_t i) const { return m_lines[(m_first + i) % m_lines.size()]; }
    // Writes the line built into the newest block, or a new one; returns where it starts.
    const std::byte* store(const Line& line);
    // Room for a line of size bytes at the end of the newest block, or in a new one.
    std::byte* allocate(std::size_t size);
    // Keeps the line written at start as the newest (the oldest went already when the limit was reached).
    void keep(const std::byte* start);
    // The oldest line goes; its block too when it was the block's last line.
    void dropOldest();
    // A block no longer needed: kept for the next one when of the usual size.
    void release(Block&& block);

    std::size_t m_limit;
    // A ring: m_count lines from m_first on, each where its block holds it. While the ring is not yet full,
    // m_first is 0.
    std::vector<const std::byte*> m_lines;
    std::size_t m_first = 0;
    std::size_t m_count = 0;
    std::uint64_t m_dropped = 0;
    // Oldest first; the newest line is in the last block.
    std::deque<Block> m_blocks;
    Block m_spare;

    // The line being built (null when it will not be kept), and its state.
    Line m_line;
    Line* m_building = nullptr;
    TerminalPen m_pen;
    bool m_penSet = false;
    bool m_newRun = true;
    std::size_t m_cells = 0; // cells kept so far, second halves not counted
};

template <class Char> void TerminalScrollback::addCell(const Char* chars, int count, std::uint8_t width) {
    if (!m_building || width == 0)
        return; // nothing kept, or implied by the wide character before it
    Line& line = *m_building;
    if (count == 0) {
        line.text += '\0';
    } else {
        for (int k = 0; k < count; ++k) {
            const auto c = static_cast<char32_t>(chars[k]);
            if (c < 0x80)
                line.text += static_cast<char>(c);
            else
                platform::text::utf8Append(line.text, c);
        }
    }
    if (count > 1 && line.charCounts.empty())
        line.charCounts.assign(m_cells, 1);
    if (count > 1 || !line.charCounts.empty()) // the first cell may be the first with several
        line.charCounts.push_back(static_cast<std::uint8_t>(count > 1 ? count : 1));
    ++m_cells;
    if (!m_newRun && line.runs.back().width == width && line.runs.back().cells < 0xFFFF) {
        ++line.runs.back().cells;
    } else {
        line.runs.push_back({1, width, m_pen});
        m_newRun = false;
    }
}

} // namespace tovra
