#include "Tovra/State/UserDefaults.h"

#include "Platform/Dispatch/SerialQueue.h"
#include "Platform/Log/Log.h"
#include "Tovra/Config/ConfigurationFileWriter.h"
#include "Tovra/State/DefaultsJson.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/Path.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovra {

namespace {

constexpr const char* fileName = "defaults.json";
constexpr const char* tempPrefix = "defaults.json.tmp-";

std::string errorText(int number) {
    return TovraError::posixRaw(number).description();
}

// A file descriptor closed on scope exit, unless close() was called and checked.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now; false with errno set when close(2) reports a failure.
    bool close() { return ::close(std::exchange(m_fd, -1)) == 0; }

private:
    int m_fd;
};

// Creates folder and its missing parents with mode 0700. False with errno set on failure.
bool makeFolders(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return true;
        errno = ENOTDIR;
        return false;
    }
    if (errno != ENOENT)
        return false;
    const auto slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(folder.substr(0, slash)))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// Outcome of reading the file at load.
struct ReadResult {
    enum class Kind { missing, read, unreadable } kind;
    std::string bytes;
    int error = 0;
};

ReadResult readFile(const std::string& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) {
        const int error = errno;
        if (error == ENOENT)
            return {ReadResult::Kind::missing, {}, 0};
        return {ReadResult::Kind::unreadable, {}, error};
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return {ReadResult::Kind::unreadable, {}, errno};
    if (!S_ISREG(info.st_mode))
        return {ReadResult::Kind::unreadable, {}, S_ISDIR(info.st_mode) ? EISDIR : EINVAL};
    ReadResult result{ReadResult::Kind::read, {}, 0};
    char buffer[65536];
    while (true) {
        const auto count = ::read(fd.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return {ReadResult::Kind::unreadable, {}, errno};
        }
        if (count == 0)
            return result;
        result.bytes.append(buffer, std::size_t(count));
    }
}

std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

// Renames path to a free "<path>.corrupt-<UTC time>[-n]" name; the name, or nothing with errno set.
std::optional<std::string> moveAside(const std::string& path) {
    const std::string base = path + ".corrupt-" + utcStamp();
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const std::string target = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return target;
        if (errno != EEXIST)
            return std::nullopt;
    }
    errno = EEXIST;
    return std::nullopt;
}

void removeStaleTempFiles(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::string_view(entry->d_name).starts_with(tempPrefix))
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace

struct UserDefaults::State {
    std::string folder;
    std::string path;

    mutable std::mutex mutex;
    DefaultsValue::Dictionary values;
    // The file's bytes as last read or written; none while no file is known to be there.
    std::optional<std::string> knownBytes;
    // The keys set or removed since they were last written, with the number of the change.
    std::map<std::string, std::uint64_t> changedKeys;
    std::uint64_t changes = 0;
    bool dirty = false;
    bool flushScheduled = false;
    // False when the file found at load must not be replaced.
    bool writable = true;
    std::optional<std::string> loadProblem;

    void load();
    // Writes the values if they changed since the last write. Runs on the store's queue only. A file that
    // changed on disk since it was last read or written is read again first: its values stay, with the
    // keys this store changed since its last write made again on them.
    void flush();
    // What the file holds now when it is not what the store last read or wrote and decodes; none else.
    std::optional<DefaultsValue::Dictionary> changedOnDisk(const std::optional<std::string>& known) const;
    // Marks a key changed. Called with the lock held.
    void touched(const std::string& key) { changedKeys.insert_or_assign(key, ++changes); }
    // The file a write replaces: path, or where the link at path leads.
    std::string target() const;
    // Writes the file as configuration files are written (a link stays a link, the mode is kept, a hard link
    // is written in place); nothing over a read-only file, said once in the log.
    bool writeFile(const std::string& bytes);
    bool readOnlyReported = false;
};

void UserDefaults::State::load() {
    removeStaleTempFiles(folder);
    for (const auto& leftover : ConfigurationFileWriter::leftovers(Path::get(target())))
        ::unlink(leftover.rawValue().c_str());
    const auto read = readFile(path);
    switch (read.kind) {
    case ReadResult::Kind::missing:
        return;
    case ReadResult::Kind::unreadable:
        writable = false;
        loadProblem = "The user defaults file " + path + " can't be read (" + errorText(read.error) +
                      "). Window positions and other state will not be saved.";
        platform::logWarning(*loadProblem);
        return;
    case ReadResult::Kind::read:
        break;
    }
    const auto json = DefaultsJson::parse(read.bytes);
    if (!json.is_discarded()) {
        if (auto decoded = DefaultsJson::decodeDictionary(json)) {
            values = std::move(*decoded);
            knownBytes = read.bytes;
            return;
        }
    }
    if (const auto aside = moveAside(path)) {
        loadProblem = "The user defaults file was damaged and has been moved to " + *aside +
                      ". Tovra starts with default settings.";
    } else {
        writable = false;
        loadProblem = "The user defaults file " + path + " is damaged and can't be moved aside (" +
                      errorText(errno) + "). Window positions and other state will not be saved.";
    }
    platform::logWarning(*loadProblem);
}

std::optional<DefaultsValue::Dictionary>
UserDefaults::State::changedOnDisk(const std::optional<std::string>& known) const {
    const auto now = readFile(path);
    if (now.kind != ReadResult::Kind::read || (known && now.bytes == *known))
        return std::nullopt;
    const auto json = DefaultsJson::parse(now.bytes);
    auto decoded = json.is_discarded() ? std::nullopt : DefaultsJson::decodeDictionary(json);
    if (!decoded) {
        // Damaged since: kept aside as at load, never written over.
        if (const auto aside = moveAside(path))
            platform::logWarning("The user defaults file " + path + " was damaged and has been moved to " +
                                 *aside);
    }
    return decoded;
}

void UserDefaults::State::flush() {
    DefaultsValue::Dictionary snapshot;
    std::optional<std::string> known;
    std::uint64_t upTo = 0;
    {
        std::lock_guard lock(mutex);
        flushScheduled = false;
        if (!dirty || !writable)
            return;
        snapshot = values;
        known = knownBytes;
        upTo = changes;
        dirty = false;
    }
    // Never built on an older read: what changed on disk since stays, under this store's own changes.
    if (auto onDisk = changedOnDisk(known)) {
        std::lock_guard lock(mutex);
        for (const auto& [key, change] : changedKeys) {
            const auto mine = values.find(key);
            if (mine != values.end())
                onDisk->insert_or_assign(key, mine->second);
            else
                onDisk->erase(key);
        }
        values = *onDisk;
        snapshot = std::move(*onDisk);
        upTo = changes;
        platform::logInfo("The user defaults file " + path + " changed on disk: its values are kept");
    }
    const std::string bytes = DefaultsJson::encode(snapshot).dump(1, '\t') + "\n";
    const bool written = writeFile(bytes);
    std::lock_guard lock(mutex);
    if (!written) {
        // The next change or synchronize() tries again.
        dirty = true;
        return;
    }
    knownBytes = bytes;
    std::erase_if(changedKeys, [&](const auto& entry) { return entry.second <= upTo; });
}

std::string UserDefaults::State::target() const {
    // A link stays a link: what it leads to is written, even a file not made yet.
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {
        if (char* real = ::realpath(current.c_str(), nullptr)) {
            std::string found = real;
            std::free(real);
            return found;
        }
        char link[PATH_MAX];
        const auto size = ::readlink(current.c_str(), link, sizeof link - 1);
        if (size <= 0)
            return current;
        const std::string next(link, std::size_t(size));
        current = next.starts_with('/') ? next : current.substr(0, current.find_last_of('/') + 1) + next;
    }
    return path;
}

bool UserDefaults::State::writeFile(const std::string& bytes) {
    if (!makeFolders(folder)) {
        platform::logWarning("Can't save user defaults to " + path + ": creating the folder failed (" +
                             errorText(errno) + ")");
        return false;
    }
    const std::string file = target();
    // A file the user made read-only is theirs to keep as it is, for root too.
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ((info.st_mode & 0222) == 0 || ::access(file.c_str(), W_OK) != 0)) {
        if (!readOnlyReported)
            platform::logWarning("The user defaults file " + file +
                                 " is read-only: window positions and other state are not saved to it");
        readOnlyReported = true;
        return false;
    }
    try {
        ConfigurationFileWriter::write(Path::get(file), bytes);
    } catch (const TovraError& error) {
        platform::logWarning("Can't save user defaults to " + file + ": " + error.description());
        return false;
    }
    readOnlyReported = false;
    return true;
}

UserDefaults::UserDefaults(std::string folder)
    : m_state(std::make_shared<State>()),
      m_queue(std::make_unique<platform::SerialQueue>("org.dovel.tovra.userDefaults")) {
    while (folder.size() > 1 && folder.ends_with('/'))
        folder.pop_back();
    m_state->folder = std::move(folder);
    m_state->path = m_state->folder + "/" + fileName;
    m_state->load();
}

UserDefaults::~UserDefaults() {
    synchronize();
}

std::string UserDefaults::standardFolder() {
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    return standardFolderFor(stateHome ? std::optional<std::string_view>(stateHome) : std::nullopt);
}

std::string UserDefaults::standardFolderFor(std::optional<std::string_view> stateHome) {
    std::string base = stateHome && stateHome->starts_with('/')
                           ? std::string(*stateHome)
                           : Path::userHome().rawValue() + "/.local/state";
    if (base.size() > 1 && base.ends_with('/'))
        base.pop_back();
    return base + "/org.dovel.tovra";
}

namespace {

std::mutex standardMutex;
std::shared_ptr<UserDefaults> standardStore;

} // namespace

std::shared_ptr<UserDefaults> UserDefaults::standard() {
    std::lock_guard lock(standardMutex);
    if (!standardStore)
        standardStore = std::make_shared<UserDefaults>(standardFolder());
    return standardStore;
}

std::shared_ptr<UserDefaults> UserDefaults::setStandard(std::shared_ptr<UserDefaults> store) {
    std::lock_guard lock(standardMutex);
    return std::exchange(standardStore, std::move(store));
}

std::optional<DefaultsValue> UserDefaults::object(const std::string& key) const {
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->values.find(key);
    if (found == m_state->values.end())
        return std::nullopt;
    return found->second;
}

void UserDefaults::set(const std::string& key, DefaultsValue value) {
    std::lock_guard lock(m_state->mutex);
    m_state->values.insert_or_assign(key, std::move(value));
    m_state->touched(key);
    changed();
}

void UserDefaults::remove(const std::string& key) {
    std::lock_guard lock(m_state->mutex);
    m_state->touched(key);
    if (m_state->values.erase(key) > 0)
        changed();
}

void UserDefaults::changed() {
    m_state->dirty = true;
    if (m_state->writable && !m_state->flushScheduled) {
        m_state->flushScheduled = true;
        m_queue->async([state = m_state] { state->flush(); });
    }
}

void UserDefaults::synchronize() {
    m_queue->sync([state = m_state] { state->flush(); });
}

std::optional<std::string> UserDefaults::loadProblem() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->loadProblem;
}

const std::string& UserDefaults::filePath() const {
    return m_state->path;
}

} // namespace tovra
