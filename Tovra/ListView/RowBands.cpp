/*
 * Steps row by row from the band holding top until one starts at or past bottom.
 */
#include "Tovra/ListView/RowBands.h"

#include <cmath>

namespace tovra {

std::vector<RowBands::Band> RowBands::bands(double top, double bottom) const {
    std::vector<Band> result;
    // Written as negations so that NaN gives no bands either.
    if (!(m_rowHeight > 0) || !(bottom > top))
        return result;
    // Floor, not truncation: top -5 with height 20 gives row -1, whose band starts at -20.
    const auto first = static_cast<std::int64_t>(std::floor(top / m_rowHeight));
    for (std::int64_t row = first; double(row) * m_rowHeight < bottom; ++row)
        result.push_back({double(row) * m_rowHeight, m_rowHeight, isAlternate(row)});
    return result;
}

} // namespace tovra
