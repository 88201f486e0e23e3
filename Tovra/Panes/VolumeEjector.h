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

    // The one installed, or the standard routine over GIO's volumes when none was. Main thread.
    static std::shared_ptr<VolumeEjector> installed();
    // Null goes back to the standard routine.
    static void install(std::shared_ptr<VolumeEjector> ejector);
};

} // namespace tovra
