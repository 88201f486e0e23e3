/*
 * Decides which Open With entries a single file gets by combining its own information with what
 * the pane has already loaded for the cursor row. The standard environment supplies the row and
 * the workspace as functions, so neither is looked up when the contributor is built. A request for
 * other than one file, or without a cursor row, yields no entries.
 */
#include "Tovra/Actions/Open/CoreOpenWithHandlerContributor.h"

#include "Tovra/Actions/Open/LaunchOpenWithHandler.h"
#include "Tovra/Actions/Open/ShowPackageContentsHandler.h"
#include "Tovra/ListView/PaneState.h"
#include "Tovra/Panes/PaneController.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"

namespace tovra {

namespace {

QIcon qIconOfRowIcon(const Icon& icon) {
    if (icon.kind == Icon::Kind::themeName)
        return QIcon::fromTheme(QString::fromStdString(icon.value));
    return QIcon(QString::fromStdString(icon.value));
}

std::optional<CoreOpenWithHandlerContributor::CursorRow> lazyCursorRow(const ActionContext& context) {
    const auto pane = std::dynamic_pointer_cast<PaneController>(context.activePane);
    const auto model = pane ? pane->model() : nullptr;
    if (!model || model->currentIndex() < 0)
        return std::nullopt;
    // Row states are kept by raw index, so the current index is translated first; used directly,
    // it would pick another row's icon and target wherever the two differ.
    const auto& state =
        pane->state().lazyState().mutableState().itemState(model->rawIndex(model->currentIndex()));
    CoreOpenWithHandlerContributor::CursorRow row;
    if (state.fileIcon())
        row.fileIcon = qIconOfRowIcon(*state.fileIcon());
    row.linkTarget = state.linkTarget();
    return row;
}

} // namespace

CoreOpenWithHandlerContributor::Environment CoreOpenWithHandlerContributor::Environment::standard() {
    return {lazyCursorRow,
            []() -> std::shared_ptr<Workspace> {
                return Internal::isGlobalContextSet() ? globalContext()->findService<Workspace>() : nullptr;
            },
            NavigateToOriginalFile::repositoryLookup()};
}

std::vector<std::shared_ptr<OpenWithHandler>>
CoreOpenWithHandlerContributor::handlers(const std::vector<FileInfo>& infos, const ActionContext& context) {
    if (infos.size() != 1 || !m_environment.cursorRow)
        return {};
    const auto row = m_environment.cursorRow(context);
    if (!row)
        return {};
    const FileInfo& info = infos.front();
    std::vector<std::shared_ptr<OpenWithHandler>> result;
    if (info.fileSystem() && info.fileSystem()->isLocal()) {
        // A loaded link target stands in for the link here, so a link to an application package
        // gets both entries below; until the target is loaded, the link itself is tested.
        const FileInfo& effective = row->linkTarget ? *row->linkTarget : info;
        if (effective.isPackage())
            result.push_back(std::make_shared<ShowPackageContentsHandler>());
        if (effective.isPackage() && effective.isApplication())
            result.push_back(std::make_shared<LaunchOpenWithHandler>(row->fileIcon, m_environment.workspace));
    }
    // Tests the file itself and not its target, and does not ask for a local file system. A local
    // link whose loaded target is an application package thus ends with four entries, in this
    // order.
    if (info.isSymbolicLink() || info.isAlias()) {
        result.push_back(
            std::make_shared<NavigateToOriginalFile>(row->fileIcon, false, m_environment.actions));
        result.push_back(
            std::make_shared<NavigateToOriginalFile>(row->fileIcon, true, m_environment.actions));
    }
    return result;
}

} // namespace tovra
