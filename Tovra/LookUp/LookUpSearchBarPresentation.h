/*
 * Draws the look-up's rows by handing each call to one of two presentations it owns. Both the
 * making and the configuring of a view depend on the item's type alone, so a view is filled by the
 * presentation that made it.
 */
#pragma once

#include "Tovra/Popups/SimpleSearchBarPresentation.h"
#include "Tovra/Popups/TwoLineSearchBarPresentation.h"

namespace tovra {

// The look-up's rows: filter suggestions on one line, files and paths on two.
class LookUpSearchBarPresentation final : public SearchBarPresentation {
public:
    LookUpSearchBarPresentation(TwoLineSearchBarPresentation pathPresentation,
                                SimpleSearchBarPresentation filterPresentation)
        : m_pathPresentation(std::move(pathPresentation)),
          m_filterPresentation(std::move(filterPresentation)) {}

    std::unique_ptr<QWidget> makeRowView(const SearchBarItem& item) override {
        return of(item).makeRowView(item);
    }
    std::string viewIdentifier(const SearchBarItem& item) override { return of(item).viewIdentifier(item); }
    double rowHeight(const SearchBarItem& item) override { return of(item).rowHeight(item); }
    void configure(QWidget& view, const SearchBarItem& item, const SearchBarQuery& query) override {
        of(item).configure(view, item, query);
    }

private:
    // Each override must choose through this one function, or a view could reach the wrong
    // presentation. The reference points to a member and lives as long as this object.
    SearchBarPresentation& of(const SearchBarItem& item);

    TwoLineSearchBarPresentation m_pathPresentation;
    SimpleSearchBarPresentation m_filterPresentation;
};

} // namespace tovra
