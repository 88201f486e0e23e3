#pragma once

namespace tovra {

// A three-way comparison: left before right, the same, or right before left.
enum class ComparisonResult { orderedAscending = -1, orderedSame = 0, orderedDescending = 1 };

// The result for left and right the other way round.
constexpr ComparisonResult reversed(ComparisonResult result) {
    return static_cast<ComparisonResult>(-static_cast<int>(result));
}

} // namespace tovra
