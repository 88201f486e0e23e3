#include "Tovra/Popups/TwoLineSearchBarPresentation.h"

#include "TovraApi/UI/TwoLineSearchBarItem.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tovra {

namespace {

constexpr double twoLineSideMargin = 3;
constexpr double twoLineTopMargin = 4;

} // namespace

TwoLineSearchBarTextAttributes makeTwoLineSearchBarTextAttributes() {
    // The subtitle looks as the one-line hint does under the theme.
    auto simple = makeSearchBarTextAttributes(false);
    return {std::move(simple.title), std::move(simple.highlight), std::move(simple.hint)};
}

TwoLineRowGeometry twoLineRowGeometry(double width, double height, double titleCapHeight,
                                      double subtitleCapHeight) {
    TwoLineRowGeometry geometry{};
    geometry.x = twoLineSideMargin;
    geometry.width = width - 2 * twoLineSideMargin;
    const double line = (height - 2 * twoLineTopMargin) / 2;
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
    const QString title = QString::fromStdString(item.itemText());
    row->setContent(title, highlightMatches(title, QString::fromStdString(query.text)),
                    QString::fromStdString(twoLine->subtitle()), m_attributes);
}

TwoLineSearchBarRowView::TwoLineSearchBarRowView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TwoLineSearchBarRowView::setContent(QString title, std::vector<HighlightRange> highlights,
                                         QString subtitle, const TwoLineSearchBarTextAttributes& attributes) {
    m_title = std::move(title);
    m_highlights = std::move(highlights);
    m_subtitle = std::move(subtitle);
    m_attributes = attributes;
    update();
}

void TwoLineSearchBarRowView::paintEvent(QPaintEvent*) {
    if (m_title.isEmpty() || m_subtitle.isEmpty())
        return;
    QPainter painter(this);
    // A highlighted first character sets the title's measure, as the row's font follows it.
    const bool firstHighlighted = !m_highlights.empty() && m_highlights.front().start == 0;
    const QFont& titleFont = firstHighlighted ? m_attributes.highlight.font : m_attributes.title.font;
    const auto geometry = twoLineRowGeometry(width(), height(), QFontMetricsF(titleFont).capHeight(),
                                             QFontMetricsF(m_attributes.subtitle.font).capHeight());
    drawSearchBarLine(painter, m_title, m_highlights, m_attributes.title, &m_attributes.highlight, geometry.x,
                      geometry.titleBaseline, geometry.width, false);
    drawSearchBarLine(painter, m_subtitle, {}, m_attributes.subtitle, nullptr, geometry.x,
                      geometry.subtitleBaseline, geometry.width, false, Qt::ElideMiddle);
}

} // namespace tovra
