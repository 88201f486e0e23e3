#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tovra {

// A run of an array's elements that keeps the positions they have in the array, so its first position
// is not always 0. It does not own the elements: the array must outlive it.
template <class T> class ArraySlice {
public:
    explicit ArraySlice(const std::vector<T>& array) : ArraySlice(array, 0, array.size()) {}
    // Positions [start, end) of the array, clamped to it.
    ArraySlice(const std::vector<T>& array, std::size_t start, std::size_t end)
        : m_array(array), m_end(std::min(end, array.size())), m_start(std::min(start, m_end)) {}

    std::size_t startIndex() const { return m_start; }
    std::size_t endIndex() const { return m_end; }
    std::size_t size() const { return m_end - m_start; }
    bool empty() const { return m_start == m_end; }

    // By the position in the array.
    const T& operator[](std::size_t position) const { return m_array[position]; }
    auto begin() const { return m_array.begin() + static_cast<std::ptrdiff_t>(m_start); }
    auto end() const { return m_array.begin() + static_cast<std::ptrdiff_t>(m_end); }

    // From position index to the end; a position outside the slice is clamped to it.
    ArraySlice from(std::int64_t index) const { return ArraySlice(m_array, clamp(index), m_end); }
    // From position index + 1 to the end.
    ArraySlice after(std::int64_t index) const { return from(index < INT64_MAX ? index + 1 : index); }

private:
    ArraySlice(std::span<const T> array, std::size_t start, std::size_t end)
        : m_array(array), m_end(end), m_start(start) {}

    std::size_t clamp(std::int64_t index) const {
        if (index < static_cast<std::int64_t>(m_start))
            return m_start;
        return std::min(static_cast<std::size_t>(index), m_end);
    }

    std::span<const T> m_array;
    std::size_t m_end;
    std::size_t m_start;
};

} // namespace tovra
