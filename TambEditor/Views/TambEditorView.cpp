/*
 * Puts the text view, its ruler and the find bar together and routes the find keys. An event
 * filter on both the text and the find field sees their key presses first, so the find keys work
 * from either one, while Return and Escape are taken only from the field. findNext then moves the
 * text view's own cursor, which is how a match becomes visible. The ruler does not watch the
 * diagnostics itself, so this class repaints it when they or the text change.
 */
#include "TambEditor/Views/TambEditorView.h"

#include "TambEditor/Views/TambLineRulerView.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tamb {

TambEditorView::TambEditorView(QWidget* parent)
    : QWidget(parent), text(new TambTextView(this)), ruler(new TambLineRulerView(text)),
      find(new QLineEdit(this)) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    text->setFont(font);
    text->document()->setDocumentMargin(2);
    text->setUndoRedoEnabled(true);
    text->setFrameShape(QFrame::NoFrame);

    find->setPlaceholderText(tr("Find"));
    find->hide();
    find->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(text);
    layout->addWidget(find);

    text->installEventFilter(this);
    // update has several overloads; the empty qOverload picks the one without arguments, which
    // repaints the whole ruler.
    connect(text, &QPlainTextEdit::textChanged, ruler, qOverload<>(&QWidget::update));
}

TambEditorView::~TambEditorView() = default;

void TambEditorView::setDiagnostics(std::vector<Diagnostic> diagnostics) {
    text->setDiagnostics(std::move(diagnostics));
    ruler->update();
}

void TambEditorView::findNext(bool backward) {
    if (find->text().isEmpty())
        return;
    const auto flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    // A hit selects the match in the view, so the next call goes on from there.
    if (text->find(find->text(), flags))
        return;
    // Wrap around; with no match at all the caret and the selection stay where they were.
    const QTextCursor before = text->textCursor();
    // The search starts at the caret, so wrapping means moving it to the far end first: the start
    // going forward, the end going backward.
    QTextCursor cursor = before;
    cursor.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    text->setTextCursor(cursor);
    if (!text->find(find->text(), flags))
        text->setTextCursor(before);
}

bool TambEditorView::eventFilter(QObject* watched, QEvent* event) {
    // Keys read here rather than as shortcuts: they work whether or not the window is active.
    if (event->type() == QEvent::KeyPress && (watched == text || watched == find)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Find)) {
            find->show();
            // With the old search text selected, typing replaces it and Return repeats it.
            find->selectAll();
            find->setFocus();
            return true;
        }
        if (key->matches(QKeySequence::FindNext) || key->matches(QKeySequence::FindPrevious)) {
            // The key is consumed even when the field is empty and findNext does nothing.
            findNext(key->matches(QKeySequence::FindPrevious));
            return true;
        }
    }
    if (watched == find && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            findNext(key->modifiers() & Qt::ShiftModifier);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            find->hide();
            text->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tamb
