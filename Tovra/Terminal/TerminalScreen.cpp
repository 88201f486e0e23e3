#include "Tovra/Terminal/TerminalScreen.h"

#include "Platform/Text/Utf8.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vterm.h>

namespace tovra {
namespace {

TerminalColor toColor(const VTermColor& c) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c))
        return {};
    if (VTERM_COLOR_IS_INDEXED(&c))
        return TerminalColor::indexed(c.indexed.idx);
    return TerminalColor::rgb(c.rgb.red, c.rgb.green, c.rgb.blue);
}

TerminalPen toPen(const VTermScreenCell& c) {
    TerminalPen pen;
    pen.foreground = toColor(c.fg);
    pen.background = toColor(c.bg);
    pen.bold = c.attrs.bold;
    pen.italic = c.attrs.italic;
    pen.blink = c.attrs.blink;
    pen.reverse = c.attrs.reverse;
    pen.strike = c.attrs.strike;
    pen.underline = static_cast<std::uint8_t>(c.attrs.underline);
    return pen;
}

TerminalCell toCell(const VTermScreenCell& c) {
    TerminalCell cell;
    if (c.chars[0] == static_cast<uint32_t>(-1)) {
        cell.width = 0; // the second half of a wide character
    } else {
        cell.width = static_cast<std::uint8_t>(c.width <= 0 ? 1 : c.width);
        while (cell.charCount < TerminalCell::maxChars && c.chars[cell.charCount] != 0) {
            cell.chars[cell.charCount] = c.chars[cell.charCount];
            ++cell.charCount;
        }
    }
    cell.pen = toPen(c);
    return cell;
}

VTermColor fromColor(const TerminalColor& c, const VTermColor& defaultColor) {
    VTermColor v;
    switch (c.kind) {
    case TerminalColor::Kind::Default:
        return defaultColor;
    case TerminalColor::Kind::Indexed:
        vterm_color_indexed(&v, c.index);
        return v;
    case TerminalColor::Kind::Rgb:
        break;
    }
    vterm_color_rgb(&v, c.red, c.green, c.blue);
    return v;
}

bool isBlank(const VTermScreenCell& c) {
    return c.chars[0] == 0 && VTERM_COLOR_IS_DEFAULT_FG(&c.fg) && VTERM_COLOR_IS_DEFAULT_BG(&c.bg) &&
           !c.attrs.bold && !c.attrs.underline && !c.attrs.italic && !c.attrs.blink && !c.attrs.reverse &&
           !c.attrs.strike;
}

} // namespace

struct TerminalScreen::Callbacks {
    static TerminalScreen& self(void* user) { return *static_cast<TerminalScreen*>(user); }

    static int damage(VTermRect r, void* user) {
        self(user).damage({r.start_row, r.end_row, r.start_col, r.end_col});
        return 1;
    }
    static int moveCursor(VTermPos pos, VTermPos old, int visible, void* user) {
        auto& s = self(user);
        s.damage({old.row, old.row + 1, 0, s.m_columns});
        s.damage({pos.row, pos.row + 1, 0, s.m_columns});
        s.m_cursor.position = {pos.row, pos.col};
        s.m_cursor.visible = visible != 0;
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
            s.m_altScreen = value->boolean != 0;
            s.damage({0, s.m_rows, 0, s.m_columns});
            break;
        case VTERM_PROP_REVERSE:
            s.m_reverse = value->boolean != 0;
            s.damage({0, s.m_rows, 0, s.m_columns});
            break;
        case VTERM_PROP_MOUSE:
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
    static int pushLine(int columns, const VTermScreenCell* cells, void* user) {
        auto& s = self(user);
        if (s.m_altScreen)
            return 0; // a full-screen program's lines are not history
        int kept = columns;
        while (kept > 0 && isBlank(cells[kept - 1]))
            --kept;
        // Encoded straight from libvterm's cells into the scrollback's compact form. Neighbouring cells
        // mostly share their pen: it is converted only where the raw pen changes.
        auto& scrollback = s.m_scrollback;
        scrollback.beginLine(static_cast<std::size_t>(kept));
        const VTermScreenCell* penCell = nullptr;
        for (int i = 0; i < kept; ++i) {
            const VTermScreenCell& c = cells[i];
            if (!penCell || std::memcmp(&c.fg, &penCell->fg, sizeof c.fg) != 0 ||
                std::memcmp(&c.bg, &penCell->bg, sizeof c.bg) != 0 ||
                std::memcmp(&c.attrs, &penCell->attrs, sizeof c.attrs) != 0) {
                scrollback.setPen(toPen(c));
                penCell = &c;
            }
            if (c.chars[0] == static_cast<uint32_t>(-1)) {
                scrollback.addCell(c.chars, 0, 0);
                continue;
            }
            int count = 0;
            while (count < TerminalCell::maxChars && c.chars[count] != 0)
                ++count;
            scrollback.addCell(c.chars, count, static_cast<std::uint8_t>(c.width <= 0 ? 1 : c.width));
        }
        scrollback.endLine();
        ++s.m_pushedLines;
        return 1;
    }
    static int popLine(int columns, VTermScreenCell* cells, void* user) {
        auto& s = self(user);
        if (!s.m_scrollback.pop(s.m_popped))
            return 0;
        --s.m_pushedLines;
        VTermColor fg, bg;
        vterm_state_get_default_colors(vterm_obtain_state(s.m_vterm), &fg, &bg);
        for (int i = 0; i < columns; ++i) {
            VTermScreenCell& c = cells[i];
            c = VTermScreenCell{};
            c.width = 1;
            c.fg = fg;
            c.bg = bg;
            if (static_cast<std::size_t>(i) >= s.m_popped.size())
                continue;
            const TerminalCell& t = s.m_popped[static_cast<std::size_t>(i)];
            if (t.width == 0) {
                c.chars[0] = static_cast<uint32_t>(-1);
            } else {
                c.width = static_cast<char>(t.width);
                for (int k = 0; k < t.charCount && k < VTERM_MAX_CHARS_PER_CELL; ++k)
                    c.chars[k] = t.chars[static_cast<std::size_t>(k)];
            }
            c.fg = fromColor(t.pen.foreground, fg);
            c.bg = fromColor(t.pen.background, bg);
            c.attrs.bold = t.pen.bold;
            c.attrs.italic = t.pen.italic;
            c.attrs.blink = t.pen.blink;
            c.attrs.reverse = t.pen.reverse;
            c.attrs.strike = t.pen.strike;
            c.attrs.underline = t.pen.underline;
        }
        return 1;
    }
    static void output(const char* bytes, size_t size, void* user) {
        auto& s = self(user);
        if (s.onOutput)
            s.onOutput(std::string_view(bytes, size));
    }

    static constexpr VTermScreenCallbacks screen{damage, nullptr, moveCursor, setTermProp,
                                                 bell,   nullptr, pushLine,   popLine};
};

TerminalScreen::TerminalScreen(int rows, int columns, std::size_t scrollbackLimit)
    : m_rows(std::max(rows, 1)), m_columns(std::max(columns, 1)), m_scrollback(scrollbackLimit) {
    m_vterm = vterm_new(m_rows, m_columns);
    if (!m_vterm)
        throw std::bad_alloc();
    vterm_set_utf8(m_vterm, 1);
    vterm_output_set_callback(m_vterm, &Callbacks::output, this);
    m_screen = vterm_obtain_screen(m_vterm);
    vterm_screen_set_callbacks(m_screen, &Callbacks::screen, this);
    vterm_screen_set_damage_merge(m_screen, VTERM_DAMAGE_SCROLL);
    vterm_screen_enable_altscreen(m_screen, 1);
    vterm_screen_reset(m_screen, 1);
    m_damage = {0, m_rows, 0, m_columns};
}

TerminalScreen::~TerminalScreen() {
    vterm_free(m_vterm);
}

void TerminalScreen::write(std::string_view bytes) {
    vterm_input_write(m_vterm, bytes.data(), bytes.size());
    vterm_screen_flush_damage(m_screen);
}

void TerminalScreen::resize(int rows, int columns) {
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
    if (rows == m_rows && columns == m_columns)
        return;
    m_rows = rows;
    m_columns = columns;
    vterm_set_size(m_vterm, rows, columns);
    vterm_screen_flush_damage(m_screen);
    m_damage = {0, m_rows, 0, m_columns};
}

std::vector<TerminalCell> TerminalScreen::line(int row) const {
    if (row < 0) {
        const int index = scrollbackSize() + row;
        return index >= 0 ? m_scrollback.line(static_cast<std::size_t>(index)) : std::vector<TerminalCell>{};
    }
    std::vector<TerminalCell> cells;
    if (row >= m_rows)
        return cells;
    cells.reserve(static_cast<std::size_t>(m_columns));
    VTermScreenCell c;
    for (int column = 0; column < m_columns; ++column) {
        vterm_screen_get_cell(m_screen, {row, column}, &c);
        cells.push_back(toCell(c));
    }
    return cells;
}

TerminalCell TerminalScreen::cell(int row, int column) const {
    if (row >= 0) {
        VTermScreenCell c;
        if (row < m_rows && column >= 0 && column < m_columns &&
            vterm_screen_get_cell(m_screen, {row, column}, &c))
            return toCell(c);
        return {};
    }
    const auto cells = line(row);
    return column >= 0 && static_cast<std::size_t>(column) < cells.size()
               ? cells[static_cast<std::size_t>(column)]
               : TerminalCell{};
}

std::string TerminalScreen::lineText(int row) const {
    std::string text;
    for (const TerminalCell& cell : line(row)) {
        if (cell.width == 0)
            continue;
        if (cell.charCount == 0)
            text += ' ';
        for (int k = 0; k < cell.charCount; ++k)
            platform::text::utf8Append(text, cell.chars[static_cast<std::size_t>(k)]);
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string TerminalScreen::text(int firstRow, int endRow) const {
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
    write("\x1b[H\x1b[2J");
}

TerminalRect TerminalScreen::takeDamage() {
    const TerminalRect damage = m_damage;
    m_damage = {};
    return damage;
}

void TerminalScreen::sendKey(VTermKey key, VTermModifier modifiers) {
    vterm_keyboard_key(m_vterm, key, modifiers);
}

void TerminalScreen::sendChar(char32_t c, VTermModifier modifiers) {
    vterm_keyboard_unichar(m_vterm, c, modifiers);
}

void TerminalScreen::paste(std::string_view text) {
    std::string body;
    body.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 6, "\x1b[201~") == 0) {
            i += 5;
            continue;
        }
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        body += text[i] == '\n' ? '\r' : text[i];
    }
    vterm_keyboard_start_paste(m_vterm);
    if (onOutput && !body.empty())
        onOutput(body);
    vterm_keyboard_end_paste(m_vterm);
}

void TerminalScreen::mouseMove(int row, int column, VTermModifier modifiers) {
    vterm_mouse_move(m_vterm, row, column, modifiers);
}

void TerminalScreen::mouseButton(int button, bool pressed, VTermModifier modifiers) {
    vterm_mouse_button(m_vterm, button, pressed, modifiers);
}

void TerminalScreen::paletteColor(int index, std::uint8_t& red, std::uint8_t& green,
                                  std::uint8_t& blue) const {
    VTermColor c;
    vterm_state_get_palette_color(vterm_obtain_state(m_vterm), std::clamp(index, 0, 255), &c);
    vterm_screen_convert_color_to_rgb(m_screen, &c);
    red = c.rgb.red;
    green = c.rgb.green;
    blue = c.rgb.blue;
}

} // namespace tovra
