/*
 * Picks a row's presentation by its item's type; whatever is no filter gets the two-line one.
 */
#include "Tovra/LookUp/LookUpSearchBarPresentation.h"

#include "Tovra/LookUp/StringLookUpFilter.h"

namespace tovra {

SearchBarPresentation& LookUpSearchBarPresentation::of(const SearchBarItem& item) {
    if (dynamic_cast<const StringLookUpFilter*>(&item))
        return m_filterPresentation;
    return m_pathPresentation;
}

} // namespace tovra
