#pragma once

#include "TovraApi/UI/SearchBarItem.h"
#include "TovraApi/UI/SearchBarQuery.h"

#include <memory>
#include <string>

class QWidget;

namespace tovra {

// How the search bar draws its rows.
class SearchBarPresentation {
public:
    virtual ~SearchBarPresentation() = default;
    // A new row widget for the item; the caller takes it.
    virtual std::unique_ptr<QWidget> makeRowView(const SearchBarItem& item) = 0;
    // The identifier of the item's cell kind ("simpleView", "twoLineView").
    virtual std::string viewIdentifier(const SearchBarItem& item) = 0;
    // In pixels: one-line rows are 24, two-line rows 42.
    virtual double rowHeight(const SearchBarItem& item) = 0;
    // Fills a cell for the item; the query is there for highlighting. A cell whose look changes asks for its
    // own repaint (QWidget::update): a refill of the rows in sight repaints nothing else.
    virtual void configure(QWidget& view, const SearchBarItem& item, const SearchBarQuery& query) = 0;
};

} // namespace tovra
