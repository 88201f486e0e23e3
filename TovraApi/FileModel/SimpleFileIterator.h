#pragma once

#include "TovraApi/FileModel/FileIterator.h"

#include <memory>
#include <vector>

namespace tovra {

// The files of an array, in order.
class SimpleFileIterator final : public FileIterator {
public:
    explicit SimpleFileIterator(std::vector<File> files) : m_files(std::move(files)) {}
    explicit SimpleFileIterator(File file) { m_files.push_back(std::move(file)); }

    // A new iterator over no files at every call.
    static std::shared_ptr<SimpleFileIterator> empty() {
        return std::make_shared<SimpleFileIterator>(std::vector<File>{});
    }

    std::optional<File> next() override {
        if (m_index >= m_files.size())
            return std::nullopt;
        return m_files[m_index++];
    }
    void dispose() override {}

private:
    std::vector<File> m_files;
    std::size_t m_index = 0;
};

} // namespace tovra
