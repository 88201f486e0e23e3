#pragma once

#include "Tovra/Terminal/TerminalCell.h"
#include "Tovra/Terminal/TerminalScrollback.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include <vterm_keycodes.h>

struct VTerm;
struct VTermState;

namespace tovra {

// The emulated screen of a terminal over libvterm: the program's output goes in through write(), keys and
// pastes come out as bytes for the program through onOutput. UTF-8, with the alternate screen; lines that
// scroll off the primary screen go to the scrollback, and come back when the screen grows.
//
// libvterm's state layer interprets the output; the cells are kept here, in rows that scrolling reorders
// rather than copies, so that a flood of output costs little beyond the interpretation itself.
//
// Rows are addressed from the top of the screen (0 to rows() - 1); negative rows are scrollback lines, -1
// being the newest. Damage collects between takeDamage() calls, merged over scrolling.
class TerminalScreen final {
public:
    struct Cursor {
        TerminalPosition position;
        bool visible = true;
        bool blinking = true;
        int shape = 1; // 1 block, 2 underline, 3 bar
    };
    enum class MouseMode { None, Click, Drag, Move };

    TerminalScreen(int rows, int columns, std::size_t scrollbackLimit = 10000);
    ~TerminalScreen();
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    // Bytes for the program: key presses, pastes, answers to the program's queries.
    std::function<void(std::string_view)> onOutput;
    std::function<void()> onBell;
    std::function<void(const std::string&)> onTitle;

    // The program's output.
    void write(std::string_view bytes);
    void resize(int rows, int columns);

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }

    // The cells of a row (screen or scrollback). A scrollback row has as many cells as it kept.
    std::vector<TerminalCell> line(int row) const;
    TerminalCell cell(int row, int column) const;
    // The row's text as UTF-8, empty cells as spaces, without trailing blanks.
    std::string lineText(int row) const;
    // The rows' texts joined with newlines; the screen only by default.
    std::string text(int firstRow = 0, int endRow = -1) const;

    Cursor cursor() const;
    bool altScreen() const { return m_altScreen; }
    bool reverseVideo() const { return m_reverse; }
    MouseMode mouseMode() const { return m_mouseMode; }
    const std::string& title() const { return m_title; }

    const TerminalScrollback& scrollback() const { return m_scrollback; }
    int scrollbackSize() const { return static_cast<int>(m_scrollback.size()); }
    void clearScrollback();
    // Clears the screen and puts the cursor home, as "ESC [ H ESC [ 2 J" would.
    void clearScreen();

    // Rows changed since the last call; empty when nothing changed.
    TerminalRect takeDamage();
    // Lines that went into the scrollback since the start: the view keeps a scrolled-back position with it.
    std::uint64_t pushedLines() const { return m_pushedLines; }

    // Keys from the keyboard (libvterm's key names and modifiers).
    void sendKey(VTermKey key, VTermModifier modifiers = VTERM_MOD_NONE);
    void sendChar(char32_t c, VTermModifier modifiers = VTERM_MOD_NONE);
    // Bytes for the program as they are (control characters the key map builds itself).
    void sendText(std::string_view bytes) {
        if (onOutput)
            onOutput(bytes);
    }
    // Text as pasted: bracketed when the program asked for it; line ends become CR. The end marker of a
    // bracketed paste is removed from the text, so that pasted text cannot end the paste early.
    void paste(std::string_view text);
    // Mouse reporting, for a program that asked for it (mouseMode() is not None). button 4/5 is the wheel.
    void mouseMove(int row, int column, VTermModifier modifiers = VTERM_MOD_NONE);
    void mouseButton(int button, bool pressed, VTermModifier modifiers = VTERM_MOD_NONE);

    // The RGB value of a palette entry (0-255).
    void paletteColor(int index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) const;

private:
    struct Callbacks;

    // A screen cell. ch is 0 for an empty cell, kSecondHalf for the right half of a wide character, one
    // character below kCombined, or kCombined + i for several characters (a base and combining marks), which
    // are m_combined[i]. pen is an index into m_pens. Small, so that the rows being written stay in cache.
    struct Cell {
        char32_t ch = 0;
        std::uint32_t pen : 31 = kDefaultPen;
        std::uint32_t isProtected : 1 = 0;
    };
    static constexpr char32_t kSecondHalf = 0xFFFFFFFF;
    static constexpr char32_t kCombined = 0x80000000;
    static constexpr std::uint32_t kDefaultPen = 0;
    static constexpr std::uint32_t kNoPen = 0xFFFFFFFF;
    // The smallest size at which the tables of pens and of characters are compacted.
    static constexpr std::size_t kMinimumTable = 256;
    // A row of a screen. The cells from blankFrom on are known to be empty, unprotected and of the pen
    // blankPen: erasing and scrolling skip them rather than look at every cell of a mostly empty row.
    struct Row {
        Cell* cells;
        int blankFrom;
        std::uint32_t blankPen;
    };
    // One screen's cells; rows[r] is the row shown as row r, its cells somewhere in `cells`.
    struct Buffer {
        std::vector<Cell> cells;
        std::vector<Row> rows;
    };
    struct PenHash {
        std::size_t operator()(const TerminalPen& pen) const;
    };

    // The damage stays inside the screen.
    void damage(TerminalRect rect) {
        rect = {std::max(rect.startRow, 0), std::min(rect.endRow, m_rows), std::max(rect.startColumn, 0),
                std::min(rect.endColumn, m_columns)};
        if (rect.startRow < m_damage.startRow || rect.endRow > m_damage.endRow ||
            rect.startColumn < m_damage.startColumn || rect.endColumn > m_damage.endColumn)
            m_damage = m_damage.united(rect);
    }
    Buffer& buffer() { return m_buffers[m_altScreen ? 1 : 0]; }
    const Buffer& buffer() const { return m_buffers[m_altScreen ? 1 : 0]; }
    Row& screenRow(int r) { return buffer().rows[static_cast<std::size_t>(r)]; }
    const Row& screenRow(int r) const { return buffer().rows[static_cast<std::size_t>(r)]; }
    Cell* row(int r) { return screenRow(r).cells; }
    const Cell* row(int r) const { return screenRow(r).cells; }
    // Cells of row r up to column end may no longer be blank.
    void written(int r, int end) {
        int& from = screenRow(r).blankFrom;
        if (from < end)
            from = end;
    }
    // m_pen's index in m_pens.
    std::uint32_t currentPen() {
        return m_currentPen != kNoPen ? m_currentPen : (m_currentPen = penIndex(m_pen));
    }
    std::uint32_t penIndex(const TerminalPen& pen);
    // The ch of a cell with these characters (count of them, at most TerminalCell::maxChars).
    template <class Char> char32_t cellCharacters(const Char* chars, int count);
    // The characters of a cell that is not a right half.
    std::u32string_view characters(const Cell& cell) const;
    // Pens and characters no cell refers to any longer are dropped, the cells' indices renumbered.
    void compactPens();
    void compactCombined();
    TerminalCell toCell(const Cell* cells, int column) const;
    void erase(int startRow, int endRow, int startColumn, int endColumn, bool selective);
    void scroll(TerminalRect rect, int downward, int rightward);
    void pushLine(int r);
    void restoreLine(Cell* cells);
    void resizeGrid(int rows, int columns, int& cursorDelta);

    VTerm* m_vterm = nullptr;
    VTermState* m_state = nullptr;
    Buffer m_buffers[2];
    TerminalPen m_pen;
    // The pens of the cells, each once, m_pens[kDefaultPen] the default one; m_currentPen is m_pen's index,
    // kNoPen until needed after a change. The table is compacted when it has grown to m_pensLimit.
    std::vector<TerminalPen> m_pens{TerminalPen{}};
    std::unordered_map<TerminalPen, std::uint32_t, PenHash> m_penIndices{{TerminalPen{}, kDefaultPen}};
    std::uint32_t m_currentPen = kDefaultPen;
    std::size_t m_pensLimit = kMinimumTable;
    // The characters of cells with several, compacted when grown to m_combinedLimit.
    std::vector<std::array<char32_t, TerminalCell::maxChars>> m_combined;
    std::size_t m_combinedLimit = kMinimumTable;
    int m_rows;
    int m_columns;
    TerminalScrollback m_scrollback;
    std::vector<TerminalCell> m_popped;
    TerminalRect m_damage;
    Cursor m_cursor;
    bool m_altScreen = false;
    bool m_reverse = false;
    MouseMode m_mouseMode = MouseMode::None;
    std::string m_title;
    std::uint64_t m_pushedLines = 0;
};

} // namespace tovra
