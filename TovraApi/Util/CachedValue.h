#pragma once

#include "TovraApi/Util/Counter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tovra {

// A value computed from some state, computed again only after one of the counters it depends on has
// changed. Used on one thread (the main thread in the application).
template <class T> class CachedValue {
public:
    CachedValue(std::vector<std::shared_ptr<const Counter>> dependencies, std::function<T()> block)
        : m_dependencies(std::move(dependencies)), m_block(std::move(block)) {}

    // The cached value, computed first when there is none or a dependency has changed since.
    const T& value() {
        const auto hash = dependencyHash();
        if (!m_cached || m_cached->hash != hash)
            m_cached.emplace(Cached{m_block(), hash});
        return m_cached->value;
    }

    // v is what value() gives until a dependency changes.
    void setValue(T v) { m_cached.emplace(Cached{std::move(v), dependencyHash()}); }

    // Changes the value in place: it is read as value() reads it, changed, and written as setValue().
    template <class Change> void modifyValue(Change&& change) {
        value();
        std::forward<Change>(change)(m_cached->value);
        m_cached->hash = dependencyHash();
    }

private:
    struct Cached {
        T value;
        std::int64_t hash;
    };

    // One dependency: its counter itself. Otherwise a hash of the counters in order (FNV-1a over the
    // values, then a final mix), a constant for none.
    std::int64_t dependencyHash() const {
        if (m_dependencies.size() == 1)
            return m_dependencies.front()->counter();
        std::uint64_t hash = 0xcbf29ce484222325ULL;
        for (const auto& dependency : m_dependencies) {
            auto value = static_cast<std::uint64_t>(dependency->counter());
            for (int byte = 0; byte < 8; ++byte, value >>= 8) {
                hash ^= value & 0xFF;
                hash *= 0x100000001b3ULL;
            }
        }
        hash ^= hash >> 33;
        hash *= 0xff51afd7ed558ccdULL;
        hash ^= hash >> 33;
        return static_cast<std::int64_t>(hash);
    }

    std::vector<std::shared_ptr<const Counter>> m_dependencies;
    std::function<T()> m_block;
    std::optional<Cached> m_cached;
};

} // namespace tovra
