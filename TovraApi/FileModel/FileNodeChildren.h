#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace tovra {

// The children of a FileNode by name, in name order. Copies share their storage until one of them
// changes, so nodes and whole subtrees copy cheaply; a change never reaches another copy (an iterator
// keeps the children it was made with).
template <class Node> class FileNodeChildren {
public:
    using Map = std::map<std::string, Node, std::less<>>;
    using const_iterator = typename Map::const_iterator;

    bool empty() const { return !m_map || m_map->empty(); }
    std::size_t size() const { return m_map ? m_map->size() : 0; }

    const_iterator begin() const { return map().begin(); }
    const_iterator end() const { return map().end(); }

    const Node* find(std::string_view name) const {
        if (!m_map)
            return nullptr;
        const auto found = m_map->find(name);
        return found == m_map->end() ? nullptr : &found->second;
    }
    // For a change in place; the storage is made this copy's own first.
    Node* findMutable(std::string_view name) {
        if (!find(name))
            return nullptr;
        return &mutableMap().find(name)->second;
    }

    void insertOrAssign(std::string name, Node node) {
        mutableMap().insert_or_assign(std::move(name), std::move(node));
    }
    // Whether there was such a child.
    bool erase(std::string_view name) {
        if (!find(name))
            return false;
        auto& map = mutableMap();
        map.erase(map.find(name));
        return true;
    }

private:
    const Map& map() const {
        static const Map none;
        return m_map ? *m_map : none;
    }
    Map& mutableMap() {
        if (!m_map)
            m_map = std::make_shared<Map>();
        else if (m_map.use_count() > 1)
            m_map = std::make_shared<Map>(*m_map);
        return *m_map;
    }

    std::shared_ptr<Map> m_map;
};

} // namespace tovra
