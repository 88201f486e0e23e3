/*
 * Packs finished lines into large byte blocks and unpacks them into cells on request. A line comes
 * in whole through push() or pushAscii(), or piece by piece between beginLine() and endLine(); it
 * gathers in m_line and store() copies it behind the newest one, though pushAscii() mostly writes
 * straight into the block. The ring m_lines points at the first byte of a line in its block, so a
 * block's bytes must stay where they are while lines in it are counted. Lines leave at the old end
 * through dropOldest() and at the new end through pop().
 */
#include "Tovra/Terminal/TerminalScrollback.h"

#include <algorithm>
#include <cstring>

namespace tovra {
namespace {

// What an allocation costs beyond its size in glibc's allocator: a header, rounded to 16 bytes.
std::size_t allocation(std::size_t bytes) {
    // 24 bytes cost 32, 25 cost 48; an empty buffer has no allocation and costs nothing.
    return bytes == 0 ? 0 : (bytes + 8 + 15) / 16 * 16;
}

} // namespace

TerminalRect TerminalRect::united(const TerminalRect& other) const {
    // The bounds of an empty rectangle mean nothing, so they must not enter the minimum and
    // maximum below.
    if (isEmpty())
        return other;
    if (other.isEmpty())
        return *this;
    return {std::min(startRow, other.startRow), std::max(endRow, other.endRow),
            std::min(startColumn, other.startColumn), std::max(endColumn, other.endColumn)};
}

// A cell without characters but with a pen of its own, such as a coloured background, is visible
// and so stops the trimming.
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
    // Makes the next setPen() take its pen even when it equals the one left from the previous
    // line.
    m_penSet = false;
    // The line has no runs yet, so the first cell must open one before runs.back() is read.
    m_newRun = true;
    m_cells = 0;
    // With a limit of 0 the null pointer makes the calls that add cells return at once.
    m_building = m_limit == 0 ? nullptr : &m_line;
    m_line.text.clear();
    m_line.runs.clear();
    m_line.charCounts.clear();
    m_line.text.reserve(cells);
}

void TerminalScrollback::addAsciiCells(std::string_view text) {
    if (!m_building || text.empty())
        return;
    Line& line = *m_building;
    line.text.append(text);
    // Once a line has character counts, decode() looks one up for every cell, so plain cells need
    // theirs too.
    if (!line.charCounts.empty())
        line.charCounts.insert(line.charCounts.end(), text.size(), 1);
    m_cells += text.size();
    // A run counts its cells in 16 bits. A new run starts with 0 cells and the next pass fills it:
    // 70000 characters on an empty line become runs of 65535 and 4465.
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
        // A line that is not kept still counts, so that positions move on as if it had been stored
        // and dropped.
        ++m_dropped;
        return;
    }
    m_building = nullptr;
    // Dropping comes before storing: it frees the ring slot that keep() fills, and perhaps a block
    // that allocate() can use again.
    if (m_count == m_limit)
        dropOldest();
    keep(store(m_line));
}

void TerminalScrollback::pushAscii(std::string_view text, const TerminalPen& pen) {
    if (m_limit == 0) {
        ++m_dropped;
        return;
    }
    if (text.size() > 0xFFFF) { // more than one run holds
        beginLine(text.size());
        setPen(pen);
        addAsciiCells(text);
        endLine();
        return;
    }
    if (m_count == m_limit)
        dropOldest();
    // An empty line is stored as its sizes alone, without a run.
    const bool empty = text.empty();
    const Sizes sizes{static_cast<std::uint32_t>(text.size()), empty ? 0u : 1u, 0};
    // The layout must match what store() writes, because decode() reads both. Text of any length
    // precedes the run, which may thus be unaligned and is copied bytewise.
    std::byte* const start = allocate(storedSize(sizes));
    std::memcpy(start, &sizes, sizeof sizes);
    if (!empty) {
        const Run run{static_cast<std::uint16_t>(text.size()), 1, pen};
        std::memcpy(start + sizeof sizes, text.data(), text.size());
        std::memcpy(start + sizeof sizes + text.size(), &run, sizeof run);
    }
    keep(start);
}

// The ring grows until it has m_limit slots, then slots are used again. With 3 slots, m_first 1
// and 2 lines left after a drop, the new line goes to 1 + 2 = 3, which wraps to slot 0.
void TerminalScrollback::keep(const std::byte* start) {
    if (m_count < m_lines.size()) {
        std::size_t at = m_first + m_count;
        if (at >= m_lines.size())
            at -= m_lines.size();
        m_lines[at] = start;
    } else {
        m_lines.push_back(start);
    }
    ++m_count;
}

std::size_t TerminalScrollback::storedSize(const Sizes& sizes) {
    return sizeof(Sizes) + sizes.text + sizes.runs * sizeof(Run) + sizes.charCounts;
}

const std::byte* TerminalScrollback::store(const Line& line) {
    const Sizes sizes{static_cast<std::uint32_t>(line.text.size()),
                      static_cast<std::uint32_t>(line.runs.size()),
                      static_cast<std::uint32_t>(line.charCounts.size())};
    std::byte* const start = allocate(storedSize(sizes));
    std::byte* to = start;
    // An empty vector may give a null pointer, which memcpy does not accept even for zero bytes.
    const auto put = [&](const void* from, std::size_t bytes) {
        if (bytes > 0)
            std::memcpy(to, from, bytes);
        to += bytes;
    };
    put(&sizes, sizeof(sizes));
    put(line.text.data(), line.text.size());
    put(line.runs.data(), line.runs.size() * sizeof(Run));
    put(line.charCounts.data(), line.charCounts.size());
    return start;
}

std::byte* TerminalScrollback::allocate(std::size_t size) {
    // A line never spans two blocks; when it does not fit, the rest of the last block stays
    // unused.
    if (m_blocks.empty() || m_blocks.back().size - m_blocks.back().used < size) {
        if (m_spare.bytes && size <= m_spare.size) {
            m_blocks.push_back(std::move(m_spare));
            // Moving takes the bytes but leaves the old size behind, which memoryUsage() would go
            // on counting.
            m_spare = {};
        } else {
            // A line larger than kBlockSize gets a block of exactly its own size.
            const std::size_t blockSize = std::max(kBlockSize, size);
            m_blocks.push_back({std::make_unique_for_overwrite<std::byte[]>(blockSize), blockSize});
        }
    }
    Block& block = m_blocks.back();
    std::byte* const start = block.bytes.get() + block.used;
    block.used += size;
    ++block.lines;
    return start;
}

// Needs at least one kept line.
void TerminalScrollback::dropOldest() {
    if (++m_first == m_lines.size())
        m_first = 0;
    --m_count;
    ++m_dropped;
    Block& oldest = m_blocks.front();
    if (--oldest.lines > 0)
        return;
    // The last block left is rewound and written again from its start instead of being released.
    if (m_blocks.size() == 1) {
        oldest.used = 0;
        return;
    }
    release(std::move(oldest));
    m_blocks.pop_front();
}

void TerminalScrollback::release(Block&& block) {
    // A block of another size is not moved from, so it is freed when the caller removes it from
    // the deque.
    if (block.size != kBlockSize)
        return;
    m_spare = std::move(block);
    m_spare.used = 0;
    m_spare.lines = 0;
}

std::vector<TerminalCell> TerminalScrollback::decode(const std::byte* line) {
    Sizes sizes;
    std::memcpy(&sizes, line, sizeof(sizes));
    const std::string_view text(reinterpret_cast<const char*>(line + sizeof(sizes)), sizes.text);
    const std::byte* const runs = line + sizeof(sizes) + sizes.text;
    const std::byte* const charCounts = runs + sizes.runs * sizeof(Run);
    std::vector<TerminalCell> cells;
    // at counts bytes of text, cellIndex counts stored cells, where a wide character is one.
    std::size_t at = 0, cellIndex = 0;
    for (std::size_t r = 0; r < sizes.runs; ++r) {
        Run run;
        std::memcpy(&run, runs + r * sizeof(Run), sizeof(Run));
        for (int n = 0; n < run.cells; ++n, ++cellIndex) {
            TerminalCell cell;
            cell.width = run.width;
            cell.pen = run.pen;
            const int chars = sizes.charCounts == 0 ? 1 : std::to_integer<int>(charCounts[cellIndex]);
            for (int k = 0; k < chars && at < text.size(); ++k) {
                std::size_t length = platform::text::utf8SequenceLength(text, at);
                // A byte that starts no valid sequence is passed over alone, so that decoding
                // always advances.
                if (length == 0)
                    length = 1;
                cell.chars[static_cast<std::size_t>(k)] = platform::text::utf8Decode(text, at, length);
                at += length;
                ++cell.charCount;
            }
            if (cell.charCount == 1 && cell.chars[0] == 0)
                cell.charCount = 0; // an empty cell
            cells.push_back(cell);
            // The second half is not stored but made here: a run of 3 wide cells returns 6 cells.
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
    const std::byte* line = at(m_count - 1);
    cells = decode(line);
    --m_count;
    // The newest line is the last in the last block.
    Block& newest = m_blocks.back();
    // Rewinds the block to where the line began, so the next line overwrites it. The bytes were
    // decoded before this.
    newest.used = static_cast<std::size_t>(line - newest.bytes.get());
    if (--newest.lines == 0 && m_blocks.size() > 1) {
        release(std::move(newest));
        m_blocks.pop_back();
    }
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
    m_blocks.clear();
    m_spare = {};
}

std::size_t TerminalScrollback::memoryUsage() const {
    // An estimate from capacities. On a 64-bit platform a Block takes 32 bytes, so a deque node of
    // 512 bytes holds 16 of them.
    std::size_t bytes = sizeof(*this) + allocation(m_lines.capacity() * sizeof(const std::byte*));
    // The deque's map, and a node of its own for every few blocks.
    bytes += allocation(64) + allocation(512) * (m_blocks.size() / (512 / sizeof(Block)) + 1);
    for (const Block& block : m_blocks)
        bytes += allocation(block.size);
    bytes += allocation(m_spare.size);
    if (m_line.text.capacity() > 15) // beyond the string's own buffer
        bytes += allocation(m_line.text.capacity() + 1);
    bytes += allocation(m_line.runs.capacity() * sizeof(Run));
    bytes += allocation(m_line.charCounts.capacity());
    return bytes;
}

} // namespace tovra
