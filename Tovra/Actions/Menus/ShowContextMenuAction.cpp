/*
 * Builds the context menu for the active files, section by section, from registered actions and
 * contributed items. Two scopes decide what appears: conditions on the current file, such as
 * folder, local or writable, and one on all active files, whether they are all local. apply goes
 * through the base class, which calls back into buildMenu. Actions that are not registered simply
 * leave no item.
 */
#include "Tovra/Actions/Menus/ShowContextMenuAction.h"

#include "Tovra/Actions/Open/OpenWithAction.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/UI/MenuAdditions.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/WeakActionContext.h"

#include <QMenu>

namespace tovra {

namespace {

// Info without a file system counts as not local, which leaves out the items that need local
// paths.
bool isOnLocalFileSystem(const FileInfo& info) {
    return info.fileSystem() && info.fileSystem()->isLocal();
}

bool isOnWritableFileSystem(const FileInfo& info) {
    return info.fileSystem() && info.fileSystem()->supports(FileSystemFeature::writeAccess);
}

// The menu takes the submenu over.
void addOwnedSubmenu(QMenu& menu, const std::string& title, std::unique_ptr<QMenu> submenu) {
    auto* owned = submenu.release();
    // Setting the parent without flags would clear the popup window type and embed the submenu as
    // a plain child widget, so its present flags are passed along. The parent then deletes it.
    owned->setParent(&menu, owned->windowFlags());
    MenuAdditions::addSubmenu(menu, title, owned);
}

} // namespace

bool ShowContextMenuAction::isApplicable(const ActionContext& context) const {
    const auto model = context.activePane ? context.activePane->model() : nullptr;
    return model && model->hasCurrent();
}

void ShowContextMenuAction::apply(const ActionContext& context) const {
    showContextMenu(context);
}

std::unique_ptr<QMenu> ShowContextMenuAction::buildMenu(const ActionContext& context) const {
    using Category = ContextMenuItem::Category;
    const auto model = context.activePane ? context.activePane->model() : nullptr;
    const auto current = model ? model->currentFileInfo() : std::nullopt;
    if (!current)
        return nullptr;
    const auto active = model->activeFileInfos();
    // Covers all active files, whereas the next two look at the current file alone. If the current
    // file is local but one active file is not, the info items appear without Share, and Copy to
    // Clipboard and Move to Trash are left out.
    const bool allLocal = std::all_of(active.begin(), active.end(), isOnLocalFileSystem);
    const bool local = isOnLocalFileSystem(*current);
    const bool writable = isOnWritableFileSystem(*current);
    const auto items = gatherContextMenuItems(context, false);
    const auto weak = context.toWeak();
    const auto repository = environment().actions ? environment().actions() : nullptr;
    // An unregistered id gives an empty title, which is not shown, because addActionItem then
    // finds no action under that id either.
    const auto nameOf = [&](const std::string& id) {
        const auto action = repository ? repository->action(id) : nullptr;
        return action ? action->name() : std::string();
    };

    auto menu = std::make_unique<QMenu>();
    auto& m = *menu;
    // The contributed "new" items run straight into the open section, without a separator.
    addContributedItems(m, Category::new_, items, weak);
    // The open section is laid out by hand, since addContextMenuSection would ask for a separator
    // before this item.
    addActionItem(m, "Open", "core.open", weak);
    if (current->isFolder())
        addActionItem(m, nameOf("core.open.folder.tab"), "core.open.folder.tab", weak);
    if (environment().openWith)
        addOwnedSubmenu(m, "Open With", environment().openWith->makeOpenWithMenu(weak, active, false));
    // The current file alone decides between this item and the folder tab item above, even when
    // files and folders are active together.
    if (current->isFile())
        addActionItem(m, nameOf("core.edit"), "core.edit", weak);
    addContributedItems(m, Category::open, items, weak);
    addContextMenuSection(
        m, Category::processors,
        [&] {
            addActionItem(m, nameOf("core.compress"), "core.compress", weak);
            // Besides being registered, this action must accept the context, so Extract is absent
            // where it could not run.
            const auto extract = repository ? repository->action(std::string("core.extract")) : nullptr;
            if (extract && extract->isApplicable(context))
                addActionItem(m, "Extract", "core.extract", weak);
            addActionItem(m, "Duplicate", "core.duplicate", weak);
        },
        items, weak);
    addContextMenuSection(
        m, Category::info,
        [&] {
            if (!local)
                return;
            addActionItem(m, nameOf("core.finder.showInfo"), "core.finder.showInfo", weak);
            addActionItem(m, "Preview", "core.preview", weak);
            addActionItem(m, nameOf("core.finder.reveal"), "core.finder.reveal", weak);
            if (!allLocal)
                return;
            std::vector<std::string> paths;
            for (const auto& info : active)
                paths.push_back(info.path().rawValue());
            // A null result means no submenu at all, unlike the share action's own menu with its
            // disabled item.
            if (auto share = makeShareMenu(paths))
                addOwnedSubmenu(m, "Share", std::move(share));
        },
        items, weak);
    addContextMenuSection(
        m, Category::util,
        [&] {
            if (allLocal)
                addActionItem(m, "Copy to Clipboard", "core.clipboard.copy", weak);
            addActionItem(m, "Copy Paths", "core.path", weak);
        },
        items, weak);
    addContextMenuSection(
        m, Category::mutators,
        [&] {
            // Write access is a feature of the file system, not a permission of the file. With one
            // active file, a remote writable one gets Rename and Delete but no Move to Trash,
            // while a local one on a read-only file system gets only Move to Trash.
            if (writable)
                addActionItem(m, "Rename", "core.rename", weak);
            if (allLocal)
                addActionItem(m, "Move to Trash", "core.trash", weak);
            if (writable)
                addActionItem(m, "Delete", "core.delete", weak);
        },
        items, weak);
    MenuAdditions::addSeparatorIfNeeded(m);
    addContributedItems(m, Category::misc, items, weak);
    return menu;
}

} // namespace tovra
