#pragma once

#include "Platform/Dispatch/DispatchQueue.h"
#include "Tovra/Panes/VolumeEjector.h"
#include "TovraApi/FileModel/File.h"

#include <functional>
#include <memory>
#include <optional>

namespace tovra {

class Configuration;
class PaneContext;
class VolumeService;

// Unmounts, or unmounts and ejects, the volume that holds a local path, reporting to a pane's status
// line under "core.unmount.message":
//   "Volume "NAME" is not ejectable." / "Volume is not ejectable."
//   "Can't unmount volume "NAME": REASON" / "Can't unmount volume: REASON"
//   "Volume "NAME" was eject." (or "unmount") / "Volume was eject." (or "unmount")
//   "There is no volume to unmount here." / "There is no disk to eject here." (no volume holds the path)
// After a successful unmount the pane goes to the configured default location. The volume is looked up on
// the background queue; the request is made on the main queue. It is also the volume ejector the
// breadcrumbs call.
class EjectVolume final : public VolumeEjector {
public:
    struct Environment {
        std::shared_ptr<VolumeService> volumes;
        // The folder a pane goes to once its volume is gone; asked on the main thread.
        std::function<std::optional<File>()> defaultLocation;
        platform::DispatchQueue* background = &platform::globalQueue();
        platform::DispatchQueue* main = &platform::mainQueue();
    };

    // GIO's volumes and the configuration's "behavior.files.defaultLocation" on the local file system (no
    // folder without a configuration).
    static Environment standardEnvironment(std::shared_ptr<const Configuration> configuration);

    explicit EjectVolume(Environment environment) : m_environment(std::move(environment)) {}

    // Any thread; returns at once. The pane is held weakly: a pane closed meanwhile hears nothing.
    void operator()(const Path& path, const std::shared_ptr<PaneContext>& pane, bool ejecting) const;
    void ejectVolume(const Path& mountPoint, std::shared_ptr<PaneContext> pane, bool eject) override {
        (*this)(mountPoint, pane, eject);
    }

private:
    Environment m_environment;
};

} // namespace tovra
