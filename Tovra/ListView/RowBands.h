#pragma once

#include <cstdint>
#include <vector>

namespace tovra {

// The alternating backgrounds behind a list's rows, continued above the first row and below the last:
// the band of row k (top k × rowHeight, k negative above the list) is an alternate band when k is even.
class RowBands {
public:
    struct Band {
        double top = 0;
        double height = 0;
        bool alternate = false;
    };

    explicit RowBands(double rowHeight) : m_rowHeight(rowHeight) {}

    // The bands that meet [top, bottom), top to bottom; none for a row height that is not positive.
    std::vector<Band> bands(double top, double bottom) const;
    static bool isAlternate(std::int64_t row) { return row % 2 == 0; }

private:
    double m_rowHeight;
};

} // namespace tovra
