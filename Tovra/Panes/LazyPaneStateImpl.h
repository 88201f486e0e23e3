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
// The entries are kept in shared immutable chunks, so that a copy costs one reference per 256 entries and
// a writer clones only the chunks it changes (copy on write). A fresh generation shares one chunk of
// empty entries throughout.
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

    const std::unordered_map<std::uint32_t, std::string>& owners() const override { return m_owners; }
    const std::unordered_map<std::uint32_t, std::string>& groups() const override { return m_groups; }
    std::unordered_map<std::uint32_t, std::string>& mutableOwners() { return m_owners; }
    std::unordered_map<std::uint32_t, std::string>& mutableGroups() { return m_groups; }

private:
    using Chunk = std::vector<LazyItemStateImpl>;

    platform::Uuid m_stamp;
    std::size_t m_count = 0;
    // Written only while this state is the chunk's one holder (see setItemState).
    std::vector<std::shared_ptr<Chunk>> m_chunks;
    std::unordered_map<std::uint32_t, std::string> m_owners;
    std::unordered_map<std::uint32_t, std::string> m_groups;
};

} // namespace tovra
