#pragma once

#include "Tovra/Panes/VolumeService.h"

namespace tovra {

// Volumes through GIO: the mount that encloses a path (its name and whether it can eject); a system mount
// that GIO does not list is named from the mount table and cannot be ejected. Unmounting and ejecting
// complete on the GLib main context, which the application's event loop runs.
class GioVolumeService final : public VolumeService {
public:
    std::optional<Volume> volumeAt(const Path& path) override;
    void unmount(const Volume& volume, bool eject, Completion done) override;
};

} // namespace tovra
