#pragma once

#include "Tovra/State/DefaultsValue.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class SerialQueue;
}

namespace tovra {

// The application's typed user-defaults store: one JSON file, defaults.json, in a folder of its own
// (the standard store's is $XDG_STATE_HOME/org.dovel.tovra/). Values live in memory; changes are written
// back on a serial background queue, several changes in one write.
//
// The file is written as configuration files are (ConfigurationFileWriter): a temporary file in the same
// folder is written, synced and renamed over it, then the folder is synced; a crash or a full disk leaves
// either the old or the new file. A symbolic link stays a link (the file it leads to is written), the
// file's mode is kept, and a file the user made read-only (no write bit, or not writable by the user) is
// not written at all, which the log says once.
// A file changed on disk since the store last read or wrote it is read again before a write: its values
// are kept (and read by the store from then on), with the keys the store changed since its last write
// made again on them; one damaged since is kept aside as at load.
//
// Loading: a missing file is an empty store. A file that does not parse, or has another form than the
// store writes, is renamed "defaults.json.corrupt-<UTC time>", named in a warning line and reported by
// loadProblem(); the store starts empty and the next write creates a new file. A file that exists but
// cannot be read (no permission, a folder of that name …) is never replaced: changes stay in memory for
// this run. Temporary files a crash left behind are removed.
//
// Every operation may be called from any thread.
class UserDefaults {
public:
    // Loads folder/defaults.json now. The folder (mode 0700) is created when the file is first written.
    explicit UserDefaults(std::string folder);
    // Writes what is pending and waits for it.
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // $XDG_STATE_HOME/org.dovel.tovra, or ~/.local/state/org.dovel.tovra when the variable is unset or not
    // an absolute path.
    static std::string standardFolder();
    // The same for a given value of XDG_STATE_HOME.
    static std::string standardFolderFor(std::optional<std::string_view> stateHome);
    // The store every accessor of the application uses, created at standardFolder() on first use.
    static std::shared_ptr<UserDefaults> standard();
    // Replaces the standard store (tests, or a shell that made its own); gives back the previous one.
    static std::shared_ptr<UserDefaults> setStandard(std::shared_ptr<UserDefaults> store);

    std::optional<DefaultsValue> object(const std::string& key) const;
    void set(const std::string& key, DefaultsValue value);
    void remove(const std::string& key);

    // Writes pending changes now and waits until they are on disk or the write failed.
    void synchronize();

    // Why the file found at load could not be used, as a sentence for the user; nothing when it loaded or
    // did not exist.
    std::optional<std::string> loadProblem() const;
    const std::string& filePath() const;

    struct State;

private:
    // Marks the values changed and schedules a write unless one is pending. Called with the lock held.
    void changed();

    std::shared_ptr<State> m_state;
    std::unique_ptr<platform::SerialQueue> m_queue;
};

} // namespace tovra
