/*
 * Keeps extensions in one mutex-guarded list and filters it by extension point at each lookup,
 * with no ranking or sorting.
 */
#pragma once

#include "Tovra/UI/ExtensionLookup.h"

#include <mutex>

namespace tovra {

// An extension lookup over one list, in the order of add().
class ExtensionList final : public ExtensionLookup {
public:
    ExtensionList() = default;
    explicit ExtensionList(std::vector<std::shared_ptr<Extension>> extensions)
        : m_extensions(std::move(extensions)) {}

    void add(std::shared_ptr<Extension> extension) {
        std::lock_guard lock(m_mutex);
        m_extensions.push_back(std::move(extension));
    }

    // Returns a copy made under the lock, so the caller can iterate while another thread calls
    // add().
    std::vector<std::shared_ptr<Extension>> extensions(ExtensionType point) const override {
        std::lock_guard lock(m_mutex);
        std::vector<std::shared_ptr<Extension>> result;
        for (const auto& extension : m_extensions) {
            // Entries must not be null: they are dereferenced here unchecked.
            if (extension->extensionType() == point)
                result.push_back(extension);
        }
        return result;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Extension>> m_extensions;
};

} // namespace tovra
