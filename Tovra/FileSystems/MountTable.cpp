#include "Tovra/FileSystems/MountTable.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace tovra::MountTable {

namespace {

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

// A field of the table: the kernel writes space, tab, new line and backslash as "\ooo".
std::string unescaped(std::string_view field) {
    std::string text;
    text.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
            isOctal(field[i + 3])) {
            text += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                      (field[i + 3] - '0'));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

// The fields of a line, each after one space (a field may be empty).
std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const auto end = line.find(' ');
        fields.push_back(line.substr(0, end));
        if (end == std::string_view::npos)
            return fields;
        line.remove_prefix(end + 1);
    }
}

// The whole of a file of /proc, which tells no size; empty when it cannot be read.
std::string contentsOf(const char* file) {
    std::string text;
    const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return text;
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
        m_mounts = parse(contentsOf("/proc/self/mountinfo"));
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

bool guessCanEject(std::string_view mountPath, std::string_view devicePath, std::string_view typeName) {
    if (typeName == "udf" || typeName == "iso9660" || typeName == "cd9660")
        return true;
    if (typeName == "nfs" || typeName == "nfs4")
        return false;
    const auto deviceStartsWith = [&](std::string_view prefix) { return devicePath.starts_with(prefix); };
    if (deviceStartsWith("/vol/dev/diskette/") || deviceStartsWith("/dev/fd") ||
        deviceStartsWith("/dev/floppy"))
        return false;
    if (deviceStartsWith("/dev/cdrom") || deviceStartsWith("/dev/acd") || deviceStartsWith("/dev/cd"))
        return true;
    if (deviceStartsWith("/vol/"))
        return mountPath.substr(std::min<std::size_t>(1, mountPath.size())).starts_with("cdrom");
    std::string_view name = stripped(mountPath);
    if (name.size() > 1)
        name.remove_prefix(name.rfind('/') + 1);
    for (const std::string_view prefix : {"cdr", "cdwriter", "burn", "dvdr", "ipod"}) {
        if (name.starts_with(prefix))
            return true;
    }
    return false;
}

std::vector<Mount> parse(std::string_view table) {
    std::vector<Mount> mounts;
    while (!table.empty()) {
        const auto end = table.find('\n');
        const auto fields = fieldsOf(table.substr(0, end));
        table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
        // id, parent, device number, root, mount point, options, optional fields…, "-", type, source, …
        std::size_t separator = 6;
        while (separator < fields.size() && fields[separator] != "-")
            ++separator;
        if (separator + 1 >= fields.size())
            continue;
        Mount mount{unescaped(fields[4]), unescaped(fields[separator + 1]),
                    separator + 2 < fields.size() ? unescaped(fields[separator + 2]) : std::string(), false};
        mount.canEject = guessCanEject(mount.mountPath, mount.devicePath, mount.typeName);
        mounts.push_back(std::move(mount));
    }
    return mounts;
}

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
