/*
 * Draws search-bar rows of a title over a subtitle and keeps the text layout from paint to paint.
 * The presentation turns an item into the strings to show and their highlight ranges and hands
 * them to the row view. There setContent drops only the cached parts that a change touches, and
 * paintEvent rebuilds what is absent, laying out a line only when the exposed area reaches it. The
 * geometry depends on the widget's size and the fonts' cap heights, the line layouts on text, look
 * and width.
 */
#include "Tovra/Popups/TwoLineSearchBarPresentation.h"

#include "Platform/Text/VisibleName.h"
#include "TovraApi/UI/TwoLineSearchBarItem.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <utility>

namespace tovra {

namespace {

constexpr double twoLineSideMargin = 3;
constexpr double twoLineTopMargin = 4;

// A highlighted first character sets the title's measure, as the row's font follows it.
bool startsHighlighted(const std::vector<HighlightRange>& highlights) {
    return !highlights.empty() && highlights.front().start == 0;
}

// Where a line's glyphs can reach above and below its baseline in its fonts: their ascent and descent, and
// half their height more for accents and marks stacked past them.
std::pair<double, double> glyphBand(double baseline, const QFont& font, const QFont* other = nullptr) {
    const QFontMetricsF metrics(font);
    double ascent = metrics.ascent(), descent = metrics.descent();
    if (other) {
        const QFontMetricsF otherMetrics(*other);
        ascent = std::max(ascent, otherMetrics.ascent());
        descent = std::max(descent, otherMetrics.descent());
    }
    // With ascent 12 and descent 4 the slack is 8, so a baseline of 20 gives the band 0 to 32.
    const double slack = (ascent + descent) / 2;
    return {baseline - ascent - slack, baseline + descent + slack};
}

// Whether the band reaches into the rectangle to paint.
bool bandShows(const std::pair<double, double>& band, const QRect& exposed) {
    // QRect::bottom() is the last pixel row inside: a rectangle from 0 with height 21 has bottom
    // 20, but its edge is at 21. A band that merely touches an edge does not count.
    return band.first < exposed.bottom() + 1 && band.second > exposed.top();
}

} // namespace

TwoLineSearchBarTextAttributes makeTwoLineSearchBarTextAttributes() {
    // The subtitle looks as the one-line hint does under the theme.
    auto simple = makeSearchBarTextAttributes(false);
    return {std::move(simple.title), std::move(simple.highlight), std::move(simple.hint)};
}

// Each text is centred by its cap height in its own share of the row. For height 42 and cap
// heights 10 and 8, the line is 17 and the ratio 1.25. The title's share is 17 / 1.25 = 13.6 and
// its baseline 4 + 10 + 1.8 = 15.8; the subtitle starts at 17.6 with a share of 21.25, so its
// baseline is 17.6 + 8 + 6.625 = 32.225.
TwoLineRowGeometry twoLineRowGeometry(double width, double height, double titleCapHeight,
                                      double subtitleCapHeight) {
    TwoLineRowGeometry geometry{};
    geometry.x = twoLineSideMargin;
    geometry.width = width - 2 * twoLineSideMargin;
    const double line = (height - 2 * twoLineTopMargin) / 2;
    // A subtitle cap height of zero gives equal shares instead of a division by zero.
    const double ratio = subtitleCapHeight > 0 ? titleCapHeight / subtitleCapHeight : 1;
    geometry.lineHeight = line;
    geometry.titleBaseline = twoLineTopMargin + titleCapHeight + (line / ratio - titleCapHeight) / 2;
    geometry.subtitleBaseline =
        twoLineTopMargin + line / ratio + subtitleCapHeight + (line * ratio - subtitleCapHeight) / 2;
    return geometry;
}

std::unique_ptr<QWidget> TwoLineSearchBarPresentation::makeRowView(const SearchBarItem&) {
    return std::make_unique<TwoLineSearchBarRowView>();
}

void TwoLineSearchBarPresentation::configure(QWidget& view, const SearchBarItem& item,
                                             const SearchBarQuery& query) {
    auto* row = dynamic_cast<TwoLineSearchBarRowView*>(&view);
    const auto* twoLine = dynamic_cast<const TwoLineSearchBarItem*>(&item);
    if (!row || !twoLine)
        return;
    // A name and its path, shown as the lists show them: a line feed in either is never dropped.
    const QString title = QString::fromStdString(platform::text::visibleName(item.itemText()));
    // The ranges are found in the title as shown, since they index the string that is drawn.
    row->setContent(title, highlightMatches(title, QString::fromStdString(query.text)),
                    QString::fromStdString(platform::text::visibleName(twoLine->subtitle())), m_attributes);
}

// The format is built here too, since setContent rebuilds it only when the look differs from the
// default one the view starts with. m_attributes is declared before it and so is ready.
TwoLineSearchBarRowView::TwoLineSearchBarRowView(QWidget* parent)
    : QWidget(parent), m_highlightFormat(searchBarHighlightFormat(m_attributes.highlight)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TwoLineSearchBarRowView::setContent(QString title, std::vector<HighlightRange> highlights,
                                         QString subtitle, const TwoLineSearchBarTextAttributes& attributes) {
    const bool sameLook = attributes == m_attributes;
    // A changed look makes both texts count as changed, so both lines are laid out anew.
    const bool sameTitle = sameLook && title == m_title && highlights == m_highlights;
    const bool sameSubtitle = sameLook && subtitle == m_subtitle;
    if (sameTitle && sameSubtitle)
        return;
    if (!sameLook) {
        m_attributes = attributes;
        m_highlightFormat = searchBarHighlightFormat(m_attributes.highlight);
        m_geometry.reset();
    }
    if (!sameTitle) {
        // Compared before the new ranges replace the old ones. Within one look, only a change of
        // the first character's highlight moves the baselines, as it picks the title font that is
        // measured.
        if (startsHighlighted(highlights) != startsHighlighted(m_highlights))
            m_geometry.reset();
        m_title = std::move(title);
        m_highlights = std::move(highlights);
        m_titleLine.reset();
    }
    if (!sameSubtitle) {
        m_subtitle = std::move(subtitle);
        m_subtitleLine.reset();
    }
    update();
}

void TwoLineSearchBarRowView::paintEvent(QPaintEvent* event) {
    if (m_title.isEmpty() || m_subtitle.isEmpty())
        return;
    if (m_laidOutSize != size()) {
        m_laidOutSize = size();
        m_geometry.reset();
    }
    if (!m_geometry) {
        const QFont& titleFont =
            startsHighlighted(m_highlights) ? m_attributes.highlight.font : m_attributes.title.font;
        m_geometry = twoLineRowGeometry(width(), height(), QFontMetricsF(titleFont).capHeight(),
                                        QFontMetricsF(m_attributes.subtitle.font).capHeight());
        m_titleBand =
            glyphBand(m_geometry->titleBaseline, m_attributes.title.font, &m_attributes.highlight.font);
        m_subtitleBand = glyphBand(m_geometry->subtitleBaseline, m_attributes.subtitle.font);
    }
    const TwoLineRowGeometry& geometry = *m_geometry;
    // A row half out of sight shapes only the line that shows.
    const bool titleShows = bandShows(m_titleBand, event->rect());
    const bool subtitleShows = bandShows(m_subtitleBand, event->rect());
    // The width alone decides here: a new height moves the baselines, which are passed at drawing,
    // but leaves the line's layout valid.
    if (titleShows && (!m_titleLine || m_titleLine->width() != geometry.width))
        m_titleLine.emplace(m_title, m_highlights, m_attributes.title, &m_highlightFormat, geometry.width,
                            false, Qt::ElideRight);
    if (subtitleShows && (!m_subtitleLine || m_subtitleLine->width() != geometry.width))
        m_subtitleLine.emplace(m_subtitle, std::vector<HighlightRange>{}, m_attributes.subtitle, nullptr,
                               geometry.width, false, Qt::ElideMiddle);
    QPainter painter(this);
    if (titleShows)
        m_titleLine->draw(painter, geometry.x, geometry.titleBaseline);
    if (subtitleShows)
        m_subtitleLine->draw(painter, geometry.x, geometry.subtitleBaseline);
}

} // namespace tovra
