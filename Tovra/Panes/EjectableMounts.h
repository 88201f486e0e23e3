#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace tovra {

// Which folders are mount points of volumes that can be ejected or unmounted. Answers from a snapshot, so
// asking never touches a mount (which may hang).
class EjectableMounts {
public:
    virtual ~EjectableMounts() = default;
    virtual bool isEjectableMountPoint(const std::string& path) const = 0;

    // The desktop's mounts, from GIO's volume monitor: made on first use on the main thread, renewed
    // whenever the monitor reports a mount added, removed or changed.
    static std::shared_ptr<EjectableMounts> system();
};

// A fixed set of mount points; the system snapshot is one of these, refilled by the monitor.
class EjectableMountSet : public EjectableMounts {
public:
    bool isEjectableMountPoint(const std::string& path) const override;
    void setMountPoints(std::set<std::string> paths);

private:
    mutable std::mutex m_mutex;
    std::set<std::string> m_paths;
};

} // namespace tovra
