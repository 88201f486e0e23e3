#pragma once

#include "Tovra/Shell/InstanceRequest.h"
#include "Tovra/Shell/OpenRequests.h"

#include <functional>
#include <memory>
#include <string>

namespace tovra {

// Turns the requests of later starts into windows: paths are an open-files request (their options joined
// with the launch-options file, which is read off the main thread); no paths bring back the last saved
// window when none is open, else the front window comes forward; "--new-window" opens a default window.
class OpenRequestRouter final : public InstanceRequestHandler {
public:
    struct Dependencies {
        WindowOpener* opener = nullptr;
        // Where "options.run" may be.
        std::string cachesFolder;
        // The one-time initialisation after launching; true: open a default window when nothing is saved.
        std::function<void(bool openDefaultWindow)> initialize;
        // Whether any main window is open.
        std::function<bool()> hasWindows;
        // Runs the disk work (the global queue by default); its continuation goes to the main queue.
        std::function<void(std::function<void()>)> background;
    };

    explicit OpenRequestRouter(Dependencies dependencies);
    ~OpenRequestRouter() override { *m_alive = false; }

    void openFiles(const std::vector<std::string>& paths, OpenWindowOptions options) override;
    void reopen() override;
    void openNewWindow() override;

private:
    Dependencies m_dependencies;
    // Continuations of reads that finish after the router is gone do nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tovra
