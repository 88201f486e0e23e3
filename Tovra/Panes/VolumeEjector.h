#pragma once

#include "TovraApi/FileModel/Path.h"

#include <memory>

namespace tovra {

class PaneContext;

// Unmounts or ejects the volume mounted at a path and tells the pane how it went. The application installs
// one at start-up; until then eject requests are dropped.
class VolumeEjector {
public:
    virtual ~VolumeEjector() = default;

    // Called on a background queue. When the volume at mountPoint cannot be ejected, shows the pane the
    // notification "Volume is not ejectable." (or with its name: Volume "Name" is not ejectable.);
    // otherwise unmounts it and reports the outcome to the pane. eject only chooses the wording of that
    // report (eject or unmount).
    virtual void ejectVolume(const Path& mountPoint, std::shared_ptr<PaneContext> pane, bool eject) = 0;

    // Any thread.
    static std::shared_ptr<VolumeEjector> installed();
    static void install(std::shared_ptr<VolumeEjector> ejector);
};

} // namespace tovra
