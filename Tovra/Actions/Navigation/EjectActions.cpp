/*
 * Picks the local folder whose volume is to go and passes its path to the eject callback, with a
 * flag that tells a plain unmount from an eject.
 */
#include "Tovra/Actions/Navigation/EjectActions.h"

#include "Tovra/Panes/ActiveModel.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"

namespace tovra {

ActionParameters Internal::VolumeAction::parameters() const {
    return {{"src", KeyDoc("Folder", KeyDoc::TypeConstraints::string)}};
}

bool Internal::VolumeAction::isApplicable(const ActionContext& context) const {
    if (context.args.hasSource())
        return true;
    const auto model = activeModel(context);
    const auto folder = model ? model->folder() : std::nullopt;
    return folder && folder->fileSystem()->isLocal();
}

void Internal::VolumeAction::apply(const ActionContext& context) const {
    std::optional<File> source = context.args.getSource();
    // The pane's folder stands in only when no source was given at all. A source argument that
    // yields no file ends with nothing done, instead of unmounting the volume the pane happens to
    // show.
    if (!source && !context.args.hasSource() && context.activePane)
        source = context.activePane->model()->folder();
    if (!source || !source->fileSystem()->isLocal())
        return;
    m_eject(source->path(), context.activePane, m_ejecting);
}

} // namespace tovra
