/*
 * Starts an external terminal in the active pane's local folder. The folder and the terminal's
 * name are settled on the calling thread; the rest goes to the launcher's dispatch as one task,
 * which turns the name into arguments and then starts them. All outside effects go through the
 * three functions of the Launcher, so other ones can be put in their place.
 */
#include "Tovra/Actions/Terminal/OpenTerminalHereAction.h"

#include "Platform/Dispatch/GlobalQueue.h"
#include "Platform/Gio/GCharPtr.h"
#include "Platform/Log/Log.h"
#include "Platform/Process/Spawn.h"
#include "Tovra/Config/ApplicationProvisionService.h"
#include "Tovra/Config/DesktopEntryCommand.h"
#include "Tovra/Panes/ActiveModel.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/Images.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"

#include <glib.h>
#include <memory>

namespace tovra {

namespace {

bool startDetached(const std::vector<std::string>& argv, const std::string& workingDirectory) {
    // The spawn call answers 0 on success, which becomes the true that the Launcher promises.
    return platform::spawnDetached({argv, workingDirectory, std::nullopt}) == 0;
}

std::optional<File> localFolder(const ActionContext& context) {
    // Both isApplicable and apply use this test, so they agree on which folders count: no model,
    // no folder or a file system that isn't local gives nullopt.
    const auto model = activeModel(context);
    auto folder = model ? model->folder() : std::nullopt;
    if (!folder || !folder->fileSystem()->isLocal())
        return std::nullopt;
    return folder;
}

} // namespace

OpenTerminalHereAction::Launcher
OpenTerminalHereAction::standardLauncher(std::shared_ptr<const ApplicationProvisionService> provision) {
    auto terminal = [provision = std::move(provision)]() -> std::optional<std::string> {
        return provision ? provision->cachedTerminal() : std::nullopt;
    };
    return Launcher{std::move(terminal), startDetached, [](std::function<void()> work) {
                        platform::ThreadPool::global().async(std::move(work));
                    }};
}

OpenTerminalHereAction::OpenTerminalHereAction(Launcher launcher) : m_launcher(std::move(launcher)) {}

std::optional<QIcon> OpenTerminalHereAction::touchBarIcon() const {
    return Images::touchBarIcon("core.terminal.activate");
}

bool OpenTerminalHereAction::isApplicable(const ActionContext& context) const {
    return localFolder(context).has_value();
}

void OpenTerminalHereAction::apply(const ActionContext& context) const {
    const auto folder = localFolder(context);
    if (!folder)
        return;
    // An unset terminal function counts as no terminal. The other two functions are called without
    // such a check and must be set, or the call throws std::bad_function_call.
    const auto terminal = m_launcher.terminal ? m_launcher.terminal() : std::nullopt;
    if (!terminal || terminal->empty())
        return;
    // The task holds its own copies of the launcher, the name and the path, since it may run after
    // this action and the context are gone.
    m_launcher.dispatch([launcher = m_launcher, application = *terminal, path = folder->path().rawValue()] {
        const auto argv = commandLine(application);
        if (!argv) {
            platform::logWarning("Can't read the terminal application " + application);
            return;
        }
        if (!launcher.start(*argv, path))
            platform::logWarning("Can't start the terminal application " + application);
    });
}

std::optional<std::vector<std::string>> OpenTerminalHereAction::commandLine(const std::string& application) {
    // The name becomes a single argument, spaces included: "/opt/my term/run" gives one element,
    // not two.
    if (!application.ends_with(".desktop"))
        return std::vector<std::string>{application};
    std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> file(g_key_file_new(), g_key_file_free);
    if (!g_key_file_load_from_file(file.get(), application.c_str(), G_KEY_FILE_NONE, nullptr))
        return std::nullopt;
    const platform::GCharPtr exec(
        g_key_file_get_string(file.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr));
    if (!exec)
        return std::nullopt;
    return splitExec(exec.str());
}

std::optional<std::vector<std::string>> OpenTerminalHereAction::splitExec(std::string_view exec) {
    return DesktopEntryCommand::expand(exec, {});
}

} // namespace tovra
