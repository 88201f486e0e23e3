/*
 * Builds the context menu for the folder shown in the active pane, whatever the cursor is on. Most
 * items run registered actions through the base class, while information, reveal and copy are
 * plain handlers that carry the folder's file themselves. Those handlers may run long after
 * buildMenu has returned, so they capture copies and weak references, never its local variables.
 */
#include "Tovra/Actions/Menus/ShowContextMenuForCurrentFolderAction.h"

#include "Tovra/Actions/Files/ClipboardActions.h"
#include "Tovra/Actions/Open/RevealActions.h"
#include "Tovra/Config/Workspace.h"
#include "Tovra/Config/WorkspaceFailureAlert.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MenuAdditions.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/WeakActionContext.h"
#include "TovraApi/UI/WindowContext.h"

#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

namespace tovra {

namespace {

// The URLs are read only after the cheaper hasUrls test, and null content counts as holding none.
bool clipboardHoldsFileUrls(const QMimeData* mime) {
    if (!mime || !mime->hasUrls())
        return false;
    const auto urls = mime->urls();
    // One local file is enough: a web link together with a local file gives true, web links alone
    // give false.
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

} // namespace

bool ShowContextMenuForCurrentFolderAction::isApplicable(const ActionContext& context) const {
    const auto model = context.activePane ? context.activePane->model() : nullptr;
    // This asks for the folder only, so the menu is also available in an empty folder with no
    // cursor row.
    return model && model->folder();
}

void ShowContextMenuForCurrentFolderAction::apply(const ActionContext& context) const {
    showContextMenu(context);
}

std::unique_ptr<QMenu> ShowContextMenuForCurrentFolderAction::buildMenu(const ActionContext& context) const {
    using Category = ContextMenuItem::Category;
    const auto model = context.activePane ? context.activePane->model() : nullptr;
    const auto folder = model ? model->folderInfo() : std::nullopt;
    if (!folder)
        return nullptr;
    const auto& fileSystem = folder->fileSystem();
    // A folder without a file system is treated as neither local nor writable, which hides the
    // items for creating, information, sharing and the terminal.
    const bool local = fileSystem && fileSystem->isLocal();
    const bool writable = fileSystem && fileSystem->supports(FileSystemFeature::writeAccess);
    // The flag selects itemsForFolder, so providers can offer other items here than for files.
    const auto items = gatherContextMenuItems(context, true);
    const auto weak = context.toWeak();

    auto menu = std::make_unique<QMenu>();
    auto& m = *menu;
    addContextMenuSection(
        m, Category::new_,
        [&] {
            if (writable) {
                addActionItem(m, "New Folder", "core.new.folder", weak);
                addActionItem(m, "New File", "core.new.file", weak);
            }
            // The clipboard is examined while the menu is being built; later changes to it do not
            // add or remove this item.
            if (clipboardHoldsFileUrls(environment().clipboard ? environment().clipboard() : nullptr))
                addActionItem(m, "Paste", "core.clipboard.paste", weak);
        },
        items, weak);
    addContextMenuSection(
        m, Category::open, [&] { addActionItem(m, "Edit Folder", "core.edit.folder", weak); }, items, weak);
    // Placed after the open section's contributed items, so it closes that group without a
    // separator of its own.
    addActionItem(m, "Refresh", "core.refresh", weak);
    MenuAdditions::addSeparatorIfNeeded(m);
    addContributedItems(m, Category::processors, items, weak);
    addContextMenuSection(
        m, Category::info,
        [&] {
            if (!local)
                return;
            // Plain items on the folder itself, kept from the moment the menu was built.
            const auto workspace = environment().workspace;
            // The window and pane may be gone by the time an item is chosen. QPointer becomes null
            // when the widget is destroyed, and the weak pointer does not keep the pane alive.
            QPointer<QWidget> window = context.window ? context.window->nativeWindow() : nullptr;
            const std::weak_ptr<PaneContext> pane = context.activePane;
            MenuAdditions::addItem(m, "Get Info", {}, [workspace, window, pane, file = folder->file] {
                // The workspace is fetched at the click, and a null one is passed on; the reveal
                // item below does nothing in that case.
                OpenGetInfoAction::showFinderInfoWindow({file}, workspace ? workspace() : nullptr, window,
                                                        pane);
            });
            MenuAdditions::addItem(m, RevealInFinderAction::shared()->name(), {},
                                   [workspace, window, pane, file = folder->file] {
                                       const std::string path = file.path().rawValue();
                                       if (const auto shared = workspace ? workspace() : nullptr)
                                           shared->showItems({path}, alertWhenNotOpened(path, window),
                                                             RevealInFinderAction::showInPane(file, pane));
                                   });
            if (auto share = makeShareMenu({folder->path().rawValue()})) {
                auto* owned = share.release();
                // As a child of the menu the submenu is deleted with it. Passing the flags keeps
                // it a popup, since setting a parent alone would clear the window type.
                owned->setParent(&m, owned->windowFlags());
                MenuAdditions::addSubmenu(m, "Share", owned);
            }
        },
        items, weak);
    addContextMenuSection(
        m, Category::util,
        [&] {
            // The folder is handed over explicitly instead of running the registered copy action,
            // so the item appears whether or not that action is registered.
            MenuAdditions::addItem(m, "Copy to Clipboard", {}, [weak, file = folder->file] {
                if (const auto strong = weak.toActionContext())
                    copyToClipboard(*strong, {file}, "core.clipboard.copy");
            });
            addActionItem(m, "Copy Folder Path", "core.path.folder", weak);
            if (local)
                addActionItem(m, "Open External Terminal Here", "core.ext.terminal.open", weak);
        },
        items, weak);
    // The last two groups, like the processors above, hold contributed items only; no built-in
    // rename, trash or delete is offered for the folder.
    MenuAdditions::addSeparatorIfNeeded(m);
    addContributedItems(m, Category::mutators, items, weak);
    MenuAdditions::addSeparatorIfNeeded(m);
    addContributedItems(m, Category::misc, items, weak);
    return menu;
}

} // namespace tovra
