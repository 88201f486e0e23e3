/*
 * Keeps a terminal's screen: written bytes go to libvterm, whose state layer calls back with
 * glyphs, erasures, scrolls and pen changes, and these are applied to rows of small cells. A cell
 * holds an index for its pen and, for combined characters, a reference into a second table; both
 * tables are compacted when they reach a limit. Rows point at their cells, so scrolling whole rows
 * moves only the row entries. Lines leaving the top of the main screen go to the scrollback and
 * come back when the screen grows. Changes gather in a damage rectangle until takeDamage()
 * collects it.
 */
#include "Tovra/Terminal/TerminalScreen.h"

#include "Platform/Text/Utf8.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <stdexcept>
#include <type_traits>
#include <vterm.h>

namespace tovra {
namespace {

// libvterm keeps the default flags beside the colour's kind, so a default colour also counts as
// indexed or RGB. The default test therefore has to come first.
TerminalColor toColor(const VTermColor& c) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c))
        return {};
    if (VTERM_COLOR_IS_INDEXED(&c))
        return TerminalColor::indexed(c.indexed.idx);
    return TerminalColor::rgb(c.rgb.red, c.rgb.green, c.rgb.blue);
}

// libvterm, loaded with the first terminal rather than with the program.
struct Vterm {
    // decltype takes the types from the header without evaluating the names, so the program needs
    // no link to the library.
    decltype(&::vterm_free) destroy;
    decltype(&::vterm_input_write) inputWrite;
    decltype(&::vterm_keyboard_end_paste) keyboardEndPaste;
    decltype(&::vterm_keyboard_key) keyboardKey;
    decltype(&::vterm_keyboard_start_paste) keyboardStartPaste;
    decltype(&::vterm_keyboard_unichar) keyboardUnichar;
    decltype(&::vterm_mouse_button) mouseButton;
    decltype(&::vterm_mouse_move) mouseMove;
    decltype(&::vterm_new) create;
    decltype(&::vterm_obtain_state) obtainState;
    decltype(&::vterm_output_set_callback) outputSetCallback;
    decltype(&::vterm_scroll_rect) scrollRect;
    decltype(&::vterm_set_size) setSize;
    decltype(&::vterm_set_utf8) setUtf8;
    decltype(&::vterm_state_convert_color_to_rgb) stateConvertColorToRgb;
    decltype(&::vterm_state_get_cursorpos) stateGetCursorpos;
    decltype(&::vterm_state_get_palette_color) stateGetPaletteColor;
    decltype(&::vterm_state_reset) stateReset;
    decltype(&::vterm_state_set_callbacks) stateSetCallbacks;

    // Throws when the library or one of its functions is missing.
    static const Vterm& get() {
        // Runs once, at the first call. A failed load is remembered as null: later calls throw
        // again without another attempt.
        static const Vterm* library = [] {
            void* handle = ::dlopen("libvterm.so.0", RTLD_NOW | RTLD_LOCAL);
            if (!handle)
                return static_cast<Vterm*>(nullptr);
            // The cast takes its type from the member, so the compiler cannot tell whether the
            // name belongs to it. A new function needs its member and its name paired by hand.
            const auto symbol = [&]<class Function>(Function& function, const char* name) {
                function = reinterpret_cast<Function>(::dlsym(handle, name));
                return function != nullptr;
            };
            auto* loaded = new Vterm; // kept for the process, as the library is
            if (symbol(loaded->destroy, "vterm_free") && symbol(loaded->inputWrite, "vterm_input_write") &&
                symbol(loaded->keyboardEndPaste, "vterm_keyboard_end_paste") &&
                symbol(loaded->keyboardKey, "vterm_keyboard_key") &&
                symbol(loaded->keyboardStartPaste, "vterm_keyboard_start_paste") &&
                symbol(loaded->keyboardUnichar, "vterm_keyboard_unichar") &&
                symbol(loaded->mouseButton, "vterm_mouse_button") &&
                symbol(loaded->mouseMove, "vterm_mouse_move") && symbol(loaded->create, "vterm_new") &&
                symbol(loaded->obtainState, "vterm_obtain_state") &&
                symbol(loaded->outputSetCallback, "vterm_output_set_callback") &&
                symbol(loaded->scrollRect, "vterm_scroll_rect") &&
                symbol(loaded->setSize, "vterm_set_size") && symbol(loaded->setUtf8, "vterm_set_utf8") &&
                symbol(loaded->stateConvertColorToRgb, "vterm_state_convert_color_to_rgb") &&
                symbol(loaded->stateGetCursorpos, "vterm_state_get_cursorpos") &&
                symbol(loaded->stateGetPaletteColor, "vterm_state_get_palette_color") &&
                symbol(loaded->stateReset, "vterm_state_reset") &&
                symbol(loaded->stateSetCallbacks, "vterm_state_set_callbacks"))
                return loaded;
            delete loaded;
            return static_cast<Vterm*>(nullptr);
        }();
        if (!library)
            throw std::runtime_error("The terminal needs libvterm (libvterm.so.0), which cannot be loaded");
        return *library;
    }
};

const Vterm& lib() {
    return Vterm::get();
}

} // namespace

// What libvterm calls while it parses. The user pointer is the screen itself, so the screen must
// keep its address as long as its libvterm instance lives. A result of 1 tells libvterm that the
// call was handled.
struct TerminalScreen::Callbacks {
    static TerminalScreen& self(void* user) { return *static_cast<TerminalScreen*>(user); }

    static int putGlyph(VTermGlyphInfo* info, VTermPos pos, void* user) {
        auto& s = self(user);
        // By far the most common: one character of width 1, in the pen last used, inside the damage so far
        // (which lies inside the screen).
        const std::uint32_t* chars = info->chars;
        const TerminalRect& damage = s.m_damage;
        // A position inside the damage needs neither a bounds check nor a call of damage(). Codes
        // from kCombined on are references or marks of our own, and a second character needs the
        // table, so both take the long way. So does the first glyph after takeDamage(), as the
        // damage is empty then.
        if (chars[0] == 0 || chars[0] >= kCombined || chars[1] != 0 || info->width != 1 ||
            s.m_currentPen == kNoPen || pos.row < damage.startRow || pos.row >= damage.endRow ||
            pos.col < damage.startColumn || pos.col >= damage.endColumn)
            return putCharacters(info, pos, s);
        Row& row = s.screenRow(pos.row);
        row.cells[pos.col] = {chars[0], s.m_currentPen, info->protected_cell != 0};
        // Cells from blankFrom on count as empty in blankPen, so it has to move past the cell just
        // written: a glyph at column 9 of a row blank from 4 makes it 10.
        if (row.blankFrom <= pos.col)
            row.blankFrom = pos.col + 1;
        return 1;
    }
    // Any glyph. Not inlined: putGlyph's common case then saves no registers and calls nothing.
    [[gnu::noinline]] static int putCharacters(VTermGlyphInfo* info, VTermPos pos, TerminalScreen& s) {
        if (pos.row < 0 || pos.row >= s.m_rows || pos.col < 0 || pos.col >= s.m_columns)
            return 0;
        const std::uint32_t* chars = info->chars;
        int count = 0;
        while (count < TerminalCell::maxChars && chars[count] != 0)
            ++count;
        // Without characters the cell keeps its pen.
        const char32_t ch = s.cellCharacters(chars, count);
        // The pen is read before the cell is overwritten. Both indexes go into the cell before
        // anything else is added to the tables, because a compaction renumbers what cells hold and
        // not what a local variable holds.
        const std::uint32_t pen = count > 0 ? s.currentPen() : s.row(pos.row)[pos.col].pen;
        Row& row = s.screenRow(pos.row);
        Cell& cell = row.cells[pos.col];
        cell = {ch, pen, info->protected_cell != 0};
        // A wide character in the last column stores only its left half, as no cell is left for
        // the other, and then reads back with width 1.
        const int width = std::max(info->width, 1);
        for (int k = 1; k < width && pos.col + k < s.m_columns; ++k) {
            row.cells[pos.col + k].ch = kSecondHalf;
            row.cells[pos.col + k].pen = pen;
        }
        row.blankFrom = std::max(row.blankFrom, std::min(pos.col + width, s.m_columns));
        s.damage({pos.row, pos.row + 1, pos.col, pos.col + width});
        return 1;
    }
    static int scrollRect(VTermRect r, int downward, int rightward, void* user) {
        self(user).scroll({r.start_row, r.end_row, r.start_col, r.end_col}, downward, rightward);
        return 1;
    }
    // Cells moved within their rows, or sideways: copied.
    static int moveRect(VTermRect dest, VTermRect src, void* user) {
        static_assert(std::is_trivially_copyable_v<Cell>);
        auto& s = self(user);
        // The distance from a target row to its source: moving rows 5 to 9 up to row 3 gives 2, so
        // row 3 is read from row 5.
        const int down = src.start_row - dest.start_row;
        const auto count = static_cast<std::size_t>(src.end_col - src.start_col);
        const auto copyRow = [&](int r) {
            std::memmove(s.row(r) + dest.start_col, s.row(r + down) + src.start_col, count * sizeof(Cell));
            s.written(r, dest.end_col);
        };
        // Going down, the last row is copied first, and going up the first, so that a source row
        // is read before it is overwritten. Overlap within one row is left to memmove.
        if (down < 0)
            for (int r = dest.end_row - 1; r >= dest.start_row; --r)
                copyRow(r);
        else
            for (int r = dest.start_row; r < dest.end_row; ++r)
                copyRow(r);
        return 1;
    }
    static int eraseRect(VTermRect r, int selective, void* user) {
        self(user).erase(r.start_row, r.end_row, r.start_col, r.end_col, selective != 0);
        return 1;
    }
    static int setPenAttr(VTermAttr attr, VTermValue* value, void* user) {
        auto& s = self(user);
        TerminalPen& pen = s.m_pen;
        // The cached index no longer fits m_pen. kNoPen sends the next glyph through
        // putCharacters(), which asks currentPen() for the new one, so several attributes in a row
        // cost one lookup.
        s.m_currentPen = kNoPen;
        switch (attr) {
        case VTERM_ATTR_BOLD:
            pen.bold = value->boolean != 0;
            break;
        case VTERM_ATTR_UNDERLINE:
            // Held to the four styles a pen knows: a 5 becomes 3.
            pen.underline = static_cast<std::uint8_t>(std::clamp(value->number, 0, 3));
            break;
        case VTERM_ATTR_ITALIC:
            pen.italic = value->boolean != 0;
            break;
        case VTERM_ATTR_BLINK:
            pen.blink = value->boolean != 0;
            break;
        case VTERM_ATTR_REVERSE:
            pen.reverse = value->boolean != 0;
            break;
        case VTERM_ATTR_STRIKE:
            pen.strike = value->boolean != 0;
            break;
        case VTERM_ATTR_FOREGROUND:
            pen.foreground = toColor(value->color);
            break;
        case VTERM_ATTR_BACKGROUND:
            pen.background = toColor(value->color);
            break;
        default:
            break;
        }
        return 1;
    }
    static int setTermProp(VTermProp prop, VTermValue* value, void* user) {
        auto& s = self(user);
        switch (prop) {
        case VTERM_PROP_CURSORVISIBLE:
            s.m_cursor.visible = value->boolean != 0;
            break;
        case VTERM_PROP_CURSORBLINK:
            s.m_cursor.blinking = value->boolean != 0;
            break;
        case VTERM_PROP_CURSORSHAPE:
            s.m_cursor.shape = value->number;
            break;
        case VTERM_PROP_ALTSCREEN:
            // While this is set, scroll() pushes no lines to the scrollback, and resizeGrid()
            // neither pushes nor takes back any.
            s.m_altScreen = value->boolean != 0;
            s.damage({0, s.m_rows, 0, s.m_columns});
            break;
        case VTERM_PROP_REVERSE:
            s.m_reverse = value->boolean != 0;
            s.damage({0, s.m_rows, 0, s.m_columns});
            break;
        case VTERM_PROP_MOUSE:
            // Clamped before the cast, so the enum holds no value outside 0 to 3.
            s.m_mouseMode = static_cast<MouseMode>(std::clamp(value->number, 0, 3));
            break;
        case VTERM_PROP_TITLE:
            s.m_title = value->string ? value->string : "";
            if (s.onTitle)
                s.onTitle(s.m_title);
            break;
        default:
            break;
        }
        return 1;
    }
    static int bell(void* user) {
        if (self(user).onBell)
            self(user).onBell();
        return 1;
    }
    static int resize(int rows, int columns, VTermPos* delta, void* user) {
        // libvterm moves its cursor by delta, and resizeGrid() changes delta by the lines it
        // pushes out or brings back, so the cursor stays with its text.
        self(user).resizeGrid(rows, columns, delta->row);
        return 1;
    }
    static int setLineInfo(int r, const VTermLineInfo* info, const VTermLineInfo* old, void* user) {
        auto& s = self(user);
        if (r < 0 || r >= s.m_rows)
            return 0; // a row the state lost track of: neither it nor the cells change
        // A doubled character takes two columns: of 80 cells, 0 to 39 stay and 40 to 79 are
        // erased.
        if (info->doublewidth != old->doublewidth || info->doubleheight != old->doubleheight) {
            s.damage({r, r + 1, 0, s.m_columns});
            if (info->doublewidth) // only the left half is shown
                s.erase(r, r + 1, s.m_columns / 2, s.m_columns, false);
        }
        return 1;
    }
    static void output(const char* bytes, size_t size, void* user) {
        auto& s = self(user);
        // The view covers bytes that belong to libvterm and is good only during the call; a
        // receiver that needs them later has to copy them.
        if (s.onOutput)
            s.onOutput(std::string_view(bytes, size));
    }

    // No cursor callback, which would come with every run of text and every control character: cursor()
    // reads the position from the state, the view repaints the cells the cursor leaves and enters itself,
    // and the cursor's visibility comes as a property.
    static constexpr VTermStateCallbacks state{putGlyph,  nullptr, scrollRect, moveRect,
                                               eraseRect, nullptr, setPenAttr, setTermProp,
                                               bell,      resize,  setLineInfo};
};

TerminalScreen::TerminalScreen(int rows, int columns, std::size_t scrollbackLimit)
    : m_rows(std::max(rows, 1)), m_columns(std::max(columns, 1)), m_scrollback(scrollbackLimit) {
    m_vterm = lib().create(m_rows, m_columns);
    if (!m_vterm)
        throw std::bad_alloc();
    lib().setUtf8(m_vterm, 1);
    lib().outputSetCallback(m_vterm, &Callbacks::output, this);
    // The row entries point into cells, so that vector must not reallocate once they are made;
    // resizeGrid() builds a new buffer for this reason. Row 2 of an 80-column screen starts at
    // cell 160. The rows start as blank from column 0.
    for (Buffer& b : m_buffers) {
        b.cells.assign(static_cast<std::size_t>(m_rows) * static_cast<std::size_t>(m_columns), Cell{});
        for (int r = 0; r < m_rows; ++r)
            b.rows.push_back({&b.cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(m_columns)], 0,
                              kDefaultPen});
    }
    m_state = lib().obtainState(m_vterm);
    lib().stateSetCallbacks(m_state, &Callbacks::state, this);
    // The reset already reports erasures and properties, so the buffers have to be filled and the
    // callbacks set before it.
    lib().stateReset(m_state, 1);
    m_damage = {0, m_rows, 0, m_columns};
}

TerminalScreen::~TerminalScreen() {
    // The state belongs to the instance and is freed with it.
    lib().destroy(m_vterm);
}

TerminalScreen::Cursor TerminalScreen::cursor() const {
    // From the state itself: it does not report every move (restoring a saved cursor, for one).
    Cursor cursor = m_cursor;
    VTermPos pos;
    lib().stateGetCursorpos(m_state, &pos);
    // Kept on the screen: libvterm restores a saved position as it was, also after the screen shrank.
    cursor.position = {std::clamp(pos.row, 0, m_rows - 1), std::clamp(pos.col, 0, m_columns - 1)};
    return cursor;
}

// libvterm parses at once: the callbacks, replies through onOutput included, run before this
// returns. A sequence or UTF-8 character cut off at the end is continued by the next call.
void TerminalScreen::write(std::string_view bytes) {
    lib().inputWrite(m_vterm, bytes.data(), bytes.size());
}

void TerminalScreen::resize(int rows, int columns) {
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
    if (rows == m_rows && columns == m_columns)
        return;
    lib().setSize(m_vterm, rows, columns); // the grid follows through the state's resize callback
    // The callback has run by now, so these are the new sizes.
    m_damage = {0, m_rows, 0, m_columns};
}

// Empties a rectangle in the current pen, so that a coloured background fills it. The rectangle is
// cut to the screen first. A selective erasure leaves protected cells as they are.
void TerminalScreen::erase(int startRow, int endRow, int startColumn, int endColumn, bool selective) {
    startRow = std::max(startRow, 0);
    endRow = std::min(endRow, m_rows);
    startColumn = std::max(startColumn, 0);
    endColumn = std::min(endColumn, m_columns);
    const std::uint32_t pen = currentPen();
    const Cell blank{0, pen, false};
    for (int r = startRow; r < endRow; ++r) {
        Row& row = screenRow(r);
        // Cells from blankFrom on need no change when the pen is theirs already.
        const bool blankPen = row.blankPen == pen;
        // In a row blank from 10 in the same pen, erasing columns 0 to 80 writes 10 cells, and
        // erasing from 20 on writes none. With another pen the blank cells change too, so the
        // range is written in full.
        const int end = blankPen ? std::min(endColumn, std::max(row.blankFrom, startColumn)) : endColumn;
        if (selective) {
            for (int c = startColumn; c < end; ++c)
                if (!row.cells[c].isProtected)
                    row.cells[c] = blank;
        } else if (startColumn < end && pen == kDefaultPen) {
            // An empty, unprotected cell of the default pen is all zero bits.
            static_assert(sizeof(Cell) == 8 && std::is_trivially_copyable_v<Cell>);
            std::memset(static_cast<void*>(row.cells + startColumn), 0,
                        static_cast<std::size_t>(end - startColumn) * sizeof(Cell));
        } else {
            for (int c = startColumn; c < end; ++c)
                row.cells[c] = blank;
        }
        // An erasure up to the right edge makes the row blank from startColumn, or from further
        // left if it was blank there in this pen already. One that stops earlier or spares cells,
        // in another pen, leaves mixed cells up to endColumn, so blankFrom has to lie at or beyond
        // it.
        if (endColumn == m_columns && !selective) {
            row.blankFrom = blankPen ? std::min(row.blankFrom, startColumn) : startColumn;
            row.blankPen = pen;
        } else if (!blankPen) {
            row.blankFrom = std::max(row.blankFrom, endColumn);
        }
    }
    damage({startRow, endRow, startColumn, endColumn});
}

// Moves the content of a rectangle, up for a positive downward, and erases what comes free. Whole
// rows are handled by reordering their entries, anything else by copying cells.
void TerminalScreen::scroll(TerminalRect rect, int downward, int rightward) {
    rect = {std::max(rect.startRow, 0), std::min(rect.endRow, m_rows), std::max(rect.startColumn, 0),
            std::min(rect.endColumn, m_columns)};
    if (rect.isEmpty())
        return;
    damage(rect);
    const int height = rect.endRow - rect.startRow;
    // libvterm splits these cases into calls of moveRect() and eraseRect(). A distance of the full
    // height or more belongs here too: nothing is left to move, and std::rotate below would get an
    // iterator outside the region.
    if (rightward != 0 || rect.startColumn != 0 || rect.endColumn != m_columns ||
        std::abs(downward) >= height) {
        lib().scrollRect({rect.startRow, rect.endRow, rect.startColumn, rect.endColumn}, downward, rightward,
                         &Callbacks::moveRect, &Callbacks::eraseRect, this);
        return;
    }
    // Whole rows: they change places, and the ones that come free are erased.
    auto& rows = buffer().rows;
    const auto first = rows.begin() + rect.startRow, end = rows.begin() + rect.endRow;
    if (downward > 0) {
        // Lines are saved while they still stand at the top, before rotating and erasing. With 24
        // rows and a distance of 2, rows 0 and 1 are pushed, row 2 becomes row 0, and the two old
        // rows turn up as 22 and 23 to be erased. A region that starts lower down, or the
        // alternate screen, leaves no history.
        if (rect.startRow == 0 && !m_altScreen)
            for (int r = 0; r < downward; ++r)
                pushLine(r);
        std::rotate(first, first + downward, end);
        erase(rect.endRow - downward, rect.endRow, 0, m_columns, false);
    } else if (downward < 0) {
        // The last rows of the region move to its top and are erased there: for -1, the bottom row
        // becomes the new empty first one.
        std::rotate(first, end + downward, end);
        erase(rect.startRow, rect.startRow - downward, 0, m_columns, false);
    }
}

// Appends a screen row to the scrollback without its empty end. The row itself stays unchanged;
// the caller reuses it. A plain one-pen line takes a short way, others go over in runs and single
// cells.
void TerminalScreen::pushLine(int r) {
    const Row& row = screenRow(r);
    const Cell* cells = row.cells;
    // A right half without its left one (a wide character partly overwritten) is shown as nothing: it is
    // kept as an empty cell of the default pen, so that the cells after it keep their columns.
    const auto orphan = [&](int i) {
        return cells[i].ch == kSecondHalf && (i == 0 || cells[i - 1].ch == kSecondHalf);
    };
    // Blank cells in another pen show a background and have to be kept, so the search then starts
    // at the right edge. A row with "ls" in the default pen and nothing after it starts at 2 and
    // skips the other columns.
    int kept = row.blankPen == kDefaultPen ? row.blankFrom : m_columns;
    while (kept > 0 && ((cells[kept - 1].ch == 0 && cells[kept - 1].pen == kDefaultPen) || orphan(kept - 1)))
        --kept;
    auto& scrollback = m_scrollback;
    std::array<char, 256> ascii;
    // The common line: ASCII cells in one pen. (The cell after them is no right half: one left out above
    // follows another right half.)
    if (kept <= static_cast<int>(ascii.size())) {
        const std::uint32_t pen = kept > 0 ? cells[0].pen : kDefaultPen;
        int i = 0;
        for (; i < kept && cells[i].ch != 0 && cells[i].ch < 0x80 && cells[i].pen == pen; ++i)
            ascii[static_cast<std::size_t>(i)] = static_cast<char>(cells[i].ch);
        // An empty line also ends here, with kept at 0 and the default pen.
        if (i == kept) {
            scrollback.pushAscii(std::string_view(ascii.data(), static_cast<std::size_t>(kept)), m_pens[pen]);
            ++m_pushedLines;
            return;
        }
    }
    scrollback.beginLine(static_cast<std::size_t>(kept));
    // Cells of one ASCII character go over in runs of one pen (a cell before a right half is a wide one).
    for (int i = 0; i < kept;) {
        const Cell& c = cells[i];
        int end = i;
        for (; end < kept && end - i < static_cast<int>(ascii.size()) && cells[end].ch != 0 &&
               cells[end].ch < 0x80 && cells[end].pen == c.pen;
             ++end)
            ascii[static_cast<std::size_t>(end - i)] = static_cast<char>(cells[end].ch);
        // A cell before a right half has to go through addCell() with width 2, so it leaves the
        // run: of a, b and a right half, the run takes only a. When i is itself a right half, end
        // falls below i and there is no run.
        if (end < m_columns && cells[end].ch == kSecondHalf)
            --end;
        if (end > i) {
            scrollback.setPen(m_pens[c.pen]);
            scrollback.addAsciiCells(std::string_view(ascii.data(), static_cast<std::size_t>(end - i)));
            i = end;
            continue;
        }
        if (c.ch == kSecondHalf) {
            if (orphan(i)) {
                scrollback.setPen(TerminalPen{});
                scrollback.addCell(&c.ch, 0, 1);
            } // else implied by the wide character before it
            ++i;
            continue;
        }
        scrollback.setPen(m_pens[c.pen]);
        const std::u32string_view chars = characters(c);
        // A cell does not store its width; the right half beside it tells.
        const bool wide = i + 1 < m_columns && cells[i + 1].ch == kSecondHalf;
        scrollback.addCell(chars.data(), static_cast<int>(chars.size()), wide ? 2 : 1);
        ++i;
    }
    scrollback.endLine();
    ++m_pushedLines;
}

// Fills a row of m_columns cells with the line last popped. Of a line that was longer, only the
// cells that fit are used: at 80 columns, the first 80 of 120.
void TerminalScreen::restoreLine(Cell* cells) {
    // From m_popped; the cells beyond it are empty.
    for (int i = 0; i < m_columns; ++i) {
        if (static_cast<std::size_t>(i) >= m_popped.size()) {
            cells[i] = Cell{};
            continue;
        }
        const TerminalCell& t = m_popped[static_cast<std::size_t>(i)];
        const char32_t ch = t.width == 0 ? kSecondHalf : cellCharacters(t.chars.data(), t.charCount);
        // penIndex() may compact the table. The cells already restored lie in a screen buffer and
        // are renumbered with the others, so they stay right.
        cells[i] = {ch, penIndex(t.pen), false};
    }
    // Counterpart of the increment in pushLine(), so that a line taken back no longer counts as
    // pushed.
    --m_pushedLines;
}

// Gives both buffers the new size, without wrapping lines anew. Runs inside libvterm's resize,
// with m_rows and m_columns still old at the start; cursorDelta passes back how far the cursor's
// line moved.
void TerminalScreen::resizeGrid(int rows, int columns, int& cursorDelta) {
    const int oldRows = m_rows, oldColumns = m_columns;
    if (!m_altScreen && rows < oldRows) {
        // Fewer rows: the lines above the cursor that no longer fit go to the scrollback; empty lines at the
        // bottom go first.
        VTermPos cursor;
        lib().stateGetCursorpos(m_state, &cursor);
        int r = oldRows - 1;
        for (; r >= rows; --r) {
            const Cell* cells = row(r);
            const bool blank =
                std::all_of(cells, cells + oldColumns, [](const Cell& c) { return c.ch == 0; });
            if (!blank || cursor.row == r)
                break;
        }
        // From 24 to 20 rows with text and cursor down to row 21: rows 23 and 22 are blank,
        // firstBlank is 22, and 2 lines scroll out. With text and cursor ending at row 10 the loop
        // stops at 19, firstBlank equals rows, and nothing scrolls.
        const int firstBlank = r + 1;
        if (firstBlank > rows) {
            scroll({0, oldRows, 0, oldColumns}, firstBlank - rows, 0);
            cursorDelta -= std::min(firstBlank - rows, cursor.row); // the cursor stays on the screen
        }
    }
    const std::uint32_t pen = currentPen();
    for (Buffer& b : m_buffers) {
        Buffer resized;
        resized.cells.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
        for (int r = 0; r < rows; ++r) {
            Cell* to = &resized.cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns)];
            // blankFrom at the right edge promises no blank cells, which holds for whatever is
            // copied in. A later erasure brings it down again.
            resized.rows.push_back({to, columns, kDefaultPen});
            int c = 0;
            if (r < oldRows) {
                // Read through the row entry, since scrolling reorders them: row r need not start
                // at cell r * oldColumns. The copy puts the cells back in screen order.
                const Cell* from = b.rows[static_cast<std::size_t>(r)].cells;
                c = std::min(columns, oldColumns);
                std::copy(from, from + c, to);
            }
            for (; c < columns; ++c)
                to[c].pen = pen;
        }
        // Moving a vector hands over its storage, so the new row entries still point at their
        // cells.
        b = std::move(resized);
    }
    // Set before lines come back, because scroll() cuts its rectangle to these sizes and
    // restoreLine() fills m_columns cells.
    m_rows = rows;
    m_columns = columns;
    if (!m_altScreen && rows > oldRows) {
        // More rows: lines come back from the scrollback above the screen.
        for (int n = rows - oldRows; n > 0 && m_scrollback.pop(m_popped); --n) {
            // Each round frees row 0 and puts a line there, above the one of the round before.
            // Growing from 20 to 24 rows with two lines in the scrollback gives two rounds and
            // moves the cursor down by 2.
            scroll({0, rows, 0, columns}, -1, 0);
            restoreLine(row(0));
            written(0, m_columns);
            ++cursorDelta;
        }
    }
    m_damage = {0, m_rows, 0, m_columns};
}

std::size_t TerminalScreen::PenHash::operator()(const TerminalPen& pen) const {
    // Two colours of 5 bytes, five flags and the underline fill 16 bytes without padding, so equal
    // pens have equal bytes and the same hash. A new field that breaks this stops the build here.
    static_assert(sizeof(TerminalPen) == 16 && std::has_unique_object_representations_v<TerminalPen>);
    std::uint64_t halves[2];
    std::memcpy(halves, &pen, sizeof(halves));
    const std::uint64_t mixed = halves[0] * 0x9E3779B97F4A7C15u ^ halves[1] * 0xC2B2AE3D27D4EB4Fu;
    // The low bits of a product depend only on the low bits of its factors; the shift brings
    // higher ones down to them.
    return static_cast<std::size_t>(mixed ^ (mixed >> 29));
}

// Returns the number of a pen, adding it if it is new. The call may renumber the table, so an
// index from before it is good only if read again from a cell or a row.
std::uint32_t TerminalScreen::penIndex(const TerminalPen& pen) {
    if (const auto found = m_penIndices.find(pen); found != m_penIndices.end())
        return found->second;
    if (m_pens.size() >= m_pensLimit)
        compactPens();
    // Taken after a possible compaction, which shortens the table.
    const auto index = static_cast<std::uint32_t>(m_pens.size());
    m_pens.push_back(pen);
    m_penIndices.emplace(pen, index);
    return index;
}

// Packs a cell's characters into one value: 0 for none, the character itself if it is alone,
// otherwise kCombined plus a slot number. A letter with an accent stored first gives kCombined +
// 0. The count must not exceed the size of a slot.
template <class Char> char32_t TerminalScreen::cellCharacters(const Char* chars, int count) {
    if (count == 0)
        return 0;
    if (count == 1 && chars[0] < kCombined)
        return chars[0];
    if (m_combined.size() >= m_combinedLimit)
        compactCombined();
    // The new slot starts as zeros, and those left after the characters mark their end for
    // characters().
    auto& stored = m_combined.emplace_back();
    std::copy(chars, chars + count, stored.begin());
    return kCombined + static_cast<char32_t>(m_combined.size() - 1);
}

// The inverse of cellCharacters(). The view points into the cell or the table, so it is good only
// until either changes. A right half must not be passed: its mark is no slot number, so callers
// test for it first.
std::u32string_view TerminalScreen::characters(const Cell& cell) const {
    if (cell.ch < kCombined)
        return {&cell.ch, cell.ch != 0 ? 1u : 0u};
    const auto& chars = m_combined[cell.ch - kCombined];
    // A full slot holds no zero; the search then gives its end, and the whole slot counts.
    return {chars.data(), static_cast<std::size_t>(std::find(chars.begin(), chars.end(), 0) - chars.begin())};
}

void TerminalScreen::compactPens() {
    // Kept: the default pen, and those of cells and blank row ends, in their order.
    std::vector<std::uint32_t> renumbered(m_pens.size(), kNoPen);
    // Kept even if no cell uses it. As the first entry it stays 0, which the zero-filled cells in
    // erase() depend on.
    renumbered[kDefaultPen] = 0;
    for (Buffer& b : m_buffers) {
        for (const Cell& cell : b.cells)
            renumbered[cell.pen] = 0;
        for (const Row& row : b.rows)
            renumbered[row.blankPen] = 0;
    }
    std::vector<TerminalPen> kept;
    m_penIndices.clear();
    for (std::size_t i = 0; i < m_pens.size(); ++i) {
        if (renumbered[i] == kNoPen)
            continue;
        // The 0 until here only marked a pen in use. With pens 0, 3 and 7 in use, 3 becomes 1 and
        // 7 becomes 2.
        renumbered[i] = static_cast<std::uint32_t>(kept.size());
        m_penIndices.emplace(m_pens[i], renumbered[i]);
        kept.push_back(m_pens[i]);
    }
    for (Buffer& b : m_buffers) {
        for (Cell& cell : b.cells)
            cell.pen = renumbered[cell.pen];
        for (Row& row : b.rows)
            row.blankPen = renumbered[row.blankPen];
    }
    m_pens = std::move(kept);
    // The current pen may be in no cell and so have been dropped; its number has to be looked up
    // again.
    m_currentPen = kNoPen;
    // Twice the pens kept, so the walk over the cells of both buffers returns only after many new
    // pens: 300 kept allow 600, unless the minimum is higher.
    m_pensLimit = std::max(kMinimumTable, 2 * m_pens.size());
}

void TerminalScreen::compactCombined() {
    // kSecondHalf serves here as the mark for an unused slot and 0 for a used one, until the loop
    // below puts in the new references.
    std::vector<char32_t> renumbered(m_combined.size(), kSecondHalf);
    for (const Buffer& b : m_buffers)
        for (const Cell& cell : b.cells)
            if (cell.ch >= kCombined && cell.ch != kSecondHalf)
                renumbered[cell.ch - kCombined] = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_combined.size(); ++i) {
        if (renumbered[i] == kSecondHalf)
            continue;
        renumbered[i] = kCombined + static_cast<char32_t>(kept);
        // kept never passes i, so moving entries down within the table overwrites only ones
        // already dealt with.
        m_combined[kept++] = m_combined[i];
    }
    m_combined.resize(kept);
    for (Buffer& b : m_buffers)
        for (Cell& cell : b.cells)
            if (cell.ch >= kCombined && cell.ch != kSecondHalf)
                cell.ch = renumbered[cell.ch - kCombined];
    m_combinedLimit = std::max(kMinimumTable, 2 * m_combined.size());
}

// Rows from 0 on are the screen, negative ones the scrollback backwards from its newest line: with
// 100 lines, -1 is index 99, -100 is 0, and -101 gives an empty line. Scrollback lines may have
// fewer cells than the screen has columns, as their empty ends were cut.
std::vector<TerminalCell> TerminalScreen::line(int r) const {
    if (r < 0) {
        const int index = scrollbackSize() + r;
        return index >= 0 ? m_scrollback.line(static_cast<std::size_t>(index)) : std::vector<TerminalCell>{};
    }
    std::vector<TerminalCell> cells;
    if (r >= m_rows)
        return cells;
    cells.reserve(static_cast<std::size_t>(m_columns));
    const Cell* rowCells = row(r);
    for (int column = 0; column < m_columns; ++column)
        cells.push_back(toCell(rowCells, column));
    return cells;
}

TerminalCell TerminalScreen::toCell(const Cell* cells, int column) const {
    const Cell& c = cells[column];
    TerminalCell cell;
    if (c.ch == kSecondHalf) {
        cell.width = 0;
    } else {
        // The right neighbour decides the width, so a cell cannot be converted without its row.
        cell.width = column + 1 < m_columns && cells[column + 1].ch == kSecondHalf ? 2 : 1;
        const std::u32string_view chars = characters(c);
        std::copy(chars.begin(), chars.end(), cell.chars.begin());
        cell.charCount = static_cast<std::uint8_t>(chars.size());
    }
    cell.pen = m_pens[c.pen];
    return cell;
}

TerminalCell TerminalScreen::cell(int r, int column) const {
    if (r >= 0) {
        if (r < m_rows && column >= 0 && column < m_columns)
            return toCell(row(r), column);
        return {};
    }
    // The whole scrollback line is built to take one cell from it, so a loop over columns does
    // better with line(). Columns beyond its end read as empty.
    const auto cells = line(r);
    return column >= 0 && static_cast<std::size_t>(column) < cells.size()
               ? cells[static_cast<std::size_t>(column)]
               : TerminalCell{};
}

std::string TerminalScreen::lineText(int row) const {
    std::string text;
    for (const TerminalCell& cell : line(row)) {
        // Skipped, so that a wide character appears once and adds no space of its own.
        if (cell.width == 0)
            continue;
        if (cell.charCount == 0)
            text += ' ';
        for (int k = 0; k < cell.charCount; ++k)
            platform::text::utf8Append(text, cell.chars[static_cast<std::size_t>(k)]);
    }
    // Spaces the program wrote at the end go too, as they cannot be told from empty cells here.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string TerminalScreen::text(int firstRow, int endRow) const {
    // A range can begin in the scrollback: -3 to 0 gives its three newest lines, and -3 to -1 runs
    // on to the bottom of the screen.
    if (endRow < 0)
        endRow = m_rows;
    std::string text;
    for (int row = firstRow; row < endRow; ++row) {
        if (row > firstRow)
            text += '\n';
        text += lineText(row);
    }
    return text;
}

void TerminalScreen::clearScrollback() {
    m_scrollback.clear();
    m_damage = {0, m_rows, 0, m_columns};
}

void TerminalScreen::clearScreen() {
    // Goes through the parser as if the program had sent it, so libvterm's cursor and the cells
    // stay in step. The scrollback is left alone.
    write("\x1b[H\x1b[2J");
}

// Reading also clears, so a second caller would miss what the first one took.
TerminalRect TerminalScreen::takeDamage() {
    const TerminalRect damage = m_damage;
    m_damage = {};
    return damage;
}

// libvterm chooses the bytes by the modes the program has set, such as that of the cursor keys,
// and they leave through onOutput during the call.
void TerminalScreen::sendKey(VTermKey key, VTermModifier modifiers) {
    lib().keyboardKey(m_vterm, key, modifiers);
}

void TerminalScreen::sendChar(char32_t c, VTermModifier modifiers) {
    lib().keyboardUnichar(m_vterm, c, modifiers);
}

void TerminalScreen::paste(std::string_view text) {
    std::string body;
    body.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An end mark inside the text would close a bracketed paste early, and the rest would
        // count as typed. It is 6 bytes long: 5 are skipped here and one by the loop.
        if (text.compare(i, 6, "\x1b[201~") == 0) {
            i += 5;
            continue;
        }
        // Line ends become the CR that Enter sends. The CR of a CR LF pair is dropped and its LF
        // turned into one, so a pair gives one line end and not two.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        body += text[i] == '\n' ? '\r' : text[i];
    }
    // The marks are sent only if the program has asked for bracketed paste. libvterm hands its
    // output over at once, so they stand before and after the body.
    lib().keyboardStartPaste(m_vterm);
    if (onOutput && !body.empty())
        onOutput(body);
    lib().keyboardEndPaste(m_vterm);
}

void TerminalScreen::mouseMove(int row, int column, VTermModifier modifiers) {
    lib().mouseMove(m_vterm, row, column, modifiers);
}

// The report carries the position of the last mouseMove(), so that has to be called first.
// libvterm sends nothing unless the program has turned mouse reports on.
void TerminalScreen::mouseButton(int button, bool pressed, VTermModifier modifiers) {
    lib().mouseButton(m_vterm, button, pressed, modifiers);
}

void TerminalScreen::paletteColor(int index, std::uint8_t& red, std::uint8_t& green,
                                  std::uint8_t& blue) const {
    VTermColor c;
    // Indexes outside the palette take its nearest end: 300 reads entry 255.
    lib().stateGetPaletteColor(lib().obtainState(m_vterm), std::clamp(index, 0, 255), &c);
    // The rgb fields hold the colour only once it is of the RGB kind, so the conversion comes
    // before reading them.
    lib().stateConvertColorToRgb(m_state, &c);
    red = c.rgb.red;
    green = c.rgb.green;
    blue = c.rgb.blue;
}

} // namespace tovra
