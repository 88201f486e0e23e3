#include "Tovra/Panes/EjectableMounts.h"

#include "Platform/Gio/GCharPtr.h"
#include "Platform/Gio/GObjectPtr.h"

#include <gio/gio.h>

namespace tovra {

bool EjectableMountSet::isEjectableMountPoint(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    return m_paths.contains(path);
}

void EjectableMountSet::setMountPoints(std::set<std::string> paths) {
    std::lock_guard lock(m_mutex);
    m_paths = std::move(paths);
}

namespace {

// Holds the monitor (GIO keeps one per process) and refills the set on each of its signals.
class SystemMounts final : public EjectableMountSet {
public:
    SystemMounts() : m_monitor(platform::GObjectPtr<GVolumeMonitor>::adopt(g_volume_monitor_get())) {
        for (const char* signal : {"mount-added", "mount-removed", "mount-changed"})
            g_signal_connect(m_monitor.get(), signal, G_CALLBACK(&SystemMounts::changed), this);
        renew();
    }

private:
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
    static const auto* mounts = new std::shared_ptr<EjectableMounts>(std::make_shared<SystemMounts>());
    return *mounts;
}

} // namespace tovra
