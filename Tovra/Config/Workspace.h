#pragma once

#include "TovraApi/Plugins/Service.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tovra {

// The one road to other programs: local files to their type's default application. Never runs a file
// itself and never goes through a shell.
class Workspace : public Service {
public:
    // An empty text for success, else what went wrong; called on the main thread. May be empty.
    using Completion = std::function<void(const std::string& error)>;

    // Reads no configuration.
    void reloadConfiguration() override {}

    // Opens each local path with the default application of its content type, off the main thread.
    virtual void openWithDefaultApplications(const std::vector<std::string>& paths, Completion done) = 0;

    // Opens the local paths in one run of the application: the path of a desktop entry (launched through
    // GIO) or of an executable (started detached with the paths as its arguments).
    virtual void openWithApplication(const std::string& application, const std::vector<std::string>& paths,
                                     Completion done) = 0;

    // Shows the local paths selected in the desktop's file manager; without one, opens the first path's
    // folder with its default application.
    virtual void showItems(const std::vector<std::string>& paths, Completion done);
    // Shows the file manager's information windows of the local paths; without a file manager, as
    // showItems.
    virtual void showItemProperties(const std::vector<std::string>& paths, Completion done);

    // The GIO workspace.
    static std::shared_ptr<Workspace> make();
};

} // namespace tovra
