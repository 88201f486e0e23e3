#pragma once

#include <functional>
#include <map>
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
    // Calls changed on the main thread whenever the answers changed; the id is for unobserve.
    virtual int observe(std::function<void()> changed) = 0;
    virtual void unobserve(int id) = 0;

    // The desktop's mounts, from GIO's volume monitor, renewed whenever it reports a mount added, removed
    // or changed. The monitor starts on the main thread once a window painted (start-up does not wait
    // for it): until then the set is empty, and observers hear when it fills.
    static std::shared_ptr<EjectableMounts> system();
};

// A fixed set of mount points; the system snapshot is one of these, refilled by the monitor.
class EjectableMountSet : public EjectableMounts {
public:
    bool isEjectableMountPoint(const std::string& path) const override;
    int observe(std::function<void()> changed) override;
    void unobserve(int id) override;
    // Main thread: the observers hear of a set that differs from the last one.
    void setMountPoints(std::set<std::string> paths);

private:
    mutable std::mutex m_mutex;
    std::set<std::string> m_paths;
    std::map<int, std::function<void()>> m_observers;
    int m_nextObserver = 1;
};

} // namespace tovra
