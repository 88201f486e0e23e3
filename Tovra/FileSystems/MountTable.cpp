#include "Tovra/FileSystems/MountTable.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <gio/gunixmounts.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tovra::MountTable {

namespace {

std::string textOf(const char* text) {
    return text ? std::string(text) : std::string();
}

// The table in the kernel's order (a later mount at the same path hides an earlier one), read anew when
// the kernel marks /proc/self/mountinfo changed (poll(2) reports POLLPRI once per change).
class Cache {
public:
    Cache() : m_changes(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)) {}
    ~Cache() {
        if (m_changes >= 0)
            ::close(m_changes);
    }
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    std::optional<Mount> at(std::string_view mountPath) {
        const std::lock_guard lock(m_mutex);
        if (!m_read || changed())
            reload();
        for (auto mount = m_mounts.rbegin(); mount != m_mounts.rend(); ++mount) {
            if (mount->mountPath == mountPath)
                return *mount;
        }
        return std::nullopt;
    }

    int readCount() {
        const std::lock_guard lock(m_mutex);
        return m_readCount;
    }

private:
    // Without the file to watch every look-up reads the table.
    bool changed() {
        if (m_changes < 0)
            return true;
        pollfd watch{m_changes, POLLPRI, 0};
        int ready;
        do {
            ready = ::poll(&watch, 1, 0);
        } while (ready < 0 && errno == EINTR);
        return ready != 0 && (ready < 0 || (watch.revents & (POLLPRI | POLLERR)) != 0);
    }

    void reload() {
        m_mounts.clear();
        GList* entries = g_unix_mounts_get(nullptr);
        for (GList* item = entries; item; item = item->next) {
            auto* entry = static_cast<GUnixMountEntry*>(item->data);
            m_mounts.push_back(
                {textOf(g_unix_mount_get_mount_path(entry)), textOf(g_unix_mount_get_fs_type(entry)),
                 textOf(g_unix_mount_get_device_path(entry)), g_unix_mount_guess_can_eject(entry) != FALSE});
        }
        g_list_free_full(entries, reinterpret_cast<GDestroyNotify>(g_unix_mount_free));
        m_read = true;
        ++m_readCount;
    }

    std::mutex m_mutex;
    const int m_changes;
    bool m_read = false;
    int m_readCount = 0;
    std::vector<Mount> m_mounts;
};

Cache& cache() {
    static Cache instance;
    return instance;
}

// path without trailing slashes ("/" stays).
std::string_view stripped(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

// The folder holding path with its links resolved, and its device; nothing for a bare name or a folder
// that cannot be read.
std::optional<std::pair<std::string, dev_t>> parentOf(std::string_view path) {
    path = stripped(path);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const std::string folder(slash == 0 ? std::string_view("/") : path.substr(0, slash));
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(folder.c_str(), nullptr),
                                                               &std::free);
    if (!resolved)
        return std::nullopt;
    struct stat record {};
    if (::lstat(resolved.get(), &record) != 0)
        return std::nullopt;
    return std::pair<std::string, dev_t>(resolved.get(), record.st_dev);
}

// The top folder of the device that holds file's folder: going up until the device changes.
std::optional<std::string> topFolderOf(const char* file) {
    auto current = parentOf(file);
    if (!current)
        return std::nullopt;
    const dev_t device = current->second;
    std::string folder = std::move(current->first);
    while (folder != "/") {
        auto parent = parentOf(folder);
        if (!parent)
            return std::nullopt;
        if (parent->second != device)
            return folder;
        folder = std::move(parent->first);
    }
    return folder;
}

} // namespace

std::optional<Mount> mountFor(const char* file) {
    if (auto mount = cache().at(file))
        return mount;
    if (const auto top = topFolderOf(file))
        return cache().at(*top);
    return std::nullopt;
}

int readCount() {
    return cache().readCount();
}

} // namespace tovra::MountTable
