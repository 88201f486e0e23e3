/*
 * Keeps a snapshot of mount point paths and tells observers when it changes. The system version
 * fills it from GIO's volume monitor once at start and again on each mount signal, rebuilding the
 * whole set and handing it to setMountPoints(). The mutex guards the paths alone, so look-ups may
 * come from another thread, while the observer list is unguarded and belongs to the main thread.
 */
#include "Tovra/Panes/EjectableMounts.h"

#include "Platform/Gio/GCharPtr.h"
#include "Platform/Gio/GObjectPtr.h"
#include "Tovra/UI/AfterFirstPaint.h"

#include <gio/gio.h>

namespace tovra {

bool EjectableMountSet::isEjectableMountPoint(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    return m_paths.contains(path);
}

int EjectableMountSet::observe(std::function<void()> changed) {
    const int id = m_nextObserver++;
    m_observers.emplace(id, std::move(changed));
    return id;
}

void EjectableMountSet::unobserve(int id) {
    m_observers.erase(id);
}

// The lock is released before the observers run, since one that calls isEjectableMountPoint()
// would otherwise lock the same mutex twice.
void EjectableMountSet::setMountPoints(std::set<std::string> paths) {
    {
        std::lock_guard lock(m_mutex);
        if (m_paths == paths)
            return;
        m_paths = std::move(paths);
    }
    // A copy: an observer may unobserve while it is called.
    const auto observers = m_observers;
    for (const auto& [id, changed] : observers) {
        // Skips an observer that an earlier one removed during this round.
        if (m_observers.contains(id))
            changed();
    }
}

namespace {

// Holds the monitor (GIO keeps one per process) and refills the set on each of its signals.
class SystemMounts final : public EjectableMountSet {
public:
    SystemMounts() {
        runAfterFirstPaint([this] { startMonitor(); });
    }

private:
    void startMonitor() {
        m_monitor = platform::GObjectPtr<GVolumeMonitor>::adopt(g_volume_monitor_get());
        for (const char* signal : {"mount-added", "mount-removed", "mount-changed"})
            g_signal_connect(m_monitor.get(), signal, G_CALLBACK(&SystemMounts::changed), this);
        // Mounts that already exist send no mount-added, so the first fill is made here.
        renew();
    }

    static void changed(GVolumeMonitor*, GMount*, gpointer self) {
        static_cast<SystemMounts*>(self)->renew();
    }

    void renew() {
        std::set<std::string> paths;
        GList* mounts = g_volume_monitor_get_mounts(m_monitor.get());
        for (GList* item = mounts; item; item = item->next) {
            auto* mount = G_MOUNT(item->data);
            if (!g_mount_can_eject(mount) && !g_mount_can_unmount(mount))
                continue;
            const auto root = platform::GObjectPtr<GFile>::adopt(g_mount_get_root(mount));
            // A mount without a local path gives null and is left out.
            if (const platform::GCharPtr path(g_file_get_path(root.get())); path)
                paths.insert(path.get());
        }
        g_list_free_full(mounts, g_object_unref);
        setMountPoints(std::move(paths));
    }

    // Kept for the life of the process, like this object, so the handlers never outlive it.
    platform::GObjectPtr<GVolumeMonitor> m_monitor;
};

} // namespace

std::shared_ptr<EjectableMounts> EjectableMounts::system() {
    // Never deleted, so the raw pointer held by the signal handlers stays valid until the process
    // ends.
    static const auto* mounts = new std::shared_ptr<EjectableMounts>(std::make_shared<SystemMounts>());
    return *mounts;
}

} // namespace tovra
