/*
 * Loads the first given file into the active pane's model as if it were a folder, doing nothing
 * when the list is empty or the pane or its model is gone.
 */
#include "Tovra/Actions/Open/ShowPackageContentsHandler.h"

#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/WeakActionContext.h"

#include <QIcon>

namespace tovra {

std::optional<QIcon> ShowPackageContentsHandler::icon() const {
    // Looked up on the first call and reused by later ones.
    static const QIcon folder = QIcon::fromTheme(QStringLiteral("folder"));
    return folder;
}

void ShowPackageContentsHandler::apply(const std::vector<FileInfo>& infos, const WeakActionContext& context) {
    const auto pane = context.activePane.lock();
    const auto model = pane ? pane->model() : nullptr;
    if (infos.empty() || !model)
        return;
    model->load(infos.front().file);
}

} // namespace tovra
