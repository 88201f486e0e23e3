/*
 * Declares a thin front for the text view: most accessors pass straight through to it, so text,
 * syntax, colours and lock state have a single home there.
 */
#pragma once

#include "TambEditor/Views/TambTextView.h"

#include <QWidget>

class QLineEdit;

namespace tamb {

class TambLineRulerView;

// The editor any window holds: the text view with its ruler and a find bar (Ctrl+F) below the text.
class TambEditorView : public QWidget {
    Q_OBJECT

public:
    explicit TambEditorView(QWidget* parent = nullptr);
    ~TambEditorView() override;

    TambTextView* textView() const { return text; }
    TambLineRulerView* lineRulerView() const { return ruler; }
    QLineEdit* findField() const { return find; }

    QString string() const { return text->string(); }
    void setString(const QString& value) { text->setString(value); }
    QFont font() const { return text->font(); }
    // QWidget's font functions are not virtual, so a call through a QWidget pointer reaches the
    // outer widget instead of the text.
    void setFont(const QFont& font) { text->setFont(font); }
    const std::optional<Syntax>& syntax() const { return text->syntax(); }
    void setSyntax(std::optional<Syntax> syntax) { text->setSyntax(std::move(syntax)); }
    const std::optional<ColorScheme>& colorScheme() const { return text->colorScheme(); }
    void setColorScheme(std::optional<ColorScheme> scheme) { text->setColorScheme(std::move(scheme)); }
    bool isLocked() const { return text->isLocked(); }
    void setLocked(bool locked) { text->setLocked(locked); }
    const std::vector<Diagnostic>& diagnostics() const { return text->diagnostics(); }
    // Not a plain pass-through like its neighbours: the ruler has to be repainted as well, and its
    // class is only declared here.
    void setDiagnostics(std::vector<Diagnostic> diagnostics);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void findNext(bool backward);

    // Must stay ahead of ruler: members are initialised in declaration order, and the ruler is
    // built from this pointer.
    TambTextView* text;
    TambLineRulerView* ruler;
    QLineEdit* find;
};

} // namespace tamb
