#pragma once

#include "Tovra/Panes/FavoritesService.h"
#include "TovraApi/FileModel/Path.h"
#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/WeakActionContext.h"

#include <QIcon>
#include <memory>

class QMenu;

namespace tovra {

class SmartMenu;

// One entry of the favorites menu: a folder to open, a submenu of entries, or a separator.
struct MenuFavoriteItem {
    FavoriteItem::Kind kind = FavoriteItem::Kind::separator;
    std::string name;
    Path path = Path::root();
    QIcon icon;
    std::vector<MenuFavoriteItem> items;
};

// "core.favorites": pops up a filterable menu of the favorites (groups as submenus) at the active pane's
// list; a choice loads the folder into the pane that was active, when it still exists.
class FavoritesAction final : public Action {
public:
    std::string id() const override { return "core.favorites"; }
    std::string name() const override { return "Favorites"; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

    // The 16 x 16 icon of a local path, read afresh; null when there is none.
    static QIcon fileIcon16(const Path& path);
    // Paths are read after their placeholders are expanded. Entries whose path does not parse are left out,
    // and groups left empty by that; a location without a name is titled with its path's last component.
    static std::vector<MenuFavoriteItem> toMenuFavoriteItems(const std::vector<FavoriteItem>& items);
    // The menu apply() shows, with its keys at the top level; null when there is no entry.
    static std::unique_ptr<SmartMenu> makeMenu(const std::vector<FavoriteItem>& items,
                                               const WeakActionContext& context);
    // Appends one entry; a location's item loads its folder into the context's active pane.
    static void appendEntry(QMenu& menu, const MenuFavoriteItem& entry, const WeakActionContext& context);
};

// "core.favorites.add": adds the active pane's folder, when local, to the favorites under its name.
class AddToFavoritesAction final : public Action {
public:
    std::string id() const override { return "core.favorites.add"; }
    std::optional<std::string> deprecatedId() const override { return "core.add.to.favorites.here"; }
    std::string name() const override { return "Add to Favorites"; }
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}
};

} // namespace tovra
