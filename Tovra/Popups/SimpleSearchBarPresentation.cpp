#include "Tovra/Popups/SimpleSearchBarPresentation.h"

#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Theme/Theme.h"
#include "TovraApi/UI/SimpleSearchBarItem.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace tovra {

namespace {

constexpr double rowMargin = 3;
constexpr double hintColumn = 80;
constexpr char16_t zeroWidthSpace = u'\u200B';

QFont searchBarFont(double pointSize, bool bold) {
    QFont font = QGuiApplication::font();
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

// The code point at i and its length in UTF-16 units.
std::pair<char32_t, int> codePointAt(const QString& text, int i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text.at(i + 1)), 2};
    return {c.unicode(), 1};
}

// Lays the layout's text out on one unbounded line; false when there is nothing to lay out.
bool searchBarLayOutLine(QTextLayout& layout) {
    layout.setCacheEnabled(true);
    layout.clearLayout();
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(1e6);
    layout.endLayout();
    return line.isValid();
}

// The highlight look over the highlighted ranges, cut at `kept` (the shown text less an ellipsis).
QList<QTextLayout::FormatRange> searchBarHighlightFormats(const std::vector<HighlightRange>& highlights,
                                                          int kept,
                                                          const SearchBarTextAttributes& highlight) {
    QList<QTextLayout::FormatRange> formats;
    QTextCharFormat look;
    look.setFont(highlight.font);
    look.setForeground(highlight.color);
    for (const HighlightRange& range : highlights) {
        const int end = std::min(range.start + range.length, kept);
        if (range.start >= end)
            continue;
        formats.append({range.start, end - range.start, look});
    }
    return formats;
}

} // namespace

void drawSearchBarLine(QPainter& painter, const QString& text, const std::vector<HighlightRange>& highlights,
                       const SearchBarTextAttributes& plain, const SearchBarTextAttributes* highlight,
                       double x, double baseline, double width, bool alignRight, Qt::TextElideMode elide) {
    if (width <= 0)
        return;
    // Most lines fit: the layout that measures them draws them, shaped once.
    const bool highlighted = highlight && !highlights.empty();
    QTextLayout layout(text, plain.font);
    if (highlighted)
        layout.setFormats(searchBarHighlightFormats(highlights, int(text.size()), *highlight));
    if (!searchBarLayOutLine(layout) || layout.lineAt(0).horizontalAdvance() > width) {
        const QString shown = QFontMetricsF(plain.font).elidedText(text, elide, width);
        layout.setText(shown);
        if (highlighted) {
            const int kept = shown == text ? int(text.size()) : std::max(0, int(shown.size()) - 1);
            layout.setFormats(searchBarHighlightFormats(highlights, kept, *highlight));
        }
        if (!searchBarLayOutLine(layout))
            return;
    }
    const QTextLine line = layout.lineAt(0);
    const double lineWidth = line.naturalTextWidth();
    const double left = alignRight ? x + width - lineWidth : x;
    painter.setPen(plain.color);
    layout.draw(&painter, QPointF(left, baseline - line.ascent()));
}

std::shared_ptr<Configuration> searchBarConfiguration() {
    return Internal::isGlobalContextSet() ? config() : nullptr;
}

SimpleSearchBarTextAttributes makeSearchBarTextAttributes(bool useFixedTheme) {
    SimpleSearchBarTextAttributes attributes;
    attributes.title.font = searchBarFont(14, false);
    attributes.highlight.font = searchBarFont(14, true);
    attributes.hint.font = searchBarFont(12, false);
    const auto configuration = searchBarConfiguration();
    if (useFixedTheme || !configuration) {
        attributes.title.color = Qt::white;
        attributes.highlight.color = Qt::white;
        attributes.hint.color = QColor(Qt::gray);
        return attributes;
    }
    const Theme::SearchBar& colors = configuration->theme().searchBar();
    attributes.title.color = colors.resultsText;
    attributes.highlight.color = colors.resultsHighlighting;
    attributes.hint.color = colors.resultsSubtitle;
    return attributes;
}

std::vector<HighlightRange> highlightMatches(const QString& text, const QString& query) {
    if (const qsizetype zws = text.lastIndexOf(zeroWidthSpace); zws >= 0)
        return {{int(zws), int(text.size() - zws)}};
    if (query.isEmpty())
        return {};
    if (const qsizetype found = text.indexOf(query, 0, Qt::CaseInsensitive); found >= 0)
        return {{int(found), int(query.size())}};
    std::vector<HighlightRange> ranges;
    int t = 0;
    for (int q = 0; q < query.size();) {
        const auto [wanted, wantedLength] = codePointAt(query, q);
        const char32_t lowerWanted = QChar::toLower(wanted);
        bool matched = false;
        while (t < text.size()) {
            const auto [candidate, length] = codePointAt(text, t);
            t += length;
            if (QChar::toLower(candidate) == lowerWanted) {
                ranges.push_back({t - length, length});
                matched = true;
                break;
            }
        }
        if (!matched)
            break;
        q += wantedLength;
    }
    return ranges;
}

SimpleRowGeometry simpleRowGeometry(double width, double height, bool hasHint, double titleCapHeight,
                                    double hintCapHeight, double hintTextWidth) {
    const double hintRoom = std::max<double>(hintColumn, std::min(std::ceil(hintTextWidth), width / 2));
    const double reserved = hasHint ? rowMargin + hintRoom : 0;
    SimpleRowGeometry geometry{};
    geometry.titleX = rowMargin;
    geometry.titleBaseline = titleCapHeight + (height - titleCapHeight) / 2;
    geometry.titleWidth = width - 2 * rowMargin - reserved;
    geometry.hintX = width - hintRoom - rowMargin;
    geometry.hintBaseline = hintCapHeight + (height - hintCapHeight) / 2;
    geometry.hintWidth = hasHint ? hintRoom : 0;
    return geometry;
}

std::unique_ptr<QWidget> SimpleSearchBarPresentation::makeRowView(const SearchBarItem&) {
    return std::make_unique<SimpleSearchBarRowView>();
}

void SimpleSearchBarPresentation::configure(QWidget& view, const SearchBarItem& item,
                                            const SearchBarQuery& query) {
    auto* row = dynamic_cast<SimpleSearchBarRowView*>(&view);
    const auto* simple = dynamic_cast<const SimpleSearchBarItem*>(&item);
    if (!row || !simple)
        return;
    const QString title = QString::fromStdString(item.itemText());
    std::optional<QString> hint;
    if (auto text = simple->hint())
        hint = QString::fromStdString(*text);
    row->setContent(title, highlightMatches(title, QString::fromStdString(query.text)), std::move(hint),
                    m_attributes);
}

SimpleSearchBarRowView::SimpleSearchBarRowView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SimpleSearchBarRowView::setContent(QString title, std::vector<HighlightRange> highlights,
                                        std::optional<QString> hint,
                                        const SimpleSearchBarTextAttributes& attributes) {
    m_title = std::move(title);
    m_highlights = std::move(highlights);
    m_hint = std::move(hint);
    m_attributes = attributes;
    update();
}

void SimpleSearchBarRowView::paintEvent(QPaintEvent*) {
    if (m_title.isEmpty())
        return;
    QPainter painter(this);
    // A highlighted first character sets the title's measure, as the row's font follows it.
    const bool firstHighlighted = !m_highlights.empty() && m_highlights.front().start == 0;
    const QFont& titleFont = firstHighlighted ? m_attributes.highlight.font : m_attributes.title.font;
    const auto geometry =
        simpleRowGeometry(width(), height(), m_hint.has_value(), QFontMetricsF(titleFont).capHeight(),
                          QFontMetricsF(m_attributes.hint.font).capHeight(),
                          m_hint ? QFontMetricsF(m_attributes.hint.font).horizontalAdvance(*m_hint) : 0);
    drawSearchBarLine(painter, m_title, m_highlights, m_attributes.title, &m_attributes.highlight,
                      geometry.titleX, geometry.titleBaseline, geometry.titleWidth, false);
    if (m_hint)
        drawSearchBarLine(painter, *m_hint, {}, m_attributes.hint, nullptr, geometry.hintX,
                          geometry.hintBaseline, geometry.hintWidth, true);
}

} // namespace tovra
