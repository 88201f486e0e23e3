/*
 * Shows a TerminalScreen as a grid of cells and turns keys, mouse and wheel into input for it or
 * into selection and scrolling. screenChanged() starts a short timer, and repaintDamage() then
 * asks for the rows that changed; paintEvent() draws the cells first and the cursor over them.
 * Selections are kept in absolute line numbers, which lineOfRow() and rowOfLine() convert, so they
 * stay on their text while the screen scrolls. m_drawnCursor records the cursor that painting
 * shows, and code that changes the cursor's look must go through updateCursor() or repaint the
 * whole view.
 */
#include "Tovra/Terminal/TerminalView.h"

#include "Platform/Text/Utf8.h"
#include "Tovra/Terminal/TerminalKeyMap.h"
#include "Tovra/Terminal/TerminalScreen.h"
#include "Tovra/UI/FontsReady.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleHints>
#include <algorithm>

namespace tovra {
namespace {

constexpr int repaintInterval = 16; // about 60 repaints a second

// Only the first character of a cell counts. Slashes, dots and colons are not in the list, so a
// double click takes a whole path such as /usr/lib.
bool isWordCharacter(const TerminalCell& cell) {
    if (cell.charCount == 0)
        return false;
    const char32_t c = cell.chars[0];
    return c > 0x20 && std::u32string_view(U"\"'`()[]{}<>|;&,").find(c) == std::u32string_view::npos;
}

QString cellText(const TerminalCell& cell) {
    return QString::fromUcs4(cell.chars.data(), cell.charCount);
}

} // namespace

TerminalView::TerminalView(TerminalScreen& screen, QWidget* parent) : QWidget(parent), m_screen(screen) {
    setFocusPolicy(Qt::StrongFocus);
    // Qt then does not clear the widget before painting, so paintCells() has to fill every area it
    // is given.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setCursor(Qt::IBeamCursor);
    m_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_font.setStyleHint(QFont::TypeWriter);
    // Kerning would shift characters within their cells.
    m_font.setKerning(false);
    m_boldFont = m_font;
    m_boldFont.setBold(true);
    // Until this has run the cell size is not valid, which the size hints and updateGrid() check
    // for.
    FontsReady::whenReady(this, [this] { measureCells(); });
    const QPalette p = palette();
    m_colors = {p.color(QPalette::Text), p.color(QPalette::Base), p.color(QPalette::Text),
                p.color(QPalette::Base)};

    m_repaintTimer.setSingleShot(true);
    m_repaintTimer.setInterval(repaintInterval);
    connect(&m_repaintTimer, &QTimer::timeout, this, &TerminalView::repaintDamage);
    // Has no interval here; the double click that starts it passes one.
    m_tripleClickTimer.setSingleShot(true);
    // Lines pushed before the view existed are not new to it.
    m_shownPushedLines = m_screen.pushedLines();
    connect(&m_blinkTimer, &QTimer::timeout, this, &TerminalView::blink);
}

// Default colours are looked up while painting, so a repaint is enough to change them.
void TerminalView::setColors(const TerminalColors& colors) {
    m_colors = colors;
    m_fullRepaint = true;
    update();
}

void TerminalView::measureCells() {
    const QFontMetrics metrics(m_font);
    // At least one pixel each way, since positions are divided by the cell size.
    m_cellSize =
        QSize(std::max(1, metrics.horizontalAdvance(QLatin1Char('M'))), std::max(1, metrics.height()));
    m_ascent = metrics.ascent();
    // Tells the layout that the size hints have changed.
    updateGeometry();
}

QSize TerminalView::sizeHint() const {
    if (!m_cellSize.isValid())
        return QWidget::sizeHint();
    return {m_cellSize.width() * 80, m_cellSize.height() * 12};
}

QSize TerminalView::minimumSizeHint() const {
    if (!m_cellSize.isValid())
        return QWidget::minimumSizeHint();
    return {m_cellSize.width() * 10, m_cellSize.height() * 2};
}

void TerminalView::screenChanged() {
    const std::uint64_t pushed = m_screen.pushedLines();
    if (pushed != m_shownPushedLines) {
        // A scrolled-back view keeps showing the same lines while new ones come in.
        if (m_scrollOffset > 0) {
            // With an offset of 5, three new lines make it 8, so the same text stays in view. The
            // difference is signed, so a count that went down lowers the offset. At the end of the
            // scrollback the clamp holds it, and the text then moves.
            const auto delta =
                static_cast<std::int64_t>(pushed) - static_cast<std::int64_t>(m_shownPushedLines);
            m_scrollOffset = static_cast<int>(
                std::clamp<std::int64_t>(m_scrollOffset + delta, 0, m_screen.scrollbackSize()));
            m_fullRepaint = true;
        }
        m_shownPushedLines = pushed;
    }
    // A running timer is not started again, or steady output would put the repaint off for as long
    // as it lasts.
    if (!m_repaintTimer.isActive())
        m_repaintTimer.start();
}

void TerminalView::repaintDamage() {
    const TerminalRect damage = m_screen.takeDamage();
    restartBlinking();
    // Damage is given in rows of the screen, which are not the rows on view when scrolled back, so
    // everything is repainted then.
    if (m_fullRepaint || m_scrollOffset > 0) {
        m_fullRepaint = false;
        m_drawnCursor = cursorMark();
        update();
        return;
    }
    // Comes before the check for damage, because the cursor can move without any cell changing.
    updateCursor();
    if (damage.isEmpty())
        return;
    // Repaints the damaged rows over the full width, whatever the columns. endRow is exclusive:
    // rows 3 to 5 at a height of 20 give 40 pixels from y = 60.
    update(QRect(0, damage.startRow * m_cellSize.height(), width(),
                 (damage.endRow - damage.startRow) * m_cellSize.height()));
}

// Gives no mark when the cursor is not to be drawn: scrolled back, hidden, or in the dark half of
// a blink. Without the focus it does not blink, and paintCursor() draws an outline.
std::optional<TerminalView::CursorMark> TerminalView::cursorMark() const {
    const auto cursor = m_screen.cursor();
    const bool focused = hasFocus();
    if (m_scrollOffset > 0 || !cursor.visible || (focused && cursor.blinking && !m_blinkShown))
        return std::nullopt;
    const auto cell = m_screen.cell(cursor.position.row, cursor.position.column);
    // A cell of width 0 still gets a cursor one cell wide.
    return CursorMark{cursor.position.row, cursor.position.column, std::max(1, static_cast<int>(cell.width)),
                      cursor.shape, focused};
}

// Asks for a repaint of both the old and the new place, then records the new mark, which
// paintEvent() will draw. An unchanged mark costs nothing.
void TerminalView::updateCursor() {
    const auto now = cursorMark();
    if (now == m_drawnCursor)
        return;
    const auto cellRect = [this](const CursorMark& mark) {
        return QRect(mark.column * m_cellSize.width(), mark.row * m_cellSize.height(),
                     mark.width * m_cellSize.width(), m_cellSize.height());
    };
    if (m_drawnCursor)
        update(cellRect(*m_drawnCursor));
    if (now)
        update(cellRect(*now));
    m_drawnCursor = now;
}

void TerminalView::restartBlinking() {
    // A cursor that just moved or changed shows at once; it blinks only while the view has the focus.
    m_blinkShown = true;
    // The flash time covers a whole cycle of on and off, so 1000 ms gives a change every 500 ms.
    // Zero or less means that the cursor should not blink.
    const int interval = QGuiApplication::styleHints()->cursorFlashTime() / 2;
    if (hasFocus() && m_screen.cursor().blinking && interval > 0)
        m_blinkTimer.start(interval);
    else
        m_blinkTimer.stop();
}

void TerminalView::blink() {
    // The timer may still be running when blinking has ended; the cursor must then be left shown,
    // not dark.
    if (!hasFocus() || !m_screen.cursor().blinking) {
        m_blinkTimer.stop();
        m_blinkShown = true;
    } else {
        m_blinkShown = !m_blinkShown;
    }
    updateCursor();
}

void TerminalView::setScrollOffset(int lines) {
    lines = std::clamp(lines, 0, m_screen.scrollbackSize());
    if (lines == m_scrollOffset)
        return;
    m_scrollOffset = lines;
    // The whole view is repainted, so the mark can be replaced without asking for the old place.
    // It is empty while scrolled back.
    m_drawnCursor = cursorMark();
    update();
}

void TerminalView::scrollToBottom() {
    setScrollOffset(0);
}

std::int64_t TerminalView::lineOfRow(int row) const {
    return static_cast<std::int64_t>(m_screen.pushedLines()) + row - m_scrollOffset;
}

int TerminalView::rowOfLine(std::int64_t line) const {
    return static_cast<int>(line - static_cast<std::int64_t>(m_screen.pushedLines()));
}

std::vector<TerminalCell> TerminalView::cellsOfLine(std::int64_t line) const {
    const int row = rowOfLine(line);
    // A selection can outlive its lines; those that have left the scrollback give no cells.
    if (row < -m_screen.scrollbackSize() || row >= m_screen.rows())
        return {};
    return m_screen.line(row);
}

// The foreground flag picks the default colour and limits brightening to text: bold with index 1
// uses index 9, while a background keeps its own index.
QColor TerminalView::resolve(const TerminalColor& color, bool foreground, bool bold) const {
    switch (color.kind) {
    case TerminalColor::Kind::Default:
        return foreground ? m_colors.text : m_colors.background;
    case TerminalColor::Kind::Indexed: {
        std::uint8_t r, g, b;
        // Bold text in one of the first eight colours shows in its bright form, as terminals do.
        m_screen.paletteColor(bold && foreground && color.index < 8 ? color.index + 8 : color.index, r, g, b);
        return QColor(r, g, b);
    }
    case TerminalColor::Kind::Rgb:
        break;
    }
    return QColor(color.red, color.green, color.blue);
}

void TerminalView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    for (const QRect& area : event->region())
        paintCells(painter, area);
    // A part shows the cursor that its repaint was asked for (updateCursor); the whole view the one now.
    if (event->region().contains(rect()))
        m_drawnCursor = cursorMark();
    // Drawn after all the areas, whose fill would otherwise cover it.
    if (m_drawnCursor) {
        painter.setClipRegion(event->region());
        paintCursor(painter, *m_drawnCursor);
    }
}

void TerminalView::paintCells(QPainter& painter, const QRect& area) const {
    // Also covers what the loops below never reach: the strip beyond the last row and column, and
    // the part after a short line.
    painter.fillRect(area, m_colors.background);
    const int cw = m_cellSize.width(), ch = m_cellSize.height();
    const int firstRow = std::max(0, area.top() / ch);
    const int lastRow = std::min(m_screen.rows() - 1, area.bottom() / ch);
    // A wide character begins one cell before the area.
    const int firstColumn = std::max(0, area.left() / cw - 1);
    // QRect's right and bottom edges are the last pixels inside it, so these are the last cells
    // touched, inclusive.
    const int lastColumn = std::min(m_screen.columns() - 1, area.right() / cw);
    const bool reverseScreen = m_screen.reverseVideo();
    const QColor selectionBackground = palette().color(QPalette::Highlight);
    const QColor selectionText = palette().color(QPalette::HighlightedText);

    for (int row = firstRow; row <= lastRow; ++row) {
        const std::int64_t line = lineOfRow(row);
        const auto cells = cellsOfLine(line);
        const int y = row * ch;
        for (int column = firstColumn; column < static_cast<int>(cells.size()) && column <= lastColumn;
             ++column) {
            const TerminalCell& cell = cells[static_cast<std::size_t>(column)];
            // The wide character before it has already painted this half.
            if (cell.width == 0)
                continue;
            QColor fg = resolve(cell.pen.foreground, true, cell.pen.bold);
            QColor bg = resolve(cell.pen.background, false, false);
            // Reverse in the pen and reverse of the whole screen cancel each other out.
            if (cell.pen.reverse != reverseScreen)
                std::swap(fg, bg);
            // Comes after the swap, so that selected cells look alike whether reversed or not.
            if (isSelected(line, column)) {
                fg = selectionText;
                bg = selectionBackground;
            }
            const QRect rect(column * cw, y, cw * cell.width, ch);
            if (bg != m_colors.background)
                painter.fillRect(rect, bg);
            // Cells without visible characters skip the text, but still get their background,
            // underline and strike.
            if (cell.charCount > 0 && cell.chars[0] != U' ') {
                painter.setFont(cell.pen.bold ? m_boldFont : m_font);
                painter.setPen(fg);
                painter.drawText(rect.left(), y + m_ascent, cellText(cell));
            }
            // Any kind of underline is drawn as one plain line, one pixel thick. As a fill over
            // the cell's full width it joins up with its neighbours'.
            if (cell.pen.underline != 0)
                painter.fillRect(QRect(rect.left(), y + ch - 2, rect.width(), 1), fg);
            if (cell.pen.strike)
                painter.fillRect(QRect(rect.left(), y + ch / 2, rect.width(), 1), fg);
        }
    }
}

void TerminalView::paintCursor(QPainter& painter, const CursorMark& mark) const {
    const QRect rect(mark.column * m_cellSize.width(), mark.row * m_cellSize.height(),
                     mark.width * m_cellSize.width(), m_cellSize.height());
    // Caret colours that would vanish on the terminal's own (the defaults) give way to its text colour.
    const QColor block =
        m_colors.caretBackground != m_colors.background ? m_colors.caretBackground : m_colors.text;
    // When the caret colours equal the text and background colours, the block takes the text
    // colour and the character on it the background colour, which inverts the cell.
    const QColor text = m_colors.caretText != block ? m_colors.caretText : m_colors.background;
    if (!mark.focused) {
        painter.setPen(block);
        painter.setBrush(Qt::NoBrush);
        // A one pixel pen draws the right and bottom edges just outside the rectangle; the
        // adjustment keeps them within the cell that updateCursor() repaints.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        return;
    }
    // An eighth of the cell height, but never under two pixels: 20 gives 2, 32 gives 4.
    const int thickness = std::max(2, m_cellSize.height() / 8);
    switch (mark.shape) {
    case 2: // underline
        // bottom() is the last row of pixels inside, hence the 1 added to end flush with the cell.
        painter.fillRect(QRect(rect.left(), rect.bottom() + 1 - thickness, rect.width(), thickness), block);
        return;
    case 3: // bar
        painter.fillRect(QRect(rect.left(), rect.top(), thickness, rect.height()), block);
        return;
    default: {
        // The block hides the character painted by paintCells(), so it is drawn again on top in
        // the caret's text colour.
        painter.fillRect(rect, block);
        const auto cell = m_screen.cell(mark.row, mark.column);
        if (cell.charCount > 0 && cell.chars[0] != U' ') {
            painter.setFont(cell.pen.bold ? m_boldFont : m_font);
            painter.setPen(text);
            painter.drawText(rect.left(), rect.top() + m_ascent, cellText(cell));
        }
    }
    }
}

void TerminalView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateGrid();
}

// The view does not resize the screen itself but announces the grid that fits, and whoever handles
// the signal does it. A height of 250 with cells of 20 gives 12 rows and leaves 10 pixels over.
// Even a tiny widget gets one row and one column.
void TerminalView::updateGrid() {
    if (!m_cellSize.isValid())
        return;
    const int rows = std::max(1, height() / m_cellSize.height());
    const int columns = std::max(1, width() / m_cellSize.width());
    if (rows != m_screen.rows() || columns != m_screen.columns()) {
        Q_EMIT gridSizeChanged(rows, columns);
        m_fullRepaint = true;
        update();
    }
}

bool TerminalView::event(QEvent* event) {
    // Accepting this event makes Qt deliver the key as an ordinary key press instead of triggering
    // a shortcut.
    if (event->type() == QEvent::ShortcutOverride) {
        // Keys typed here belong to the terminal; the application's own come through shortcutFilter.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // QWidget::event() would use these keys to move the focus, so they are handed over before
        // it sees them.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(static_cast<QKeyEvent*>(event));
            return true;
        }
    }
    return QWidget::event(event);
}

// Keeps Tab from moving the focus out of the terminal.
bool TerminalView::focusNextPrevChild(bool) {
    return false;
}

// The order decides who gets a key: copy and paste first, then the application's filter, then the
// program. What none of them takes is ignored, so that Qt offers it to the parent widget.
void TerminalView::keyPressEvent(QKeyEvent* event) {
    // The keypad flag would defeat the exact comparisons below.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    // Needs Shift as well, because Ctrl+C alone belongs to the program.
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && event->key() == Qt::Key_C) {
        copySelection();
        return;
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && event->key() == Qt::Key_V) {
        pasteClipboard();
        return;
    }
    if (shortcutFilter && shortcutFilter(*event))
        return;
    if (sendKeyToScreen(m_screen, *event)) {
        // Typing brings a scrolled-back view down to the screen.
        scrollToBottom();
        if (onInput)
            onInput(event);
        return;
    }
    event->ignore();
}

// Gives a boundary between cells rather than a cell, so the column runs from 0 to columns()
// inclusive. With cells 10 wide, x = 14 gives 1 and x = 15 gives 2: half a cell decides which side
// is nearer.
TerminalView::Point TerminalView::pointAt(const QPoint& position) const {
    const int row = std::clamp(position.y() / m_cellSize.height(), 0, m_screen.rows() - 1);
    const int column =
        std::clamp((position.x() + m_cellSize.width() / 2) / m_cellSize.width(), 0, m_screen.columns());
    return {lineOfRow(row), column};
}

// Returns the range, with its end exclusive, that a click at this point selects. The unit has to
// be set before the call.
std::pair<TerminalView::Point, TerminalView::Point> TerminalView::unitAround(const Point& point) const {
    if (m_selectionUnit == SelectionUnit::Line)
        return {{point.line, 0}, {point.line + 1, 0}};
    if (m_selectionUnit == SelectionUnit::Character)
        return {point, point};
    const auto cells = cellsOfLine(point.line);
    const int count = static_cast<int>(cells.size());
    // Is -1 for a line without cells, which the next check catches.
    int at = std::min(point.column, count - 1);
    if (at < 0 || !isWordCharacter(cells[static_cast<std::size_t>(at)]))
        return {point, {point.line, std::min(point.column + 1, m_screen.columns())}};
    int start = at, end = at + 1;
    // Second halves are passed over, so that a wide character does not end the word. In "foo bar",
    // column 5 gives the range from 4 to 7.
    while (start > 0 && (cells[static_cast<std::size_t>(start - 1)].width == 0 ||
                         isWordCharacter(cells[static_cast<std::size_t>(start - 1)])))
        --start;
    while (end < count && (cells[static_cast<std::size_t>(end)].width == 0 ||
                           isWordCharacter(cells[static_cast<std::size_t>(end)])))
        ++end;
    return {{point.line, start}, {point.line, end}};
}

// Joins the unit first clicked with the one under the mouse, so the first stays selected in either
// direction. With a word at 4 to 7 as anchor, dragging left to a word at 0 to 3 selects 0 to 7.
void TerminalView::extendSelection(const Point& to) {
    const auto [start, end] = unitAround(to);
    m_selectionStart = std::min(m_anchorStart, start);
    m_selectionEnd = std::max(m_anchorEnd, end);
    update();
}

bool TerminalView::isSelected(std::int64_t line, int column) const {
    const Point p{line, column};
    return hasSelection() && m_selectionStart <= p && p < m_selectionEnd;
}

void TerminalView::clearSelection() {
    if (!hasSelection())
        return;
    m_selectionStart = m_selectionEnd = {};
    update();
}

void TerminalView::selectAll() {
    m_selectionStart = {lineOfRow(0) - m_screen.scrollbackSize() + m_scrollOffset, 0};
    m_selectionEnd = {static_cast<std::int64_t>(m_screen.pushedLines()) + m_screen.rows(), 0};
    update();
}

std::string TerminalView::selectedText() const {
    std::string text;
    if (!hasSelection())
        return text;
    for (std::int64_t line = m_selectionStart.line; line <= m_selectionEnd.line; ++line) {
        // An end at column 0 takes nothing from that line, so it must not add a line break either.
        if (line == m_selectionEnd.line && m_selectionEnd.column == 0)
            break;
        const auto cells = cellsOfLine(line);
        const int from = line == m_selectionStart.line ? m_selectionStart.column : 0;
        const int to = line == m_selectionEnd.line ? m_selectionEnd.column : static_cast<int>(cells.size());
        std::string lineText;
        for (int column = from; column < to && column < static_cast<int>(cells.size()); ++column) {
            const TerminalCell& cell = cells[static_cast<std::size_t>(column)];
            if (cell.width == 0)
                continue;
            // A cell without characters counts as a space, to keep the text after it in its
            // column.
            if (cell.charCount == 0)
                lineText += ' ';
            for (int k = 0; k < cell.charCount; ++k)
                platform::text::utf8Append(lineText, cell.chars[static_cast<std::size_t>(k)]);
        }
        // Drops the blanks that fill a line up to the edge, real spaces at its end included.
        while (!lineText.empty() && lineText.back() == ' ')
            lineText.pop_back();
        // Breaks stand between lines, so the text does not end with one, even when whole lines are
        // selected.
        if (line > m_selectionStart.line)
            text += '\n';
        text += lineText;
    }
    return text;
}

void TerminalView::copySelection() const {
    // Without a selection the clipboard keeps what it holds.
    if (hasSelection())
        QGuiApplication::clipboard()->setText(QString::fromStdString(selectedText()), QClipboard::Clipboard);
}

void TerminalView::pasteClipboard() {
    pasteText(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
}

void TerminalView::pasteText(const QString& text) {
    if (text.isEmpty())
        return;
    m_screen.paste(text.toStdString());
    scrollToBottom();
    // There is no key event behind a paste, so the handler has to expect null.
    if (onInput)
        onInput(nullptr);
}

// Holding Shift keeps the mouse for selecting while a program uses it.
bool TerminalView::mouseGoesToProgram(const QMouseEvent& event) const {
    return m_screen.mouseMode() != TerminalScreen::MouseMode::None &&
           !(event.modifiers() & Qt::ShiftModifier);
}

// Reports the cell under the pointer, so the column ends at columns() - 1 and is not rounded to a
// boundary as in pointAt().
void TerminalView::sendMouse(const QMouseEvent& event, bool pressed, bool move) {
    const int row = std::clamp(event.position().toPoint().y() / m_cellSize.height(), 0, m_screen.rows() - 1);
    const int column =
        std::clamp(event.position().toPoint().x() / m_cellSize.width(), 0, m_screen.columns() - 1);
    int modifiers = VTERM_MOD_NONE;
    if (event.modifiers() & Qt::ControlModifier)
        modifiers |= VTERM_MOD_CTRL;
    if (event.modifiers() & Qt::AltModifier)
        modifiers |= VTERM_MOD_ALT;
    const auto mod = static_cast<VTermModifier>(modifiers);
    // Comes before the button, because mouseButton() is given no position.
    m_screen.mouseMove(row, column, mod);
    if (move)
        return;
    const int button = event.button() == Qt::LeftButton     ? 1
                       : event.button() == Qt::MiddleButton ? 2
                       : event.button() == Qt::RightButton  ? 3
                                                            : 0;
    // Other buttons have no number here and are not reported.
    if (button != 0)
        m_screen.mouseButton(button, pressed, mod);
}

void TerminalView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (mouseGoesToProgram(*event)) {
        sendMouse(*event, true, false);
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        // Pastes the last selection where the platform keeps one, otherwise the ordinary
        // clipboard.
        const auto mode =
            QGuiApplication::clipboard()->supportsSelection() ? QClipboard::Selection : QClipboard::Clipboard;
        pasteText(QGuiApplication::clipboard()->text(mode));
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const Point point = pointAt(event->position().toPoint());
    // Qt has no event for a triple click. It is a press soon after a double click and close to it,
    // and selects the line.
    if (m_tripleClickTimer.isActive() &&
        (event->position().toPoint() - m_doubleClickPosition).manhattanLength() <
            QApplication::startDragDistance() * 2) {
        m_selectionUnit = SelectionUnit::Line;
    } else {
        m_selectionUnit = SelectionUnit::Character;
    }
    // The anchor stays fixed while the mouse is dragged. For a single click it is empty, which
    // also removes the earlier selection.
    std::tie(m_anchorStart, m_anchorEnd) = unitAround(point);
    m_selectionStart = m_anchorStart;
    m_selectionEnd = m_anchorEnd;
    m_selecting = true;
    update();
}

// Qt sends this in place of the second press, so the program has to get a press from here.
void TerminalView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (mouseGoesToProgram(*event)) {
        sendMouse(*event, true, false);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_selectionUnit = SelectionUnit::Word;
    std::tie(m_anchorStart, m_anchorEnd) = unitAround(pointAt(event->position().toPoint()));
    m_selectionStart = m_anchorStart;
    m_selectionEnd = m_anchorEnd;
    m_selecting = true;
    m_doubleClickPosition = event->position().toPoint();
    m_tripleClickTimer.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    update();
}

void TerminalView::mouseMoveEvent(QMouseEvent* event) {
    if (mouseGoesToProgram(*event)) {
        // In this mode moves are not passed on, only the buttons.
        if (m_screen.mouseMode() != TerminalScreen::MouseMode::Click)
            sendMouse(*event, false, true);
        return;
    }
    if (m_selecting && (event->buttons() & Qt::LeftButton))
        extendSelection(pointAt(event->position().toPoint()));
}

void TerminalView::mouseReleaseEvent(QMouseEvent* event) {
    if (mouseGoesToProgram(*event)) {
        sendMouse(*event, false, false);
        return;
    }
    // Without m_selecting the drag did not begin as a selection here, so there is nothing to
    // finish.
    if (event->button() != Qt::LeftButton || !m_selecting)
        return;
    m_selecting = false;
    // Fills the selection clipboard, which a middle click pastes, and leaves the ordinary one
    // alone.
    if (hasSelection() && QGuiApplication::clipboard()->supportsSelection())
        QGuiApplication::clipboard()->setText(QString::fromStdString(selectedText()), QClipboard::Selection);
}

void TerminalView::wheelEvent(QWheelEvent* event) {
    const int steps = event->angleDelta().y() / 40; // three lines a notch
    if (steps == 0)
        return;
    if (m_screen.mouseMode() != TerminalScreen::MouseMode::None) {
        const int row = std::clamp(int(event->position().y()) / m_cellSize.height(), 0, m_screen.rows() - 1);
        const int column =
            std::clamp(int(event->position().x()) / m_cellSize.width(), 0, m_screen.columns() - 1);
        m_screen.mouseMove(row, column, VTERM_MOD_NONE);
        // The program gets presses instead of lines: 3 steps give 3 / 3 + 1 = 2, and a single step
        // gives 1.
        for (int i = 0; i < std::abs(steps) / 3 + 1; ++i) {
            // Button 4 is the wheel turned up and 5 down, as a press and release for each click.
            m_screen.mouseButton(steps > 0 ? 4 : 5, true, VTERM_MOD_NONE);
            m_screen.mouseButton(steps > 0 ? 4 : 5, false, VTERM_MOD_NONE);
        }
        return;
    }
    // Turning up gives positive steps and goes back into the scrollback; setScrollOffset() stops
    // at both ends.
    setScrollOffset(m_scrollOffset + steps);
}

void TerminalView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Shows the cursor at once and sets the timer for the new focus; updateCursor() then changes
    // between the outline and the full shape.
    restartBlinking();
    updateCursor();
}

void TerminalView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    restartBlinking();
    updateCursor();
}

} // namespace tovra
