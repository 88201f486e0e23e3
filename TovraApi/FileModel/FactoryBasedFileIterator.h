#pragma once

#include "TovraApi/FileModel/FileIterator.h"

#include <functional>
#include <vector>

namespace tovra {

// Files made from items as they are pulled: the factory runs once per item, in item order, only when
// the matching next() is made.
template <class Item> class FactoryBasedFileIterator final : public FileIterator {
public:
    FactoryBasedFileIterator(std::vector<Item> items, std::function<File(const Item&)> factory)
        : m_items(std::move(items)), m_factory(std::move(factory)) {}

    std::optional<File> next() override {
        if (m_index >= m_items.size())
            return std::nullopt;
        return m_factory(m_items[m_index++]);
    }
    void dispose() override {}

private:
    std::vector<Item> m_items;
    std::function<File(const Item&)> m_factory;
    std::size_t m_index = 0;
};

} // namespace tovra
