#pragma once

#include "Tovra/Terminal/TerminalCell.h"

#include <QColor>
#include <QFont>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QKeyEvent;
class QPainter;

namespace tovra {

class TerminalScreen;

struct TerminalColors {
    QColor text, background, caretBackground, caretText;
};

// Draws a TerminalScreen in the fixed-width system font and turns keyboard and mouse input into bytes for
// its program.
//
// Drawing: only damaged rows are repainted, at most about 60 times a second. Default colours are the
// theme's text and background. The program's cursor is a block (or its underline or bar shape) with the
// theme's caret colours while the view has the focus, an outline without it; it blinks when the program
// asks, hides when the program hides it, and a move repaints only the cell it leaves and the one it enters.
// Keys: offered to shortcutFilter first (the application's hotkeys); the rest go to the screen. Tab never
// moves the focus. Ctrl+Shift+C copies the selection, Ctrl+Shift+V pastes.
// Mouse: selection (a double click takes a word, a triple click a line) into the primary selection; the
// middle button pastes it. With mouse reporting on, the program gets the mouse (Shift keeps selecting).
// The wheel scrolls through the scrollback, or goes to a program with mouse reporting.
class TerminalView final : public QWidget {
    Q_OBJECT
public:
    explicit TerminalView(TerminalScreen& screen, QWidget* parent = nullptr);

    // True when the application took the key (it then does not reach the program).
    std::function<bool(const QKeyEvent&)> shortcutFilter;
    // A key (or a paste) went to the program; Enter says that a line was ended.
    std::function<void(const QKeyEvent*)> onInput;

    void setColors(const TerminalColors& colors);
    const TerminalColors& colors() const { return m_colors; }
    // Invalid until fonts may be measured: a terminal restored with the first window is made before.
    QSize cellSize() const { return m_cellSize; }

    // Lines scrolled back from the bottom (0: the screen itself).
    int scrollOffset() const { return m_scrollOffset; }
    void setScrollOffset(int lines);

    // The selected text, lines joined with newlines; empty without a selection.
    std::string selectedText() const;
    void selectAll();
    void clearSelection();
    void copySelection() const;
    void pasteClipboard();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Call after the screen changed: schedules a repaint of what it marks as damaged.
    void screenChanged();

Q_SIGNALS:
    // The widget now shows this many rows and columns; the owner resizes the screen and the pty to match.
    void gridSizeChanged(int rows, int columns);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // A place in the whole history: line 0 is the first line that ever went into the scrollback.
    struct Point {
        std::int64_t line = 0;
        int column = 0;
        auto operator<=>(const Point&) const = default;
    };
    enum class SelectionUnit { Character, Word, Line };

    // Where the cursor shows and how; none when it does not show.
    struct CursorMark {
        int row = 0, column = 0, width = 1, shape = 1;
        bool focused = false;
        bool operator==(const CursorMark&) const = default;
    };

    void repaintDamage();
    std::optional<CursorMark> cursorMark() const;
    // Repaints the cells of the cursor as last drawn and as it is now, when they differ.
    void updateCursor();
    void restartBlinking();
    void blink();
    void paintCursor(QPainter& painter, const CursorMark& mark) const;
    void paintCells(QPainter& painter, const QRect& area) const;
    void updateGrid();
    // The cell's size and the text's ascent, from the font.
    void measureCells();
    QColor resolve(const TerminalColor& color, bool foreground, bool bold) const;
    Point pointAt(const QPoint& position) const;
    std::int64_t lineOfRow(int row) const;
    int rowOfLine(std::int64_t line) const;
    std::vector<TerminalCell> cellsOfLine(std::int64_t line) const;
    bool isSelected(std::int64_t line, int column) const;
    void extendSelection(const Point& to);
    std::pair<Point, Point> unitAround(const Point& point) const;
    bool hasSelection() const { return m_selectionStart < m_selectionEnd; }
    bool mouseGoesToProgram(const QMouseEvent& event) const;
    void sendMouse(const QMouseEvent& event, bool pressed, bool move);
    void pasteText(const QString& text);
    void scrollToBottom();

    TerminalScreen& m_screen;
    TerminalColors m_colors;
    QFont m_font;
    QFont m_boldFont;
    QSize m_cellSize;
    int m_ascent = 0;
    int m_scrollOffset = 0;
    std::uint64_t m_shownPushedLines = 0;
    QTimer m_repaintTimer;
    bool m_fullRepaint = true;
    std::optional<CursorMark> m_drawnCursor;
    QTimer m_blinkTimer;
    bool m_blinkShown = true;

    // The selection is [m_selectionStart, m_selectionEnd); the anchor is what the first click took.
    Point m_anchorStart, m_anchorEnd, m_selectionStart, m_selectionEnd;
    SelectionUnit m_selectionUnit = SelectionUnit::Character;
    bool m_selecting = false;
    QTimer m_tripleClickTimer;
    QPoint m_doubleClickPosition;
};

} // namespace tovra
