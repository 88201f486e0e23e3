/*
 * Draws one-line search bar rows: a title with highlighted runs and an optional hint at the right.
 * The presentation's configure turns an item and a query into shown text and highlight ranges and
 * hands them to the row view, which keeps them until the next paint. Painting derives the geometry
 * first, since its widths decide how the two lines are laid out, and rebuilds only what was
 * dropped or no longer fits. Highlight ranges count UTF-16 units of the shown title, while
 * matching runs on folded UTF-8, so offsets are mapped back before they leave the matcher.
 */
#include "Tovra/Popups/SimpleSearchBarPresentation.h"

#include "Platform/Text/FoldedText.h"
#include "Platform/Text/Text.h"
#include "Platform/Text/VisibleName.h"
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
#include <optional>
#include <string>
#include <string_view>

namespace tovra {

namespace {

// Used at both ends of the row and again as the gap between title and hint.
constexpr double rowMargin = 3;
// The least room a hint gets; a longer text can widen it, see simpleRowGeometry.
constexpr double hintColumn = 80;
constexpr char16_t zeroWidthSpace = u'\u200B';

QFont searchBarFont(double pointSize, bool bold) {
    QFont font = QGuiApplication::font();
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

// UTF-8, a lone surrogate that stands for a byte as that byte (platform::text::fromUtf16).
std::string bytesOf(const QString& text) {
    return platform::text::fromUtf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())));
}

// Lays the layout's text out on one unbounded line; false when there is nothing to lay out.
bool searchBarLayOutLine(QTextLayout& layout) {
    // The cache keeps the shaped glyphs after endLayout, so later draws need not shape the text
    // again.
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
                                                          int kept, const QTextCharFormat& look) {
    QList<QTextLayout::FormatRange> formats;
    for (const HighlightRange& range : highlights) {
        // Cuts a range that runs past the kept text: {4, 6} with 7 units kept becomes {4, 3}, and
        // one starting at 7 or later is dropped.
        const int end = std::min(range.start + range.length, kept);
        if (range.start >= end)
            continue;
        formats.append({range.start, end - range.start, look});
    }
    return formats;
}

} // namespace

QTextCharFormat searchBarHighlightFormat(const SearchBarTextAttributes& highlight) {
    QTextCharFormat look;
    look.setFont(highlight.font);
    look.setForeground(highlight.color);
    return look;
}

SearchBarLine::SearchBarLine(const QString& text, const std::vector<HighlightRange>& highlights,
                             const SearchBarTextAttributes& plain, const QTextCharFormat* highlightFormat,
                             double width, bool alignRight, Qt::TextElideMode elide)
    : m_layout(text, plain.font), m_color(plain.color), m_width(width) {
    // simpleRowGeometry can give a width of zero or less in a narrow row; m_shown then stays false
    // and draw does nothing.
    if (width <= 0)
        return;
    // Most lines fit: the layout that measures them draws them, shaped once.
    const bool highlighted = highlightFormat && !highlights.empty();
    // Formats go in before measuring, because a bold run is wider than the same letters in the
    // plain font.
    if (highlighted)
        m_layout.setFormats(searchBarHighlightFormats(highlights, int(text.size()), *highlightFormat));
    if (!searchBarLayOutLine(m_layout) || m_layout.lineAt(0).horizontalAdvance() > width) {
        // Elision measures in the plain font only, so a text that the highlight font alone made
        // too wide comes back unchanged.
        const QString shown = QFontMetricsF(plain.font).elidedText(text, elide, width);
        m_layout.setText(shown);
        if (highlighted) {
            // With the ellipsis at the end, the last unit is not part of the title and must not be
            // highlighted: "Prefe…" has 6 units, of which 5 are kept. An unchanged text keeps all
            // its units.
            const int kept = shown == text ? int(text.size()) : std::max(0, int(shown.size()) - 1);
            m_layout.setFormats(searchBarHighlightFormats(highlights, kept, *highlightFormat));
        }
        if (!searchBarLayOutLine(m_layout))
            return;
    }
    m_shown = true;
    // The line was laid out a million units wide, so the layout itself cannot align it to the
    // right; a text 30 wide in a width of 80 is shifted by 50.
    if (alignRight)
        m_offset = width - m_layout.lineAt(0).naturalTextWidth();
}

void SearchBarLine::draw(QPainter& painter, double x, double baseline) const {
    if (!m_shown)
        return;
    painter.setPen(m_color);
    // QTextLayout draws from the top left corner, hence the step up from the baseline by the
    // ascent. The pen colours the plain text, and highlighted runs bring their own foreground.
    m_layout.draw(&painter, QPointF(x + m_offset, baseline - m_layout.lineAt(0).ascent()));
}

void drawSearchBarLine(QPainter& painter, const QString& text, const std::vector<HighlightRange>& highlights,
                       const SearchBarTextAttributes& plain, const SearchBarTextAttributes* highlight,
                       double x, double baseline, double width, bool alignRight, Qt::TextElideMode elide) {
    if (width <= 0)
        return;
    const bool highlighted = highlight && !highlights.empty();
    const QTextCharFormat look = highlighted ? searchBarHighlightFormat(*highlight) : QTextCharFormat();
    // The format is read only during construction, so a local one is enough.
    SearchBarLine(text, highlights, plain, highlighted ? &look : nullptr, width, alignRight, elide)
        .draw(painter, x, baseline);
}

std::shared_ptr<Configuration> searchBarConfiguration() {
    // The context is checked first, so config() is not called before the framework is set up.
    return Internal::isGlobalContextSet() ? config() : nullptr;
}

SimpleSearchBarTextAttributes makeSearchBarTextAttributes(bool useFixedTheme) {
    SimpleSearchBarTextAttributes attributes;
    attributes.title.font = searchBarFont(14, false);
    attributes.highlight.font = searchBarFont(14, true);
    attributes.hint.font = searchBarFont(12, false);
    const auto configuration = searchBarConfiguration();
    // Without a configuration there are no theme colours to read, so the fixed ones serve there
    // too; the fonts are the same in both cases.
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
    // Tested before the query, so a marked tail is highlighted even when the query is empty. The
    // range includes the zero-width space itself: with the mark at unit 2 of 5, it is {2, 3}.
    if (const qsizetype zws = text.lastIndexOf(zeroWidthSpace); zws >= 0)
        return {{int(zws), int(text.size() - zws)}};
    if (query.isEmpty())
        return {};
    // Compared as look-up compares names: folded, so a match may differ in length from the letters it
    // covers ("grosse" in "Größe"), and mapped back to whole characters of the title.
    namespace unicode = platform::text;
    const std::string title = bytesOf(text);
    const unicode::FoldedText folded(title);
    // Maps a byte range of the fold to title bytes, then to UTF-16 units. For "ss" in "Größe",
    // fold bytes 3 to 5 are title bytes 4 to 6, the "ß", which gives {3, 1}.
    const auto shown = [&](std::size_t offset, std::size_t length) -> std::optional<HighlightRange> {
        const auto range = folded.original(offset, length);
        if (range.length == 0)
            return std::nullopt;
        const auto start = unicode::utf16Offset(title, range.offset);
        return HighlightRange{int(start),
                              int(unicode::utf16Offset(title, range.offset + range.length) - start)};
    };
    const std::string wanted = unicode::looselyFolded(bytesOf(query));
    if (wanted.empty())
        return {};
    // Matches start and end on whole characters of the fold (an invalid byte of the query is no part of
    // a character of the title).
    const std::string& haystack = folded.folded();
    const auto characters = unicode::codePoints(haystack);
    // One entry more than the fold has bytes, so that a match ending at the very end can be looked
    // up too.
    std::vector<bool> boundary(haystack.size() + 1, false);
    for (const auto& character : characters)
        boundary[character.offset] = true;
    boundary[haystack.size()] = true;
    const auto find = [&](std::string_view what, std::size_t from) {
        // A hit that begins or ends inside a character is passed over, and the search resumes one
        // byte further on.
        for (auto at = haystack.find(what, from); at != std::string::npos; at = haystack.find(what, at + 1))
            if (boundary[at] && boundary[at + what.size()])
                return at;
        return std::string::npos;
    };
    if (const auto found = find(wanted, 0); found != std::string::npos) {
        if (auto range = shown(found, wanted.size()))
            return {*range};
        // A whole match that covers no title character ends the search here, without trying single
        // characters.
        return {};
    }
    // Each character of the query at the next one of the title, as far as the title goes.
    std::vector<HighlightRange> ranges;
    // Where the next search starts in the fold, always past the last hit, so the characters must
    // appear in query order. "sbar" in "Show Sidebar" marks units 0, 9, 10 and 11, each as its own
    // range.
    std::size_t t = 0;
    for (const auto& character : unicode::codePoints(wanted)) {
        const auto found = find(std::string_view(wanted).substr(character.offset, character.length), t);
        // The first character not found ends the walk; the ranges collected before it stay
        // highlighted.
        if (found == std::string::npos)
            break;
        t = found + character.length;
        const auto range = shown(found, character.length);
        // Two query characters in the fold of one title character ("ss" of "ß") mark it once.
        if (range && (ranges.empty() || ranges.back() != *range))
            ranges.push_back(*range);
    }
    return ranges;
}

SimpleRowGeometry simpleRowGeometry(double width, double height, bool hasHint, double titleCapHeight,
                                    double hintCapHeight, double hintTextWidth) {
    // In a row 300 wide, a hint text of 100.4 gets 101, which puts the hint at 196 and leaves the
    // title 190. The minimum of 80 holds even where half the row is less, so the title's width can
    // fall below zero.
    const double hintRoom = std::max<double>(hintColumn, std::min(std::ceil(hintTextWidth), width / 2));
    const double reserved = hasHint ? rowMargin + hintRoom : 0;
    SimpleRowGeometry geometry{};
    geometry.titleX = rowMargin;
    // Baselines count from the top: a cap height of 10 in a row of 24 gives 10 + 7 = 17.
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
    // A view or item of another type is left as it was.
    if (!row || !simple)
        return;
    // Names are among the titles: each is shown as the lists show it, the same length in UTF-16 units.
    const QString title = QString::fromStdString(platform::text::visibleName(item.itemText()));
    std::optional<QString> hint;
    if (auto text = simple->hint())
        hint = QString::fromStdString(platform::text::visibleName(*text));
    // The title is copied, not moved: arguments are evaluated in no fixed order, and a move could
    // empty it before highlightMatches reads it. Matching uses the shown title because the ranges
    // index the text that is drawn.
    row->setContent(title, highlightMatches(title, QString::fromStdString(query.text)), std::move(hint),
                    m_attributes);
}

// The format is built from m_attributes, which must therefore stay declared before
// m_highlightFormat.
SimpleSearchBarRowView::SimpleSearchBarRowView(QWidget* parent)
    : QWidget(parent), m_highlightFormat(searchBarHighlightFormat(m_attributes.highlight)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SimpleSearchBarRowView::setContent(QString title, std::vector<HighlightRange> highlights,
                                        std::optional<QString> hint,
                                        const SimpleSearchBarTextAttributes& attributes) {
    // Compared before anything is assigned. A changed look makes both title and hint count as
    // changed, since their laid out lines hold the old fonts and colours.
    const bool sameLook = attributes == m_attributes;
    const bool sameTitle = sameLook && title == m_title && highlights == m_highlights;
    const bool sameHint = sameLook && hint == m_hint;
    if (sameTitle && sameHint)
        return;
    if (!sameLook) {
        m_attributes = attributes;
        m_highlightFormat = searchBarHighlightFormat(m_attributes.highlight);
    }
    if (!sameTitle) {
        m_title = std::move(title);
        m_highlights = std::move(highlights);
        // paintEvent compares only widths, so a line with outdated content has to be dropped here.
        m_titleLine.reset();
    }
    if (!sameHint) {
        m_hint = std::move(hint);
        m_hintLine.reset();
    }
    // The title's font and the hint's width place the lines.
    m_geometry.reset();
    update();
}

void SimpleSearchBarRowView::paintEvent(QPaintEvent*) {
    // An empty title leaves the whole row blank, the hint included.
    if (m_title.isEmpty())
        return;
    // Only the geometry is dropped on a resize. If just the height changed, the lines keep their
    // widths and are drawn again at new baselines.
    if (m_laidOutSize != size()) {
        m_laidOutSize = size();
        m_geometry.reset();
    }
    if (!m_geometry) {
        // A highlighted first character sets the title's measure, as the row's font follows it.
        const bool firstHighlighted = !m_highlights.empty() && m_highlights.front().start == 0;
        const QFont& titleFont = firstHighlighted ? m_attributes.highlight.font : m_attributes.title.font;
        m_geometry =
            simpleRowGeometry(width(), height(), m_hint.has_value(), QFontMetricsF(titleFont).capHeight(),
                              QFontMetricsF(m_attributes.hint.font).capHeight(),
                              m_hint ? QFontMetricsF(m_attributes.hint.font).horizontalAdvance(*m_hint) : 0);
    }
    const SimpleRowGeometry& geometry = *m_geometry;
    // A title that did not change is still laid out again when a hint appears, goes or needs other
    // room, as that alters the title's width.
    if (!m_titleLine || m_titleLine->width() != geometry.titleWidth)
        m_titleLine.emplace(m_title, m_highlights, m_attributes.title, &m_highlightFormat,
                            geometry.titleWidth, false, Qt::ElideRight);
    if (m_hint && (!m_hintLine || m_hintLine->width() != geometry.hintWidth))
        m_hintLine.emplace(*m_hint, std::vector<HighlightRange>{}, m_attributes.hint, nullptr,
                           geometry.hintWidth, true, Qt::ElideRight);
    QPainter painter(this);
    m_titleLine->draw(painter, geometry.titleX, geometry.titleBaseline);
    if (m_hint)
        m_hintLine->draw(painter, geometry.hintX, geometry.hintBaseline);
}

} // namespace tovra
