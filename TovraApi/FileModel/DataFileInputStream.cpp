/*
 * Copies the held bytes out in order, with m_index as the position kept between reads.
 */
#include "TovraApi/FileModel/DataFileInputStream.h"

#include <algorithm>
#include <cstring>

namespace tovra {

std::int64_t DataFileInputStream::read(std::span<std::uint8_t> target) {
    const auto count = static_cast<std::int64_t>(m_data.size());
    if (m_index >= count)
        return 0;
    // With 10 bytes held and m_index at 8, a target of 4 gets 2.
    const std::int64_t end = std::min(count, m_index + static_cast<std::int64_t>(target.size()));
    const std::int64_t n = end - m_index;
    if (n < 1)
        return 0;
    std::memcpy(target.data(), m_data.data() + m_index, static_cast<std::size_t>(n));
    m_index = end;
    return n;
}

} // namespace tovra
