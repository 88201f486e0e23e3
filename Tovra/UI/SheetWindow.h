#pragma once

#include <QDialog>
#include <QString>

class QFrame;
class QLabel;

namespace tovra {

// The standard frame of a sheet: a bold 14-pixel title centred at the top, a separator line under it and
// the content below, filling the rest. The dialog is window-modal on its parent (open() shows it without
// blocking); it takes the current theme's appearance, and while it is active the application menu is the
// generic one. Its height is the content's plus the title's plus 21 pixels (10 above the title, 10 between
// title and separator, the 1-pixel separator), until fitContentHeight() fits it to changed content. A sheet
// that ends while it is the active window activates its parent's window again, which gives the keyboard back
// to the widget that had it there.
class SheetWindow : public QDialog {
    Q_OBJECT
public:
    // The content becomes the sheet's child; its current size (its size hint when it has none) sets the
    // sheet's.
    SheetWindow(const QString& title, QWidget* content, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QFrame* separator() const { return m_separator; }
    QWidget* content() const { return m_content; }

    void done(int result) override;
    // Takes the height its title, separator and content need at the sheet's width, after the content
    // changed (a note shown, hidden or rewrapped): nothing is cut, and no empty space stays.
    void fitContentHeight();

protected:
    bool event(QEvent* event) override;

private:
    QLabel* m_title;
    QFrame* m_separator;
    QWidget* m_content;
};

} // namespace tovra
