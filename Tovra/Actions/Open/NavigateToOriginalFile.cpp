/*
 * Turns an open-with choice into a run of a registered action. The tab flag picks the id, the
 * injected lookup resolves it, and the action gets a new context that keeps the window and both
 * panes but carries the file as its only argument.
 */
#include "Tovra/Actions/Open/NavigateToOriginalFile.h"

#include "Ostrel/values/LuaValues.h"
#include "Platform/Log/Log.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/UI/WeakActionContext.h"

namespace tovra {

std::string NavigateToOriginalFile::name() const {
    return m_inNewTab ? "Navigate to Original File in New Tab" : "Navigate to Original File";
}

NavigateToOriginalFile::ActionLookup NavigateToOriginalFile::repositoryLookup() {
    return [](const std::string& id) -> std::shared_ptr<Action> {
        // Tested when the lookup is called, not when it is made, so a lookup created before the
        // global context is set works afterwards.
        if (!Internal::isGlobalContextSet())
            return nullptr;
        const auto repository = globalContext()->actionRepository();
        return repository ? repository->action(id) : nullptr;
    };
}

void NavigateToOriginalFile::apply(const std::vector<FileInfo>& infos, const WeakActionContext& context) {
    const auto strong = context.toActionContext();
    if (infos.empty() || !strong)
        return;
    const std::string id = m_inNewTab ? "core.navigate.original.tab" : "core.navigate.original";
    const auto action = m_lookup ? m_lookup(id) : nullptr;
    if (!action) {
        platform::logError("No action \"" + id + "\"");
        return;
    }
    // A local file goes as its path; a file of another file system as a path in the active pane's.
    const File& file = infos.front().file;
    const std::string path = file.path().rawValue();
    ostrel::AnyLuaValue source(path);
    // For the path /a/b a local file leaves the source as the plain string "/a/b"; otherwise it
    // becomes {path: "/a/b", fs: "active"}. A file without a file system takes the second form
    // too.
    if (!file.fileSystem() || !file.fileSystem()->isLocal())
        source = ostrel::AnyLuaValue(ActionArgs::Map{{"path", ostrel::AnyLuaValue(path)},
                                                     {"fs", ostrel::AnyLuaValue(std::string("active"))}});
    const ActionContext navigation(strong->window, strong->activePane, strong->inactivePane,
                                   ActionArgs::Map{{"src", source}});
    if (action->isApplicable(navigation))
        action->apply(navigation);
}

} // namespace tovra
