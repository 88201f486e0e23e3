/*
 * Draws and serves the message marks beside the text, reading everything from the text view on
 * demand. Both the drawing and the mouse queries walk the visible blocks and pass each block's
 * range to collectStamps, which turns message runs into distinct stamps. They differ in the `seen`
 * list: the drawing shares one over all lines, while a query starts a new one for its line. Tool
 * tips and the pop-up are both built from stampsAt, so they show the same messages.
 */
#include "TambEditor/Views/TambLineRulerView.h"

#include "TambEditor/Views/TambTextView.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QToolTip>
#include <algorithm>

namespace tamb {

TambLineRulerView::TambLineRulerView(TambTextView* textView) : QWidget(textView), textView(textView) {
    // The text view has to make room on its left, since the ruler is a child laid over that space.
    textView->setRulerWidth(rulerWidth);
    // The view reports scrolling and repainting through updateRequest, so following it keeps the
    // marks level with their lines.
    const auto follow = [this, textView] {
        const QRect contents = textView->contentsRect();
        setGeometry(contents.left(), contents.top(), rulerWidth, contents.height());
        update();
    };
    connect(textView, &QPlainTextEdit::updateRequest, this, follow);
    connect(textView, &QPlainTextEdit::blockCountChanged, this, follow);
    follow();
}

std::vector<Stamp> TambLineRulerView::collectStamps(const TambTextView& view, TextRange range,
                                                    std::vector<Stamp>& seen) {
    std::vector<Stamp> stamps;
    view.messageRuns().forEachIn(range, [&](const auto& run) {
        // Runs hold an index into the diagnostics. Only message diagnostics are entered in these
        // runs, which std::get relies on, as it throws for another kind.
        const Diagnostic& diagnostic = view.diagnostics()[size_t(run.value.diagnostic)];
        const Stamp stamp{diagnostic.range, std::get<Diagnostic::Message>(diagnostic.contents)};
        // Compared by value: a diagnostic split over several runs appears once, and so do two
        // diagnostics with the same range and message.
        if (std::find(seen.begin(), seen.end(), stamp) != seen.end())
            return;
        seen.push_back(stamp);
        stamps.push_back(stamp);
    });
    return stamps;
}

template <typename Visit> void TambLineRulerView::forEachVisibleMark(Visit&& visit) const {
    std::vector<Stamp> seen; // one set for the drawing: a diagnostic is marked on its first visible line
    const int height = textView->viewport()->height();
    for (QTextBlock block = textView->firstVisibleTextBlock(); block.isValid(); block = block.next()) {
        const QRectF geometry = textView->textBlockGeometry(block);
        if (geometry.top() > height)
            break;
        // The block's length counts its line separator, which is left out here.
        const auto stamps = collectStamps(*textView, {block.position(), block.length() - 1}, seen);
        if (stamps.empty())
            continue;
        const auto top = std::max_element(stamps.begin(), stamps.end(), [](const Stamp& a, const Stamp& b) {
            return a.message.severity < b.message.severity; // the first among equals stays
        });
        visit(block, geometry, *top);
    }
}

std::vector<std::pair<qsizetype, QString>> TambLineRulerView::visibleMarks() const {
    std::vector<std::pair<qsizetype, QString>> marks;
    // Uses the same walk as paintEvent, so this list and the drawing agree.
    forEachVisibleMark([&](const QTextBlock& block, const QRectF&, const Stamp& stamp) {
        marks.emplace_back(block.position(), severityLetter(stamp.message.severity));
    });
    return marks;
}

void TambLineRulerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), textView->palette().base());
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = this->font();
    font.setPixelSize(9);
    font.setBold(true);
    painter.setFont(font);
    // Centres a square of 10 in the ruler: (32 - 10) * 0.5 = 11 on either side.
    const qreal x = (rulerWidth - 10) * 0.5;
    forEachVisibleMark([&](const QTextBlock& block, const QRectF& geometry, const Stamp& stamp) {
        // A block may be laid out in several lines; the share of one line puts the square beside
        // the first. At 16 px a line it starts 3 px below the top.
        const qreal lineHeight = geometry.height() / std::max(1, block.lineCount());
        const QRectF square(x, geometry.top() + (lineHeight - 10) * 0.5, 10, 10);
        painter.setPen(Qt::NoPen);
        painter.setBrush(severityMarkColor(stamp.message.severity));
        painter.drawRoundedRect(square, 2, 2);
        painter.setPen(Qt::white);
        painter.drawText(square, Qt::AlignCenter, severityLetter(stamp.message.severity));
    });
}

std::vector<Stamp> TambLineRulerView::stampsAt(int y) const {
    for (QTextBlock block = textView->firstVisibleTextBlock(); block.isValid(); block = block.next()) {
        const QRectF geometry = textView->textBlockGeometry(block);
        // Blocks come from top to bottom, so a y above this one lies beside no line.
        if (y < geometry.top())
            return {};
        if (y < geometry.bottom()) {
            if (block.length() <= 1) // an empty line
                return {};
            // Starts empty for each query, so a line lists a message even when its mark is drawn
            // on an earlier line.
            std::vector<Stamp> seen;
            return collectStamps(*textView, {block.position(), block.length() - 1}, seen);
        }
    }
    return {};
}

QString TambLineRulerView::toolTipAt(int y) const {
    QStringList parts;
    for (const Stamp& stamp : stampsAt(y)) {
        // The title is plain text and is escaped; the description is already HTML and goes in as
        // it is.
        QString part = "<b>" + stamp.message.title.toHtmlEscaped() + "</b>";
        if (!stamp.message.description.isEmpty())
            part += "<br>" + stamp.message.description;
        parts << part;
    }
    return parts.join("<br>");
}

bool TambLineRulerView::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = toolTipAt(help->pos().y());
    if (text.isEmpty()) {
        // Takes down a tip left over from another line when the mouse rests beside one without
        // messages.
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), text, this);
    }
    return true;
}

void TambLineRulerView::mousePressEvent(QMouseEvent* event) {
    const int y = event->position().toPoint().y();
    const auto stamps = stampsAt(y);
    if (stamps.empty())
        return;
    const QTextBlock block = textView->cursorForPosition({0, y}).block();
    // The pop-up is anchored to the top of the line rather than to the press, so it opens at the
    // same height wherever on the line the press fell.
    const QPointF lineTop(0, textView->textBlockGeometry(block).top());
    // The window deletes itself on closing; the QPointer then turns null, so a stale pointer is
    // not used here.
    if (window)
        window->close();
    window = new DiagnosticWindow(stamps, mapToGlobal(lineTop.toPoint()), textView->window());
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace tamb
