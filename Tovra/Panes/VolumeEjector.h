#pragma once

#include "TovraApi/FileModel/Path.h"

#include <memory>

namespace tovra {

class PaneContext;

// Unmounts or ejects the volume mounted at a path and tells the pane how it went ("Volume is not
// ejectable." and the like). The breadcrumbs' eject icon calls the installed one.
class VolumeEjector {
public:
    virtual ~VolumeEjector() = default;

    // Main thread; returns at once: the volume is looked up and unmounted off the main thread. eject only
    // chooses the wording of the report (eject or unmount).
    virtual void ejectVolume(const Path& mountPoint, std::shared_ptr<PaneContext> pane, bool eject) = 0;

    // The one installed (the application installs its routine at start); null when none is. Main thread.
    static std::shared_ptr<VolumeEjector> installed();
    // Null removes it.
    static void install(std::shared_ptr<VolumeEjector> ejector);
};

} // namespace tovra
