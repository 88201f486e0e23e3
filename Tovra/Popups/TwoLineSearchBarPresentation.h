#pragma once

#include "Tovra/Popups/SimpleSearchBarPresentation.h"
#include "TovraApi/UI/SearchBarPresentation.h"

#include <QSize>
#include <QString>
#include <QTextCharFormat>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

namespace tovra {

// The title, highlight and subtitle looks of a two-line row.
struct TwoLineSearchBarTextAttributes {
    SearchBarTextAttributes title, highlight, subtitle;
    bool operator==(const TwoLineSearchBarTextAttributes&) const = default;
};

// From the current theme's search-bar colours: 14-point titles over a 12-point subtitle.
TwoLineSearchBarTextAttributes makeTwoLineSearchBarTextAttributes();

// Where a two-line row draws, within margins of 3 at the sides and 4 at the top and bottom: two lines of
// height l = (height − 8) / 2, the baselines placed by the ratio k of the cap heights.
struct TwoLineRowGeometry {
    double x, width, lineHeight;
    double titleBaseline, subtitleBaseline;
};
TwoLineRowGeometry twoLineRowGeometry(double width, double height, double titleCapHeight,
                                      double subtitleCapHeight);

// The two-line row look: a title over a subtitle (a file name over its path); 42 pixels high.
class TwoLineSearchBarPresentation final : public SearchBarPresentation {
public:
    explicit TwoLineSearchBarPresentation(TwoLineSearchBarTextAttributes attributes)
        : m_attributes(std::move(attributes)) {}

    std::unique_ptr<QWidget> makeRowView(const SearchBarItem& item) override;
    std::string viewIdentifier(const SearchBarItem&) override { return "twoLineView"; }
    double rowHeight(const SearchBarItem&) override { return 42; }
    // Only for the two-line row view and a TwoLineSearchBarItem.
    void configure(QWidget& view, const SearchBarItem& item, const SearchBarQuery& query) override;

private:
    TwoLineSearchBarTextAttributes m_attributes;
};

// The two-line row view; it takes no events and draws nothing without both lines.
class TwoLineSearchBarRowView final : public QWidget {
public:
    explicit TwoLineSearchBarRowView(QWidget* parent = nullptr);

    // Repaints only when something changed.
    void setContent(QString title, std::vector<HighlightRange> highlights, QString subtitle,
                    const TwoLineSearchBarTextAttributes& attributes);
    const QString& title() const { return m_title; }
    const std::vector<HighlightRange>& highlights() const { return m_highlights; }
    const QString& subtitle() const { return m_subtitle; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    std::vector<HighlightRange> m_highlights;
    QString m_subtitle;
    TwoLineSearchBarTextAttributes m_attributes;
    QTextCharFormat m_highlightFormat;
    // Where the lines go for m_laidOutSize, and the lines as laid out there: kept from paint to paint.
    QSize m_laidOutSize;
    std::optional<TwoLineRowGeometry> m_geometry;
    // From the top to the bottom of where each line's glyphs can reach.
    std::pair<double, double> m_titleBand, m_subtitleBand;
    std::optional<SearchBarLine> m_titleLine, m_subtitleLine;
};

} // namespace tovra
