/*
 * Loads row data off the main thread and puts it into the pane's state. A request runs through
 * requestItemState, then load on the background queue, then apply on the main queue. load is
 * static and works only on what it is handed, so the background job never touches m_state. A
 * resetState between request and result starts a new generation, and apply then discards what load
 * brought.
 */
#include "Tovra/ListView/LazyPaneStateManager.h"

#include "Platform/Dispatch/GlobalQueue.h"
#include "Tovra/ListView/IconCache.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/LazyData.h"

#include <unordered_set>

namespace tovra {

namespace {

// tried: the ids this job looked up already, so that an id without entry is not asked again per row.
void addName(std::unordered_map<std::uint32_t, std::string>& names, std::unordered_set<std::uint32_t>& tried,
             std::uint32_t id, const std::function<std::optional<std::string>(std::uint32_t)>& lookup) {
    // insert comes last, so tried records an id just before its one lookup. If ten rows share id
    // 501 and the lookup knows no name, the first row asks, the other nine stop here and names
    // gets no entry.
    if (names.contains(id) || !lookup || !tried.insert(id).second)
        return;
    if (auto name = lookup(id))
        names.emplace(id, std::move(*name));
}

} // namespace

LazyPaneStateManagerImpl::LazyPaneStateManagerImpl(Environment environment)
    : m_environment(std::move(environment)) {}

void LazyPaneStateManagerImpl::resetState(std::size_t count) {
    m_state = LazyPaneStateImpl(count);
}

void LazyPaneStateManagerImpl::requestItemState(std::vector<Row> rows, LazyPaneStateImpl snapshot) {
    // Keeps the manager alive until its result is applied. The manager must be owned by a
    // shared_ptr, otherwise shared_from_this throws.
    auto self = shared_from_this();
    m_environment.background->async([self, rows = std::move(rows), snapshot = std::move(snapshot)]() mutable {
        LazyPaneStateImpl result = [&] {
            const platform::BlockingScope reading; // link targets and icons, on any file system
            return load(self->m_environment, rows, std::move(snapshot));
        }();
        // Taken out first, because self is moved into the inner job and is null afterwards.
        auto* main = self->m_environment.main;
        main->async([self = std::move(self), result = std::move(result)]() mutable {
            self->apply(std::move(result));
        });
    });
}

LazyPaneStateImpl LazyPaneStateManagerImpl::load(const Environment& environment, const std::vector<Row>& rows,
                                                 LazyPaneStateImpl state) {
    std::unordered_set<std::uint32_t> triedUsers, triedGroups;
    for (const auto& [rawIndex, row] : rows) {
        if (rawIndex < 0 || static_cast<std::size_t>(rawIndex) >= state.count())
            continue;
        const FileInfo& info = row.info();

        if (info.contains(FileInfoFields::owner)) {
            addName(state.mutableOwners(), triedUsers, info.ownerId, environment.accounts.userName);
            addName(state.mutableGroups(), triedGroups, info.groupId, environment.accounts.groupName);
        }

        LazyItemStateImpl item;
        // Set before any read: a row whose icon or link fails still counts as loaded.
        item.loaded = true;

        // Stays false both when readInfo throws and when it returns without the icon field.
        bool haveIcon = false;
        try {
            const FileInfo iconInfo = info.file.readInfo(FileInfoFields::icon);
            if (iconInfo.contains(FileInfoFields::icon)) {
                item.icon = iconInfo.icon;
                haveIcon = true;
            }
        } catch (const TovraError&) {
            // The generic icon below stands in.
        }
        if (!haveIcon && environment.icons)
            item.icon = environment.icons->genericIcon(info);

        const auto extras = LazyData::collect(environment.providers, info);
        item.icons = extras->images();
        item.highlighting = extras->highlightingColorIndex().value_or(item.highlighting);

        if (info.isSymbolicLink()) {
            try {
                item.link = info.file.canonicalize().readInfo(FileInfoFields::linkedInfo);
            } catch (const TovraError&) {
                // A dangling or unreadable link shows no target.
            }
        }

        state.setItemState(rawIndex, std::move(item));
    }
    return state;
}

void LazyPaneStateManagerImpl::apply(LazyPaneStateImpl result) {
    if (result.stamp() != m_state.stamp())
        return;
    // Replaced before the callback runs, so a redraw started there reads the new rows.
    m_state = std::move(result);
    if (m_resultApplied)
        m_resultApplied();
}

} // namespace tovra
