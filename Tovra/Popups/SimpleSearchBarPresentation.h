#pragma once

#include "TovraApi/UI/SearchBarPresentation.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QWidget>
#include <optional>
#include <vector>

class QPainter;

namespace tovra {

class Configuration;

// The configuration whose theme colours the search bar; null before the framework is set up.
std::shared_ptr<Configuration> searchBarConfiguration();

// How one kind of row text is drawn.
struct SearchBarTextAttributes {
    QFont font;
    QColor color;
    bool operator==(const SearchBarTextAttributes&) const = default;
};

// The title, highlight and hint looks of a one-line row.
struct SimpleSearchBarTextAttributes {
    SearchBarTextAttributes title, highlight, hint;
    bool operator==(const SimpleSearchBarTextAttributes&) const = default;
};

// From the current theme's search-bar colours; with the fixed theme white titles and a grey hint.
SimpleSearchBarTextAttributes makeSearchBarTextAttributes(bool useFixedTheme);

// A run of highlighted UTF-16 units of a title.
struct HighlightRange {
    int start = 0;
    int length = 0;
    bool operator==(const HighlightRange&) const = default;
};

// What of the title is highlighted for the query: everything from the last zero-width space; else the
// first occurrence of the query; else, for a non-empty query, each query character at the next title
// character that holds it, as far as the title goes. Both compare loosely folded, as look-up compares names
// (platform::text::looselyFolded: "grosse" is in "Größe"), and what is highlighted is whole characters of
// the title.
std::vector<HighlightRange> highlightMatches(const QString& text, const QString& query);

// One line of text at the baseline within width, elided as asked (or right-aligned), with highlighted runs.
void drawSearchBarLine(QPainter& painter, const QString& text, const std::vector<HighlightRange>& highlights,
                       const SearchBarTextAttributes& plain, const SearchBarTextAttributes* highlight,
                       double x, double baseline, double width, bool alignRight,
                       Qt::TextElideMode elide = Qt::ElideRight);

// The character format of highlighted runs in that look.
QTextCharFormat searchBarHighlightFormat(const SearchBarTextAttributes& highlight);

// A line as drawSearchBarLine draws it, shaped once: row views keep theirs from paint to paint until their
// content, look or size changes.
class SearchBarLine {
public:
    // highlightFormat: from searchBarHighlightFormat, or null to highlight nothing.
    SearchBarLine(const QString& text, const std::vector<HighlightRange>& highlights,
                  const SearchBarTextAttributes& plain, const QTextCharFormat* highlightFormat, double width,
                  bool alignRight, Qt::TextElideMode elide);
    SearchBarLine(const SearchBarLine&) = delete;
    SearchBarLine& operator=(const SearchBarLine&) = delete;

    // The width it was laid out in.
    double width() const { return m_width; }
    // With the line's box starting at x (its right edge at x + width when right-aligned).
    void draw(QPainter& painter, double x, double baseline) const;

private:
    QTextLayout m_layout;
    QColor m_color;
    double m_width;
    // From x to the text's left edge.
    double m_offset = 0;
    bool m_shown = false;
};

// Where a one-line row draws: the title from x = 3 across width − 6, less the hint's room and 3 more; the
// hint takes the 80 pixels before the right margin, or as much as its text needs (up to half the row) so
// that a shortcut shows whole. Baselines centre the cap height.
struct SimpleRowGeometry {
    double titleX, titleBaseline, titleWidth;
    double hintX, hintBaseline, hintWidth;
};
SimpleRowGeometry simpleRowGeometry(double width, double height, bool hasHint, double titleCapHeight,
                                    double hintCapHeight, double hintTextWidth = 0);

// The one-line row look: a title on the left, an optional hint on the right; 24 pixels high.
class SimpleSearchBarPresentation final : public SearchBarPresentation {
public:
    explicit SimpleSearchBarPresentation(SimpleSearchBarTextAttributes attributes)
        : m_attributes(std::move(attributes)) {}

    std::unique_ptr<QWidget> makeRowView(const SearchBarItem& item) override;
    std::string viewIdentifier(const SearchBarItem&) override { return "simpleView"; }
    double rowHeight(const SearchBarItem&) override { return 24; }
    // Only for the one-line row view and a SimpleSearchBarItem.
    void configure(QWidget& view, const SearchBarItem& item, const SearchBarQuery& query) override;

private:
    SimpleSearchBarTextAttributes m_attributes;
};

// The one-line row view; it takes no events.
class SimpleSearchBarRowView final : public QWidget {
public:
    explicit SimpleSearchBarRowView(QWidget* parent = nullptr);

    // Repaints only when something changed.
    void setContent(QString title, std::vector<HighlightRange> highlights, std::optional<QString> hint,
                    const SimpleSearchBarTextAttributes& attributes);
    const QString& title() const { return m_title; }
    const std::vector<HighlightRange>& highlights() const { return m_highlights; }
    const std::optional<QString>& hint() const { return m_hint; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    std::vector<HighlightRange> m_highlights;
    std::optional<QString> m_hint;
    SimpleSearchBarTextAttributes m_attributes;
    QTextCharFormat m_highlightFormat;
    // Where the lines go for m_laidOutSize, and the lines as laid out there: kept from paint to paint.
    QSize m_laidOutSize;
    std::optional<SimpleRowGeometry> m_geometry;
    std::optional<SearchBarLine> m_titleLine, m_hintLine;
};

} // namespace tovra
