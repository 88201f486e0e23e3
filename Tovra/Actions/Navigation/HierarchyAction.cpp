/*
 * Turns one folder into a menu with a row for it and each folder above it. apply() asks makeMenu()
 * for the menu, which gets the folder from folderOf() and lets addHierarchyItems() fill in the
 * rows; that method calls itself for the folder around a container file until a file system has no
 * parent. Each row keeps its target File and a weak pane, so a choice made after the pane is gone
 * does nothing. The key equivalents come last, once the recursion has added every row.
 */
#include "Tovra/Actions/Navigation/HierarchyAction.h"

#include "Tovra/Panes/ActiveModel.h"
#include "Tovra/Popups/SmartMenu.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MenuAdditions.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneView.h"
#include "TovraApi/UI/WeakActionContext.h"

namespace tovra {

namespace {

// A source argument wins over the pane's folder; with neither, the result is empty and makeMenu()
// returns null.
std::optional<File> folderOf(const ActionContext& context) {
    if (auto source = context.args.getSource())
        return source;
    const auto model = activeModel(context);
    return model ? model->folder() : std::nullopt;
}

QAction* makeHierarchyItem(const WeakActionContext& context, const File& file, QMenu& menu) {
    const auto& fileSystem = file.fileSystem();
    std::string title = file.path().name();
    // Only the root row of a nested file system also names the file that holds it, so the root
    // inside "x.zip" ends in " (x.zip)" while a folder below it shows its plain name.
    if (const auto container = fileSystem->parent(); container && file.path() == fileSystem->root().path())
        title += " (" + container->path().name() + ")";
    auto* item = menu.addAction(SmartMenu::escapedTitle(QString::fromStdString(title)));
    QObject::connect(item, &QAction::triggered, item, [pane = context.activePane, file] {
        if (const auto target = pane.lock())
            if (const auto model = target->model())
                model->load(file);
    });
    return item;
}

} // namespace

const std::shared_ptr<HierarchyAction>& HierarchyAction::shared() {
    static const auto action = std::make_shared<HierarchyAction>();
    return action;
}

ActionParameters HierarchyAction::parameters() const {
    return {{"src", KeyDoc("Folder", KeyDoc::TypeConstraints::string)}};
}

bool HierarchyAction::isApplicable(const ActionContext& context) const {
    const auto model = activeModel(context);
    return (model && model->folder()) || context.args.hasSource();
}

void HierarchyAction::addHierarchyItems(const WeakActionContext& context, const File& folder, QMenu& menu) {
    MenuAdditions::addSeparatorIfNeeded(menu);
    // The folder first, the root last.
    std::vector<Path> paths{Path::root()};
    // For "/a/b" the list grows to "/", "/a", "/a/b", and the reversed loop below adds the rows
    // from "/a/b" up to "/". At the root there are no components and just one row.
    for (const std::string& component : folder.path().nonRootComponents())
        paths.push_back(paths.back().appendingComponent(component));
    const auto& fileSystem = folder.fileSystem();
    for (auto path = paths.rbegin(); path != paths.rend(); ++path)
        makeHierarchyItem(context, fileSystem->get(*path), menu);
    // The container itself gets no row, as the root's title already names it; the recursion goes
    // on from the folder it lies in.
    if (const auto container = fileSystem->parent())
        if (const auto outer = container->parent())
            addHierarchyItems(context, *outer, menu);
}

std::unique_ptr<SmartMenu> HierarchyAction::makeMenu(const ActionContext& context) {
    const auto folder = folderOf(context);
    if (!folder)
        return nullptr;
    auto menu = std::make_unique<SmartMenu>("Hierarchy", 0);
    addHierarchyItems(context.toWeak(), *folder, *menu);
    MenuAdditions::addKeyEquivalents(*menu);
    return menu;
}

void HierarchyAction::apply(const ActionContext& context) const {
    const auto view = context.activePane ? context.activePane->view() : nullptr;
    if (!view)
        return;
    auto menu = makeMenu(context);
    if (!menu)
        return;
    // Set before release(): from then on no smart pointer frees the menu, and Qt deletes it when
    // it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    view->popUpMenu(menu.release());
}

} // namespace tovra
