/*
 * Collects local paths, asks the sharing services which of them apply and offers those in a menu
 * at the cursor row. apply runs the chain sharedPaths, makeMenu, popUp; makeShareMenu is static so
 * that the context menus can build the same submenu from their own paths. The two menu builders
 * differ when no service fits: makeShareMenu returns null, makeMenu a menu with a disabled item.
 */
#include "Tovra/Actions/Menus/ShareAction.h"

#include "Tovra/Panes/PopUpPlace.h"
#include "Tovra/Popups/SmartMenu.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MenuAdditions.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneView.h"
#include "TovraApi/Util/Threads.h"

#include <QMenu>
#include <QWidget>

namespace tovra {

namespace {

// A file without a file system counts as not local.
bool isShareableLocalFile(const File& file) {
    return file.fileSystem() && file.fileSystem()->isLocal();
}

} // namespace

ShareAction::Environment ShareAction::Environment::standard() {
    return {[] {
                static const auto services = SharingServices::make();
                return services;
            },
            [](std::unique_ptr<QMenu> menu, QPoint globalPosition) {
                // The attribute is set before the menu is released, since after that nothing else
                // here would delete it; popup does not wait for the menu to close.
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu.release()->popup(globalPosition);
            }};
}

ActionParameters ShareAction::parameters() const {
    return {{"src", KeyDoc("Source files", KeyDoc::TypeConstraints::array)}};
}

bool ShareAction::isApplicable(const ActionContext& context) const {
    // A given source is enough, whether or not its files are local. sharedPaths filters them
    // later.
    if (context.args.hasSource())
        return true;
    const auto model = context.activePane ? context.activePane->model() : nullptr;
    if (!model)
        return false;
    const auto folder = model->folder();
    // Without a source the test is on the folder, not on each active file, so a pane showing a
    // non-local folder is refused.
    return folder && isShareableLocalFile(*folder) && !model->activeFiles().empty();
}

std::vector<std::string> ShareAction::sharedPaths(const ActionContext& context) {
    std::vector<File> files;
    if (context.args.hasSource()) {
        // A source argument that yields no value means no files; the pane's active files are not
        // used in its place.
        files = context.args.getSources().value_or(std::vector<File>());
    } else if (const auto model = context.activePane ? context.activePane->model() : nullptr) {
        files = model->activeFiles();
    }
    std::vector<std::string> paths;
    // Files that are not local drop out silently: of three files with the second one remote, the
    // first and third paths remain.
    for (const auto& file : files)
        if (isShareableLocalFile(file))
            paths.push_back(file.path().rawValue());
    return paths;
}

std::unique_ptr<QMenu> ShareAction::makeShareMenu(const std::shared_ptr<SharingServices>& sharing,
                                                  const std::vector<std::string>& paths) {
    if (!sharing)
        return nullptr;
    const auto services = allowFileAccessInMainThread([&] { return sharing->servicesFor(paths); });
    if (services.empty())
        return nullptr;
    auto menu = std::make_unique<QMenu>(QStringLiteral("Share"));
    // The click comes after this function has returned, so the handler copies the services
    // pointer, its service and the paths instead of referring to the parameters.
    for (const auto& service : services)
        MenuAdditions::addItem(*menu,
                               SmartMenu::escapedTitle(QString::fromStdString(service.title)).toStdString(),
                               QIcon::fromTheme(QString::fromStdString(service.iconName)),
                               [sharing, service, paths] { sharing->perform(service, paths); });
    return menu;
}

std::unique_ptr<QMenu> ShareAction::makeMenu(const std::vector<std::string>& paths) const {
    if (auto menu = makeShareMenu(m_environment.sharing ? m_environment.sharing() : nullptr, paths))
        return menu;
    auto menu = std::make_unique<QMenu>(QStringLiteral("Share"));
    menu->addAction(QStringLiteral("No Sharing Services"))->setEnabled(false);
    return menu;
}

void ShareAction::apply(const ActionContext& context) const {
    const auto view = context.activePane ? context.activePane->view() : nullptr;
    QWidget* list = view ? view->listView() : nullptr;
    const auto rect = view ? view->currentItemRect() : std::nullopt;
    // The cursor row is the only anchor for the menu, so without one nothing is shown, even when
    // the files came as an argument.
    if (!list || !rect || !m_environment.popUp)
        return;
    auto menu = makeMenu(sharedPaths(context));
    const QRectF row(rect->origin.x, rect->origin.y, rect->size.width, rect->size.height);
    // For a row whose top left is (0, 40) the wanted point is (10, 50) in the same coordinates.
    const QPoint place = popUpPlace(*list, row, row.topLeft() + QPointF(10, 10), menu->sizeHint());
    m_environment.popUp(std::move(menu), place);
}

} // namespace tovra
