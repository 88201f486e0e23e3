/*
 * Reads the system's mount table through GIO and offers the volumes as a menu. listVolumes()
 * copies the entries into plain Mount values and volumesOf() filters them, which keeps the filter
 * independent of GIO. makeMenu() then turns the paths into favorite items, so FavoritesAction
 * builds the rows and handles the choice. The table is read anew on each apply().
 */
#include "Tovra/Actions/Navigation/VolumesAction.h"

#include "Platform/Gio/GCharPtr.h"
#include "Tovra/Actions/Navigation/FavoritesAction.h"
#include "Tovra/Popups/SmartMenu.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MenuAdditions.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneView.h"
#include "TovraApi/Util/Threads.h"

#include <gio/gio.h>
#include <gio/gunixmounts.h>

namespace tovra {

std::vector<NamedPath> VolumesAction::volumesOf(const std::vector<Mount>& mounts) {
    // The root is put in first, whatever the table says, and skipped in the loop so that it isn't
    // listed twice. A mount without a name gets nullopt instead of an empty title.
    std::vector<NamedPath> result{{std::nullopt, "/"}};
    for (const auto& mount : mounts)
        if (mount.shouldDisplay && mount.path != "/")
            result.push_back({mount.name.empty() ? std::nullopt : std::optional(mount.name), mount.path});
    return result;
}

std::vector<NamedPath> VolumesAction::listVolumes() {
    std::vector<Mount> mounts;
    // The lambda fills mounts by reference and has to finish before volumesOf() reads them.
    allowFileAccessInMainThread([&] {
        GList* entries = g_unix_mounts_get(nullptr);
        for (GList* item = entries; item; item = item->next) {
            auto* entry = static_cast<GUnixMountEntry*>(item->data);
            // GIO returns a newly allocated name that the caller must free, while the mount path
            // still belongs to the entry; both are copied into strings before the list is freed.
            const platform::GCharPtr name(g_unix_mount_guess_name(entry));
            mounts.push_back({g_unix_mount_get_mount_path(entry), name ? name.get() : "",
                              g_unix_mount_guess_should_display(entry) != FALSE});
        }
        g_list_free_full(entries, reinterpret_cast<GDestroyNotify>(g_unix_mount_free));
    });
    return volumesOf(mounts);
}

std::unique_ptr<SmartMenu> VolumesAction::makeMenu(const std::vector<NamedPath>& volumes,
                                                   const WeakActionContext& context) {
    std::vector<FavoriteItem> items;
    for (const auto& volume : volumes)
        items.push_back(FavoriteItem::location(volume));
    const auto entries = FavoritesAction::toMenuFavoriteItems(items);
    if (entries.empty())
        return nullptr;
    auto menu = std::make_unique<SmartMenu>("Volumes", 0);
    for (const auto& entry : entries)
        FavoritesAction::appendEntry(*menu, entry, context);
    MenuAdditions::addKeyEquivalents(*menu);
    return menu;
}

void VolumesAction::apply(const ActionContext& context) const {
    const auto view = context.activePane ? context.activePane->view() : nullptr;
    if (!view)
        return;
    auto menu = makeMenu(listVolumes(), context.toWeak());
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    view->popUpMenu(menu.release());
}

} // namespace tovra
