#pragma once

#include "TambEditor/Model/ColorScheme.h"
#include "TambEditor/Model/Diagnostic.h"
#include "TambEditor/Model/EditingRules.h"
#include "TambEditor/Model/Syntax.h"
#include "TambEditor/Views/TextRuns.h"

#include <QMap>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <functional>
#include <optional>
#include <vector>

namespace tamb {

// The editing surface: unwrapped text coloured by the syntax scanner as it changes, diagnostics shown as
// backgrounds and links, a lock that refuses every edit, and the editing rules on their keys.
//
// Colours and diagnostics live in runs beside the document (never in its character formats, which would be
// undo steps); the blocks in sight take them as layout formats when they are painted. `string` is exactly the
// text set, except that CR LF and lone CR become LF.
class TambTextView : public QPlainTextEdit {
    Q_OBJECT

public:
    using Rule = std::function<std::optional<ModificationResult>(QStringView text, TextRange selection)>;

    struct MessageMark {
        int diagnostic = 0; // index into diagnostics()
        std::optional<QColor> background;
    };

    explicit TambTextView(QWidget* parent = nullptr);
    ~TambTextView() override;

    QString string() const;
    void setString(const QString& text);

    const std::optional<Syntax>& syntax() const { return syntaxValue; }
    void setSyntax(std::optional<Syntax> syntax);
    const std::optional<ColorScheme>& colorScheme() const { return schemeValue; }
    void setColorScheme(std::optional<ColorScheme> scheme);

    bool isLocked() const { return locked; }
    void setLocked(bool locked);

    const std::vector<Diagnostic>& diagnostics() const { return diagnosticList; }
    // Replaces the list and shows it over the current text.
    void setDiagnostics(std::vector<Diagnostic> diagnostics);

    // What the ruler and the pop-up read: the messages' runs over the current text.
    const TextRuns<MessageMark>& messageRuns() const { return messages; }

    // One edit block replacing what rule asks for; undoing it restores the text and the prior selection.
    void apply(const QString& actionName, const Rule& rule);
    // The name of the step undo would take back, empty for an ordinary edit.
    QString undoActionName() const;

    // For the ruler, which paints in the left viewport margin.
    QTextBlock firstVisibleTextBlock() const { return firstVisibleBlock(); }
    QRectF textBlockGeometry(const QTextBlock& block) const {
        return blockBoundingGeometry(block).translated(contentOffset());
    }
    void setRulerWidth(int width) { setViewportMargins(width, 0, 0, 0); }

    TextRange selection() const;
    void setSelection(TextRange range, bool keepRightEnd = false);

Q_SIGNALS:
    // A change of the text made by the user (typing, the rules, paste, undo), never by setString.
    void textEdited();
    void linkActivated(const QVariant& data);

protected:
    // Re-colours the units of range; does nothing while the syntax or the scheme is unset.
    virtual void highlight(TextRange range);

    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class SelectionUndoItem;

    // The lines a rule looks at: those of a range and one on each side, as text from `offset` on.
    struct Lines {
        QString text;
        qsizetype offset = 0;
        TextRange local(TextRange range) const { return {range.location - offset, range.length}; }
        TextRange global(TextRange range) const { return {range.location + offset, range.length}; }
    };
    Lines linesAround(TextRange range) const;

    void contentsChanged(int position, int removed, int added);
    void rehighlight(TextRange range);
    QList<QTextLayout::FormatRange> formatRanges(const QTextBlock& block) const;
    void applyVisibleFormats();
    void insertTyped(const QString& typed);
    void restoreSelectionLater(TextRange range);
    void insertPlain(const QString& text);
    QString rawText() const;
    std::optional<QVariant> linkAt(qsizetype position) const;

    std::optional<Syntax> syntaxValue;
    std::optional<ColorScheme> schemeValue;
    bool locked = false;
    bool programEdit = false;
    int lastRevision = 0;
    std::vector<Diagnostic> diagnosticList;

    TextRuns<QColor> colours;
    TextRuns<MessageMark> messages;
    TextRuns<QVariant> links;

    QMap<int, QString> undoNames; // by the undo stack's size after the named step
    std::optional<TextRange> pendingSelection;
};

} // namespace tamb
