#pragma once

#include "TovraApi/UI/Action.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovra {

class ApplicationProvisionService;

// "core.ext.terminal.open": starts the configured terminal application ("environment.terminal") in the
// active pane's folder, which must be on the local file system.
//
// The folder is only ever the new process's working directory: it never appears on a command line, and
// nothing runs through a shell. The terminal is a desktop entry (its Exec split into arguments, field
// codes dropped) or an executable. Reading the entry and starting the process happen off the main
// thread; failures are logged, not shown.
class OpenTerminalHereAction final : public Action {
public:
    struct Launcher {
        // The resolved terminal application, absent or empty when there is none.
        std::function<std::optional<std::string>()> terminal;
        // Starts argv detached with the working directory; false when it could not start.
        std::function<bool(const std::vector<std::string>& argv, const std::string& workingDirectory)> start;
        // Runs the launch (the global queue by default).
        std::function<void(std::function<void()>)> dispatch;
    };

    // The given provision service's terminal (none without one), platform::spawnDetached and the global
    // queue.
    static Launcher standardLauncher(std::shared_ptr<const ApplicationProvisionService> provision);

    explicit OpenTerminalHereAction(Launcher launcher);

    std::string id() const override { return "core.ext.terminal.open"; }
    std::optional<std::string> deprecatedId() const override { return "core.open.terminal.here"; }
    std::string name() const override { return "Open External Terminal Here"; }
    std::string shortName() const override { return "Terminal"; }
    std::optional<QIcon> touchBarIcon() const override;
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

    // The arguments that start the application: a desktop entry's Exec, or the executable alone. Absent
    // when the entry cannot be read or has no usable Exec. Reads the disk.
    static std::optional<std::vector<std::string>> commandLine(const std::string& application);
    // An Exec value split as desktop entries quote it; field codes ("%f", "%U", …) are dropped and "%%"
    // is "%". Absent when the quoting is broken or nothing is left.
    static std::optional<std::vector<std::string>> splitExec(std::string_view exec);

private:
    Launcher m_launcher;
};

} // namespace tovra
