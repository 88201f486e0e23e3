#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tovra {

class Path;

// The mounted volumes as the eject and unmount commands need them.
class VolumeService {
public:
    // One volume: its display name (may be missing), whether it can be ejected, and the service's own
    // reference to it.
    struct Volume {
        std::optional<std::string> name;
        bool isEjectable = false;
        std::shared_ptr<void> handle;
    };
    // Called on the main thread with the failure's description, or none on success.
    using Completion = std::function<void(const std::optional<std::string>& error)>;

    virtual ~VolumeService() = default;

    // The volume that holds path; none when nothing can be learnt about it. May block: background only.
    virtual std::optional<Volume> volumeAt(const Path& path) = 0;
    // Unmounts the volume, and with eject also ejects its disk. Main thread; returns at once.
    virtual void unmount(const Volume& volume, bool eject, Completion done) = 0;
};

} // namespace tovra
