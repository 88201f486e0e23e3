#pragma once

#include "Platform/Uuid/Uuid.h"
#include "TovraApi/UI/LazyPaneState.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tovra {

struct LazyItemStateImpl final : LazyItemState {
    bool loaded = false;
    std::optional<Icon> icon;
    std::vector<Icon> icons;
    std::int64_t highlighting = -1;
    std::optional<FileInfo> link;

    bool isLoaded() const override { return loaded; }
    const std::optional<Icon>& fileIcon() const override { return icon; }
    const std::vector<Icon>& statusIcons() const override { return icons; }
    std::int64_t highlightingColor() const override { return highlighting; }
    const std::optional<FileInfo>& linkTarget() const override { return link; }

    // Not loaded, nothing known: fresh entries and indexes outside the entries.
    static const LazyItemStateImpl& empty();
};

// One generation of a pane's lazy row data: a value, copied by every drawing pass and every job.
//
// The entries are kept in chunks of 256 under one list of chunks, and the names in their own tables; a copy
// shares all three, so a drawing pass's snapshot costs a few references whatever the folder's size. A
// writer clones what it shares before it changes it (copy on write): the list of chunks, then only the
// chunks it writes. A fresh generation shares one chunk of empty entries throughout.
class LazyPaneStateImpl final : public LazyPaneState {
public:
    static constexpr std::size_t chunkSize = 256;

    // A new generation (new stamp) of count empty entries and no names.
    explicit LazyPaneStateImpl(std::size_t count = 0);

    const platform::Uuid& stamp() const { return m_stamp; }
    std::size_t count() const { return m_count; }

    const LazyItemStateImpl& itemState(std::int64_t rawIndex) const override;
    // rawIndex must be an entry (0 ≤ rawIndex < count()).
    void setItemState(std::int64_t rawIndex, LazyItemStateImpl item);

    using Names = std::unordered_map<std::uint32_t, std::string>;
    const Names& owners() const override { return *m_owners; }
    const Names& groups() const override { return *m_groups; }
    Names& mutableOwners() { return detached(m_owners); }
    Names& mutableGroups() { return detached(m_groups); }

private:
    using Chunk = std::vector<LazyItemStateImpl>;
    using Chunks = std::vector<std::shared_ptr<Chunk>>;

    // The value itself, cloned first when another state shares it. A holder count of 1 means only this
    // state holds it, and nobody can copy this state meanwhile: writing in place is then safe.
    template <class T> static T& detached(std::shared_ptr<T>& shared) {
        if (shared.use_count() != 1)
            shared = std::make_shared<T>(*shared);
        return *shared;
    }

    platform::Uuid m_stamp;
    std::size_t m_count = 0;
    std::shared_ptr<Chunks> m_chunks;
    std::shared_ptr<Names> m_owners;
    std::shared_ptr<Names> m_groups;
};

} // namespace tovra
