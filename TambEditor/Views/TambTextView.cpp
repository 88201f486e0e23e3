/*
 * Keeps colours, messages and links as runs over the text beside the document and paints them as
 * layout formats. Every document change arrives in contentsChanged, which shifts the runs and
 * scans the touched lines again; paintEvent then formats the blocks on screen. Keys and pastes go
 * to rule functions that see only the lines around the selection, in local positions, and whose
 * results are shifted back by the offset of those lines. apply adds the selection and a name to
 * the undo step. The colour scheme must be set before the diagnostics, whose backgrounds are taken
 * from it on entry.
 */
#include "TambEditor/Views/TambTextView.h"

#include "TambEditor/Model/SyntaxScanner.h"

#include <QAbstractUndoItem>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMimeData>
#include <QPalette>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>
#include <algorithm>

namespace tamb {

// Part of an edit block made by apply: undo brings back the selection before it, redo the one after it.
class SelectionUndoItem : public QAbstractUndoItem {
public:
    // Both ranges are positions in the whole document, not in the lines a rule saw.
    SelectionUndoItem(TambTextView* view, TextRange before, TextRange after)
        : view(view), before(before), after(after) {}
    void undo() override {
        if (view)
            view->restoreSelectionLater(before);
    }
    void redo() override {
        if (view)
            view->restoreSelectionLater(after);
    }

private:
    // The item lives in the document's undo stack, whose lifetime is not tied to this class, so
    // the view is held by a guarded pointer.
    QPointer<TambTextView> view;
    TextRange before;
    TextRange after;
};

namespace {

// Where a diagnostic shows over a text of `length` units: its range clipped to the text, none when it starts
// past the text. A range that holds no character of a line (empty, at the end of the text, or only line
// ends) shows on the line character it follows, or else the one it precedes, so that it is marked where
// it is.
std::optional<TextRange> shownRange(const QTextDocument& document, TextRange range, qsizetype length) {
    // A start exactly at the end of the text is still accepted, since the backward search below
    // can find a character for it.
    if (range.location < 0 || range.location > length)
        return std::nullopt;
    const auto isLineCharacter = [&](qsizetype at) {
        return document.characterAt(int(at)) != QChar::ParagraphSeparator;
    };
    // A negative length counts as empty.
    const qsizetype end = std::min(range.location + std::max<qsizetype>(range.length, 0), length);
    for (qsizetype at = range.location; at < end; ++at) {
        if (isLineCharacter(at))
            return TextRange{range.location, end - range.location};
    }
    // Example: in "ab\n\ncd" the range {3, 1} holds only the second line end; looking back skips
    // the unit at 2 and returns {1, 1}, the "b".
    for (qsizetype at = range.location; at > 0; --at) {
        if (isLineCharacter(at - 1))
            return TextRange{at - 1, 1};
    }
    // Reached only when nothing but line ends comes before: in "\nab" the range {0, 0} shows on
    // {1, 1}.
    for (qsizetype at = range.location; at < length; ++at) {
        if (isLineCharacter(at))
            return TextRange{at, 1};
    }
    return std::nullopt;
}

// Keys of the numeric keypad carry a modifier of their own, which is allowed by default so that
// its Enter acts like Return.
bool isUnmodified(const QKeyEvent* event, Qt::KeyboardModifiers allowed = Qt::KeypadModifier) {
    return (event->modifiers() & ~allowed) == Qt::NoModifier;
}

} // namespace

TambTextView::TambTextView(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(NoWrap);
    connect(document(), &QTextDocument::contentsChange, this, &TambTextView::contentsChanged);
    // A new step takes the place of the undone ones, so names at or above the new count are stale.
    // With names at 3 and 5, undoing to 2 steps and then typing gives 3 steps and drops both.
    connect(document(), &QTextDocument::undoCommandAdded, this, [this] {
        const int steps = document()->availableUndoSteps();
        while (!undoNames.isEmpty() && undoNames.lastKey() >= steps)
            undoNames.erase(std::prev(undoNames.end()));
    });
    lastRevision = document()->revision();
    // Without tracking, moves arrive only while a button is held, and the pointer would not change
    // over a link.
    viewport()->setMouseTracking(true);
}

TambTextView::~TambTextView() = default;

QString TambTextView::rawText() const {
    // toPlainText would turn no-break spaces into ordinary ones. Here one unit replaces one unit,
    // so an index into the result equals the document position.
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

QString TambTextView::string() const {
    return rawText();
}

void TambTextView::setString(const QString& text) {
    QString normalised = text;
    // The pair has to go first: replacing lone "\r" first would turn "a\r\nb" into "a\n\nb", with
    // an extra line.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    // contentsChanged runs inside setPlainText and reads this flag to hold back textEdited.
    programEdit = true;
    setPlainText(normalised);
    programEdit = false;
    // setPlainText drops the undo history, so names keyed by step count no longer match anything.
    undoNames.clear();
}

void TambTextView::setSyntax(std::optional<Syntax> syntax) {
    syntaxValue = std::move(syntax);
    // characterCount includes the document's final separator, hence one less for the length of the
    // text.
    highlight({0, document()->characterCount() - 1});
}

void TambTextView::setColorScheme(std::optional<ColorScheme> scheme) {
    schemeValue = std::move(scheme);
    if (schemeValue && schemeValue->background.isValid()) {
        QPalette colors = palette();
        colors.setColor(QPalette::Base, schemeValue->background);
        colors.setColor(QPalette::Text, schemeValue->normal);
        setPalette(colors);
    } else {
        // An empty palette removes the view's own colours, so the inherited ones apply again.
        setPalette(QPalette());
    }
    highlight({0, document()->characterCount() - 1});
}

void TambTextView::setLocked(bool lock) {
    locked = lock;
    // setReadOnly resets the interaction flags, so the wider set for a locked view has to follow
    // it; unlocking gets the editing flags back from this call.
    setReadOnly(lock);
    if (lock) // the caret still moves and selects
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void TambTextView::setDiagnostics(std::vector<Diagnostic> diagnostics) {
    // Gathered before the runs are cleared, so that places which lose a mark are refreshed along
    // with those that gain one.
    std::vector<TextRange> touched;
    for (const auto& run : messages.runs())
        touched.push_back(run.range);
    for (const auto& run : links.runs())
        touched.push_back(run.range);
    messages.clear();
    links.clear();
    diagnosticList = std::move(diagnostics);
    const qsizetype length = document()->characterCount() - 1;
    for (int i = 0; i < int(diagnosticList.size()); ++i) {
        const Diagnostic& diagnostic = diagnosticList[size_t(i)];
        // A range computed for another text: clipped to this one, skipped when it starts past it.
        const auto shown = shownRange(*document(), diagnostic.range, length);
        if (!shown)
            continue;
        const TextRange range = *shown;
        if (const auto* link = std::get_if<Diagnostic::Link>(&diagnostic.contents)) {
            links.set(range, link->data);
        } else {
            const auto& message = std::get<Diagnostic::Message>(diagnostic.contents);
            // The run stores the index i, so diagnosticList must keep its order while these runs
            // exist. Without a scheme the message has no background but still gets its ruler mark.
            messages.set(
                range, {i, schemeValue ? severityBackground(message.severity, *schemeValue) : std::nullopt});
        }
        touched.push_back(range);
    }
    for (const TextRange range : touched)
        rehighlight(range);
    viewport()->update();
}

void TambTextView::contentsChanged(int position, int removed, int added) {
    // Format changes of the painted blocks report equal counts and leave the revision alone.
    if (removed == added && document()->revision() == lastRevision)
        return;
    lastRevision = document()->revision();
    const qsizetype length = document()->characterCount() - 1;
    // The document reports its final separator in a whole-text change; the text ends before it.
    added = int(std::min<qsizetype>(added, length - position));
    // The runs are moved to the new positions first, because highlight below replaces colours by
    // position in the changed text.
    colours.edit(position, removed, added);
    messages.edit(position, removed, added);
    links.edit(position, removed, added);

    // One unit before and one past the edit (three past at the text's start), as whole lines.
    const qsizetype start = std::max(position - 1, 0);
    const qsizetype end = std::min<qsizetype>(start + added + 2 + (start - position + 1), length);
    const QTextBlock first = document()->findBlock(int(start));
    // end is exclusive, so the last unit is end - 1; max keeps it from falling below start in an
    // empty text.
    const QTextBlock last = document()->findBlock(int(std::max(end - 1, start)));
    const qsizetype lineEnd = std::min<qsizetype>(last.position() + last.length(), length);
    // Only whole lines are scanned, so no word is cut at the edge of the range. The scan starts
    // afresh at the first of them.
    highlight({first.position(), lineEnd - first.position()});
    // Undo, redo and the rule-made edits do report, as only setString raises the flag.
    if (!programEdit)
        Q_EMIT textEdited();
}

void TambTextView::highlight(TextRange range) {
    if (!syntaxValue || !schemeValue || range.length <= 0)
        return;
    QString text;
    if (range.length > 4096) { // a large range: one copy of the whole text beats a string per block
        text = rawText().mid(range.location, range.length);
    } else {
        text.reserve(range.length);
        const QTextBlock first = document()->findBlock(int(range.location));
        for (QTextBlock block = first; block.isValid() && block.position() < range.end();
             block = block.next())
            text += block.text() + u'\n';
        // Cuts the line end added after the last block, and whatever precedes the range in its
        // first block.
        text = text.mid(range.location - first.position(), range.length);
    }

    std::vector<TextRuns<QColor>::Run> runs;
    qsizetype covered = 0;
    // Takes positions within the copied text and shifts them to the document. Empty pieces are
    // dropped, such as the gap between two touching spans.
    const auto add = [&](qsizetype from, qsizetype until, const QColor& colour) {
        if (until > from)
            runs.push_back({{range.location + from, until - from}, colour});
    };
    // Fills the gaps between spans with the normal colour, so the runs cover the range without a
    // hole. With "if" as a keyword, "if (x)" becomes {0, 2} in the keyword colour and {2, 4} in
    // the normal one.
    for (const auto& span : SyntaxScanner(*syntaxValue).scan(text, {0, text.length()})) {
        add(covered, span.location, schemeValue->normal);
        add(span.location, span.location + span.length,
            span.kind == SyntaxScanner::Kind::keyword  ? schemeValue->keyword
            : span.kind == SyntaxScanner::Kind::number ? schemeValue->number
                                                       : schemeValue->string);
        covered = span.location + span.length;
    }
    add(covered, text.length(), schemeValue->normal);
    colours.replace(range, std::move(runs));
    rehighlight(range);
}

void TambTextView::rehighlight(TextRange) {
    // Blocks take their formats when they are painted.
    viewport()->update();
}

// Lays colour, background and underline over each other in a table with one entry per unit, then
// joins equal neighbours into ranges that do not overlap. A colour over units 0 to 5 with a link
// on 2 and 3 gives {0, 2}, {2, 2} underlined and {4, 2}. Positions in the result count from the
// start of the block, as QTextLayout expects.
QList<QTextLayout::FormatRange> TambTextView::formatRanges(const QTextBlock& block) const {
    const qsizetype position = block.position();
    const TextRange range{position, block.length() - 1};
    if (range.length <= 0)
        return {};
    // Per unit: the colour run's index, the message background's run index, a link underline.
    struct Unit {
        int colour = -1;
        int background = -1;
        bool underline = false;
        bool operator==(const Unit&) const = default;
    };
    std::vector<Unit> units(size_t(range.length));
    std::vector<QColor> colourValues;
    std::vector<QColor> backgroundValues;
    // A run may reach past the block on either side; it is clipped to the block and shifted to its
    // positions.
    const auto forUnits = [&](TextRange r, const auto& change) {
        const qsizetype from = std::max(r.location, range.location) - position;
        const qsizetype to = std::min(r.end(), range.end()) - position;
        for (qsizetype i = from; i < to; ++i)
            change(units[size_t(i)]);
    };
    colours.forEachIn(range, [&](const auto& run) {
        // Units hold an index into the list of values instead of a colour, which makes comparing
        // neighbours cheap; -1 stands for none.
        const int index = int(colourValues.size());
        colourValues.push_back(run.value);
        forUnits(run.range, [&](Unit& unit) { unit.colour = index; });
    });
    messages.forEachIn(range, [&](const auto& run) {
        if (!run.value.background)
            return;
        const int index = int(backgroundValues.size());
        backgroundValues.push_back(*run.value.background);
        forUnits(run.range, [&](Unit& unit) { unit.background = index; });
    });
    links.forEachIn(range,
                    [&](const auto& run) { forUnits(run.range, [](Unit& unit) { unit.underline = true; }); });

    QList<QTextLayout::FormatRange> ranges;
    // j stops at the first unit that differs, and the next range starts there, so each unit is
    // visited in one group only.
    for (qsizetype i = 0; i < range.length;) {
        qsizetype j = i + 1;
        while (j < range.length && units[size_t(j)] == units[size_t(i)])
            ++j;
        const Unit& unit = units[size_t(i)];
        if (unit.colour >= 0 || unit.background >= 0 || unit.underline) {
            QTextLayout::FormatRange format;
            format.start = int(i);
            format.length = int(j - i);
            if (unit.colour >= 0)
                format.format.setForeground(colourValues[size_t(unit.colour)]);
            if (unit.background >= 0)
                format.format.setBackground(backgroundValues[size_t(unit.background)]);
            if (unit.underline)
                format.format.setFontUnderline(true);
            ranges.push_back(format);
        }
        i = j;
    }
    return ranges;
}

void TambTextView::applyVisibleFormats() {
    // Only what is shown takes formats, so a large text opens and edits at the speed of a plain one.
    const qreal bottom = viewport()->rect().bottom();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        if (blockBoundingGeometry(block).translated(contentOffset()).top() > bottom)
            break;
        QTextLayout* layout = block.layout();
        if (!layout || !block.isVisible())
            continue;
        auto ranges = formatRanges(block);
        // Unchanged blocks are left alone; otherwise each paint would mark them dirty again and
        // ask for more painting.
        if (ranges == layout->formats())
            continue;
        // Layout formats are not document content, so they leave the text and its undo history
        // untouched.
        layout->setFormats(ranges);
        // Flushes the format change now (a change of equal counts that the runs ignore), so that it is not
        // merged into the next edit's report.
        document()->markContentsDirty(block.position(), block.length());
    }
}

void TambTextView::paintEvent(QPaintEvent* event) {
    // Must come before the base call, which draws from the formats the layouts hold at that
    // moment.
    applyVisibleFormats();
    QPlainTextEdit::paintEvent(event);
}

TambTextView::Lines TambTextView::linesAround(TextRange range) const {
    QTextBlock first = document()->findBlock(int(range.location));
    QTextBlock last = document()->findBlock(int(range.end()));
    if (first.previous().isValid())
        first = first.previous();
    if (last.next().isValid())
        last = last.next();
    Lines lines{{}, first.position()};
    for (QTextBlock block = first;; block = block.next()) {
        lines.text += block.text();
        if (block == last)
            break;
        lines.text += u'\n';
    }
    // A closing line end shows the rule that more text follows; at the end of the document there
    // is none.
    if (last.next().isValid())
        lines.text += u'\n';
    return lines;
}

TextRange TambTextView::selection() const {
    const QTextCursor cursor = textCursor();
    // Start is the smaller end whichever way the selection was made, so the side of the caret is
    // not kept.
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

void TambTextView::setSelection(TextRange range, bool keepRightEnd) {
    QTextCursor cursor(document());
    // The first call places the anchor, the second the caret. {4, 3} anchors at 4 with the caret
    // at 7; with keepRightEnd the anchor is 7 and the caret 4, so that extending goes on to the
    // left.
    cursor.setPosition(int(keepRightEnd ? range.end() : range.location));
    cursor.setPosition(int(keepRightEnd ? range.location : range.end()), QTextCursor::KeepAnchor);
    setTextCursor(cursor); // scrolls it into view
}

void TambTextView::apply(const QString& actionName, const Rule& rule) {
    if (locked)
        return;
    const TextRange before = selection();
    const Lines lines = linesAround(before);
    auto result = rule(lines.text, lines.local(before));
    // A rule without a result leaves the text, the selection and the undo history as they were.
    if (!result)
        return;
    // The rule answered in positions of the lines it was given; from here on both ranges are
    // document positions.
    result->replacementRange.location += lines.offset;
    result->selectionRange.location += lines.offset;
    QTextCursor cursor(document());
    // The selection item and the text change share one edit block, so a single undo takes back
    // both.
    cursor.beginEditBlock();
    document()->appendUndoItem(new SelectionUndoItem(this, before, result->selectionRange));
    cursor.setPosition(int(result->replacementRange.location));
    cursor.setPosition(int(result->replacementRange.end()), QTextCursor::KeepAnchor);
    cursor.insertText(result->replacementString);
    cursor.endEditBlock();
    setSelection(result->selectionRange);
    // Filed under the step count after the edit, which is the count at which this step is next to
    // be undone. It has to come after endEditBlock, since the undoCommandAdded handler would erase
    // a name entered earlier.
    undoNames[document()->availableUndoSteps()] = actionName;
}

void TambTextView::restoreSelectionLater(TextRange range) {
    // Shared with keyPressEvent: whichever gets there first uses the range and empties it, and the
    // other then finds nothing to do.
    pendingSelection = range;
    // The undo keys set it as soon as the step is undone; an undo from a menu returns through Qt's own code,
    // which places the caret after this runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (pendingSelection)
                setSelection(*std::exchange(pendingSelection, std::nullopt));
        },
        Qt::QueuedConnection);
}

QString TambTextView::undoActionName() const {
    // Empty for a step without a name, such as plain typing.
    return undoNames.value(document()->availableUndoSteps());
}

void TambTextView::insertPlain(const QString& text) {
    // textCursor returns a copy, so it has to be set again after the insertion; insertText
    // replaces a selection if there is one.
    QTextCursor cursor = textCursor();
    cursor.insertText(text);
    setTextCursor(cursor);
}

// Asks typedText what the input means and acts on one of three answers: move the caret over text
// already there, make a modification, or insert as typed. Pasted text comes through here too.
// Unlike apply, it gives the undo step neither a name nor a stored selection.
void TambTextView::insertTyped(const QString& typed) {
    const TextRange current = selection();
    const Lines lines = linesAround(current);
    const auto result = typedText(lines.text, lines.local(current), typed);
    if (const auto* step = std::get_if<StepOver>(&result)) {
        setSelection({step->caret + lines.offset, 0});
    } else if (const auto* change = std::get_if<ModificationResult>(&result)) {
        QTextCursor cursor(document());
        cursor.setPosition(int(change->replacementRange.location + lines.offset));
        cursor.setPosition(int(change->replacementRange.end() + lines.offset), QTextCursor::KeepAnchor);
        cursor.insertText(change->replacementString);
        setSelection(lines.global(change->selectionRange));
    } else {
        insertPlain(typed);
    }
}

void TambTextView::keyPressEvent(QKeyEvent* event) {
    if (locked) { // read-only: Qt refuses the edits, the caret still moves
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        // Emptied first, so that a range found after the base call can only come from the step
        // undone or redone by it.
        pendingSelection.reset();
        QPlainTextEdit::keyPressEvent(event);
        if (pendingSelection)
            setSelection(*pendingSelection);
        // Leaves nothing for the queued call, which would otherwise set the selection a second
        // time.
        pendingSelection.reset();
        return;
    }
    const TextRange current = selection();
    const Lines lines = linesAround(current);
    switch (event->key()) {
    case Qt::Key_Tab:
        // With another modifier, such as Ctrl, the key is left to Qt.
        if (!isUnmodified(event))
            break;
        if (current.length > 0)
            apply(QStringLiteral("Indent lines"), indent);
        else
            insertPlain(indentationUnit);
        return;
    case Qt::Key_Backtab:
        // No modifier test here: this key normally comes from Shift+Tab and so carries Shift.
        apply(QStringLiteral("Unindent lines"), unindent);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Tries the rule first: when it has nothing to add, Qt inserts its ordinary line break.
        // Otherwise apply runs it again and records the edit.
        if (!isUnmodified(event) || !addLine(lines.text, lines.local(current)))
            break;
        apply(QStringLiteral("Add line"), addLine);
        return;
    case Qt::Key_Backspace:
        // Only widens the selection; the base call after the switch does the deleting, and removes
        // all that is selected.
        if (isUnmodified(event))
            if (const auto widened = deleteBackwardSelection(lines.text, lines.local(current)))
                setSelection(lines.global(*widened));
        break;
    case Qt::Key_Home:
        if (isUnmodified(event)) {
            setSelection(lines.global(smartHome(lines.text, lines.local(current))));
            return;
        }
        if (isUnmodified(event, Qt::KeypadModifier | Qt::ShiftModifier)) {
            const auto target = smartHomeExtending(lines.text, lines.local(current));
            // Any answer other than a range falls through to Qt's own Shift+Home. The right end
            // stays as the anchor, so the caret ends up on the left.
            if (const auto* range = std::get_if<TextRange>(&target)) {
                setSelection(lines.global(*range), true);
                return;
            }
        }
        break;
    default:
        // Takes single printable units. A character outside the basic plane arrives as two units
        // and goes to Qt, as do combinations with Ctrl or Alt.
        if (const QString typed = event->text();
            typed.size() == 1 && typed[0].isPrint() &&
            isUnmodified(event, Qt::KeypadModifier | Qt::ShiftModifier)) {
            insertTyped(typed);
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TambTextView::inputMethodEvent(QInputMethodEvent* event) {
    // Composed input does not come through keyPressEvent, so the lock is tested here as well.
    if (locked) {
        event->ignore();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

bool TambTextView::canInsertFromMimeData(const QMimeData* source) const {
    // Qt asks this before a paste or a drop, so a locked view turns both down, and so does content
    // without text.
    return !locked && source->hasText();
}

void TambTextView::insertFromMimeData(const QMimeData* source) {
    if (locked)
        return;
    const TextRange current = selection();
    const Lines lines = linesAround(current);
    // Indentation is adapted to the lines around the selection before the text takes the same way
    // as typed input; no result means nothing is inserted.
    const auto text = reindentPaste(lines.text, lines.local(current),
                                    source->hasText() ? std::optional(source->text()) : std::nullopt);
    if (text)
        insertTyped(*text);
}

std::optional<QVariant> TambTextView::linkAt(qsizetype position) const {
    std::optional<QVariant> found;
    // Looks at the one unit that follows the position.
    links.forEachIn({position, 1}, [&](const auto& run) { found = run.value; });
    return found;
}

void TambTextView::mouseMoveEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseMoveEvent(event);
    const bool onLink = linkAt(cursorForPosition(event->position().toPoint()).position()).has_value();
    // Set on each move, so the pointer goes back to the text shape as soon as it leaves a link.
    viewport()->setCursor(onLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void TambTextView::mouseReleaseEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseReleaseEvent(event);
    // Acting on release, and only without a selection, lets the user drag over a link to select it
    // without opening it.
    if (event->button() != Qt::LeftButton || textCursor().hasSelection())
        return;
    const auto link = linkAt(cursorForPosition(event->position().toPoint()).position());
    if (!link)
        return;
    Q_EMIT linkActivated(*link);
    const QUrl url = link->toUrl();
    // Listeners get link data of any type, but only a real QUrl with one of these schemes is
    // opened; toUrl would also convert a string, which the type test keeps out.
    if (link->typeId() == QMetaType::QUrl &&
        (url.scheme() == u"http" || url.scheme() == u"https" || url.scheme() == u"file"))
        QDesktopServices::openUrl(url);
}

} // namespace tamb
