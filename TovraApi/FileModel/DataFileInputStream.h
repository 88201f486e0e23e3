#pragma once

#include "TovraApi/FileModel/FileInputStream.h"

#include <vector>

namespace tovra {

// An input stream over bytes a file system already holds in memory. Never fails.
class DataFileInputStream final : public FileInputStream {
public:
    explicit DataFileInputStream(std::vector<std::uint8_t> data) : m_data(std::move(data)) {}

    std::int64_t read(std::span<std::uint8_t> target) override;
    void close() noexcept override {}

private:
    std::vector<std::uint8_t> m_data;
    std::int64_t m_index = 0;
};

} // namespace tovra
