/*
 * Turns inotify events into batches of path events per subscription and hands them to the handlers
 * on the main queue. One thread polls the inotify descriptor and an eventfd, looks up who uses the
 * watch an event came from, appends to those subscriptions' pending lists and posts the lists
 * whose deadline has passed. The Core mutex guards the watches and subscriptions, which
 * subscribe() and cancel() change from other threads. Each subscription's State has a mutex of its
 * own, held around the handler; no code here takes it while holding the Core mutex.
 */
#include "Platform/FileEvents/FileEvents.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Log/Log.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

// IN_ONLYDIR makes adding a watch fail with ENOTDIR for anything but a folder. subscribe() passes
// that on, and watchTree() skips a folder that a file has replaced since it was listed.
constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                     IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// "/" already ends in the separator: "/" and "etc" give "/etc", not "//etc".
std::string joinPath(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path != "/")
        path += '/';
    path += name;
    return path;
}

// The slash check keeps siblings apart: "/a/bc" begins with "/a/b" but is not below it, while
// "/a/b/c" is. For "/" the prefix itself holds the slash, hence its own case.
bool isSameOrBelow(const std::string& path, const std::string& folder) {
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              (folder == "/" || path[folder.size()] == '/'));
}

// Roots are compared with event paths as strings, so they need one form: "/a//" becomes "/a", and
// "/" stays as it is.
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

// Shared by the subscription object, the Core's entry and the deliveries waiting on the main
// queue, so a delivery that runs after cancel() still finds the flag that stops it.
struct FileEventSubscription::State {
    std::recursive_mutex mutex; // held while the handler runs, so that cancel() can wait for it
    bool cancelled = false;
    // Counts nested deliveries: a handler that runs the main queue itself, say with runUntil(),
    // can enter deliver() again on the same thread, which the recursive mutex lets through.
    int delivering = 0;
    FileEventHandler handler;

    void deliver(const std::vector<FileEvent>& batch) {
        FileEventHandler released; // destroyed after the lock is let go
        std::lock_guard lock(mutex);
        if (cancelled)
            return;
        // Finishes a cancel() made from inside the handler. That call leaves the handler in place
        // because it is still running; the outermost delivery, back at depth 0, moves it out. As a
        // destructor this also happens when the handler throws.
        struct Depth {
            State& state;
            FileEventHandler& released;
            explicit Depth(State& s, FileEventHandler& r) : state(s), released(r) { ++state.delivering; }
            ~Depth() {
                if (--state.delivering == 0 && state.cancelled)
                    released = std::move(state.handler);
            }
        } depth(*this, released);
        handler(batch);
    }
};

// Held by FileEvents and by each subscription, so cancel() still has valid maps to work on after
// FileEvents is gone.
struct FileEvents::Core {
    // One use of a watch. The kernel names only the watch descriptor and the entry, so each user
    // keeps the folder path under which its subscription knows the folder.
    struct User {
        std::uint64_t subscription;
        std::string path;
    };
    struct Subscription {
        FileEventScope scope;
        std::string root;
        std::chrono::milliseconds latency;
        std::shared_ptr<FileEventSubscription::State> state;
        std::vector<FileEvent> pending;
        // Set by append() when `pending` gets its first event; meaningless while `pending` is
        // empty.
        SteadyClock::time_point deadline;
    };

    mutable std::mutex mutex;
    int inotifyFd = -1;
    // Kept so that subscribe() can throw it; the constructor itself doesn't report the failure.
    int initError = 0;
    int wakeFd = -1;
    std::thread thread;
    // This flag and the next are set without the mutex, each followed by wake() so that the thread
    // looks at them.
    std::atomic<bool> stopping = false;
    std::atomic<bool> overflowRequested = false;
    std::optional<std::size_t> watchLimit;
    std::unordered_map<int, std::vector<User>> watches; // by watch descriptor
    std::map<std::uint64_t, Subscription> subscriptions;
    std::uint64_t nextId = 1;

    Core() {
        // Non-blocking, because run() reads until nothing is left while it holds the mutex; a
        // blocking read would keep subscribe() and cancel() waiting.
        inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (inotifyFd < 0)
            initError = errno;
        wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }

    ~Core() {
        if (inotifyFd >= 0)
            ::close(inotifyFd);
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    void wake() {
        // The eventfd keeps the count until it is read, so a wake-up sent before the thread
        // reaches poll() is not lost.
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(wakeFd, &one, sizeof one);
    }

    // The following run with `mutex` held.

    // Adds (subscription, path) as a user of the folder's watch. Gives 0 or an errno value.
    int addWatch(std::uint64_t subscription, const std::string& path) {
        // For an inode that is already watched the kernel returns the descriptor it has, so a
        // folder covered twice lands on the same entry.
        const int wd = ::inotify_add_watch(inotifyFd, path.c_str(), kWatchMask);
        if (wd < 0)
            return errno;
        auto found = watches.find(wd);
        if (found == watches.end()) {
            // The kernel has already made the watch here, so it is taken back. With a limit of 2
            // and 2 watches held, a third folder fails, but another use of a watched one passes.
            if (watchLimit && watches.size() >= *watchLimit) {
                ::inotify_rm_watch(inotifyFd, wd);
                return ENOSPC;
            }
            found = watches.emplace(wd, std::vector<User>{}).first;
        }
        auto& users = found->second;
        // The same pair comes again when subscribe() adds the root before the tree walk does, and
        // when a walk is repeated after an overflow. A second entry would double each event.
        const bool known = std::any_of(users.begin(), users.end(), [&](const User& user) {
            return user.subscription == subscription && user.path == path;
        });
        if (!known)
            users.push_back({subscription, path});
        return 0;
    }

    // Drops the subscription's uses of folders at or below `below` (all of them when none is given);
    // a watch nobody uses any more is removed from the kernel.
    void removeUsers(std::uint64_t subscription, const std::string* below) {
        for (auto it = watches.begin(); it != watches.end();) {
            auto& users = it->second;
            std::erase_if(users, [&](const User& user) {
                return user.subscription == subscription && (!below || isSameOrBelow(user.path, *below));
            });
            if (users.empty()) {
                ::inotify_rm_watch(inotifyFd, it->first);
                // With the entry gone, handle() passes over the IN_IGNORED event that the kernel
                // sends after a removal and does not take it for a loss.
                it = watches.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Watches every folder of the tree at root for the subscription, each before listing it; entries
    // found by the listing go to `found` when given. Folders that cannot be watched are skipped; gives
    // ENOSPC when one of them failed for the watch limit, else 0.
    int watchTree(std::uint64_t subscription, const std::string& root, std::vector<FileEvent>* found) {
        int result = 0;
        std::vector<std::string> folders{root};
        while (!folders.empty()) {
            const std::string folder = std::move(folders.back());
            folders.pop_back();
            // Watching first leaves no gap: an entry made between the two steps may show up both
            // in the listing and as an event, but in the other order it could be missed
            // altogether.
            const int error = addWatch(subscription, folder);
            if (error == ENOSPC)
                result = ENOSPC;
            if (error != 0)
                continue;
            DIR* stream = ::opendir(folder.c_str());
            if (!stream)
                continue;
            while (const dirent* entry = ::readdir(stream)) {
                const std::string_view name = entry->d_name;
                if (name == "." || name == "..")
                    continue;
                std::string path = joinPath(folder, name);
                bool isFolder = entry->d_type == DT_DIR;
                // Some file systems don't fill in the type. lstat() doesn't follow a symbolic
                // link, so a link to a folder is not walked and can't lead the walk in circles.
                if (entry->d_type == DT_UNKNOWN) {
                    struct stat record {};
                    isFolder = ::lstat(path.c_str(), &record) == 0 && S_ISDIR(record.st_mode);
                }
                if (found)
                    found->push_back({path, FileEventKind::created});
                if (isFolder)
                    folders.push_back(std::move(path));
            }
            ::closedir(stream);
        }
        return result;
    }

    void append(Subscription& subscription, FileEvent event) {
        // Later events don't move the deadline, so a steady stream can't hold a batch back. With a
        // latency of 250 ms, events at 0 and 200 ms both go out at 250 ms.
        if (subscription.pending.empty())
            subscription.deadline = SteadyClock::now() + subscription.latency;
        subscription.pending.push_back(std::move(event));
    }

    void reportWatchLimit(Subscription& subscription, const std::string& path) {
        logWarning("Can't watch " + path + " for changes: the limit of inotify watches is reached");
        // Names the subscription's root rather than `path`, as a rescan covers everything below
        // the root.
        append(subscription, {subscription.root, FileEventKind::rescan});
    }

    // The watch of a subscription's own folder went without a word about the folder (unmounted, or the
    // kernel dropped it): the folder is reported removed.
    void reportLoss(const User& user) {
        const auto found = subscriptions.find(user.subscription);
        if (found == subscriptions.end() || user.path != found->second.root)
            return;
        const auto& pending = found->second.pending;
        const FileEvent removed{user.path, FileEventKind::removed};
        // A deleted folder gives IN_DELETE_SELF and then IN_IGNORED. The first has already queued
        // `removed`, so while that is pending the second adds nothing.
        if (std::find(pending.begin(), pending.end(), removed) == pending.end())
            append(found->second, removed);
    }

    void handleOverflow() {
        for (auto& [id, subscription] : subscriptions) {
            append(subscription, {subscription.root, FileEventKind::rescan});
            // Folders made while events were being lost have no watch yet; the walk adds those and
            // leaves known ones as they are. Nothing is collected, since the rescan already covers
            // the contents.
            if (subscription.scope == FileEventScope::tree && watchTree(id, subscription.root, nullptr) != 0)
                logWarning("Can't watch all of " + subscription.root +
                           " for changes: the limit of inotify watches is reached");
        }
    }

    void handle(const inotify_event& event) {
        if (event.mask & IN_Q_OVERFLOW) {
            handleOverflow();
            return;
        }
        const auto watch = watches.find(event.wd);
        if (watch == watches.end())
            return;
        if (event.mask & IN_IGNORED) { // the kernel dropped the watch: folder gone or unmounted
            const std::vector<User> users = std::move(watch->second);
            watches.erase(watch);
            for (const User& user : users)
                reportLoss(user);
            return;
        }
        // The kernel pads the name with null bytes, so `len` can exceed its length: "a.txt" may
        // come with a `len` of 16 and must give 5 characters. No name means the event is about the
        // watched folder itself.
        const std::string name =
            event.len > 0 ? std::string(event.name, ::strnlen(event.name, event.len)) : std::string();
        const std::vector<User> users = watch->second; // watching new folders changes `watches`
        for (const User& user : users) {
            const auto found = subscriptions.find(user.subscription);
            if (found == subscriptions.end())
                continue;
            Subscription& subscription = found->second;
            if (name.empty()) {
                // About the folder itself: its parent reports it too, unless it is the subscription's own.
                if (user.path != subscription.root)
                    continue;
                // IN_UNMOUNT isn't in kWatchMask; the kernel sends it unasked.
                if (event.mask & (IN_DELETE_SELF | IN_UNMOUNT))
                    append(subscription, {user.path, FileEventKind::removed});
                else if (event.mask & IN_MOVE_SELF)
                    append(subscription, {user.path, FileEventKind::renamed});
                else if (event.mask & (IN_ATTRIB | IN_MODIFY))
                    append(subscription, {user.path, FileEventKind::modified});
                continue;
            }
            const std::string path = joinPath(user.path, name);
            // The first match decides the kind. A rename inside watched folders gives two
            // `renamed` events, one for the old path and one for the new.
            if (event.mask & IN_CREATE)
                append(subscription, {path, FileEventKind::created});
            else if (event.mask & IN_DELETE)
                append(subscription, {path, FileEventKind::removed});
            else if (event.mask & (IN_MOVED_FROM | IN_MOVED_TO))
                append(subscription, {path, FileEventKind::renamed});
            else if (event.mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB))
                append(subscription, {path, FileEventKind::modified});

            if (subscription.scope != FileEventScope::tree || !(event.mask & IN_ISDIR))
                continue;
            if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
                std::vector<FileEvent> found;
                // When a/b/c is made in one go, b and c may exist before `a` has a watch, so no
                // event tells of them; the walk finds and reports them.
                const int error = watchTree(user.subscription, path, &found);
                for (auto& entry : found)
                    append(subscription, std::move(entry));
                if (error == ENOSPC)
                    reportWatchLimit(subscription, path);
            } else if (event.mask & (IN_MOVED_FROM | IN_DELETE)) {
                // The watch follows the folder, so without this it would go on reporting under the
                // old path. When /r/a is renamed to /r/b, this drops the uses at and below /r/a,
                // and the IN_MOVED_TO event then adds them under /r/b.
                removeUsers(user.subscription, &path);
            }
        }
    }

    // Takes the batches whose time is up. Gives the time until the next one closes, or -1.
    int takeDueBatches(
        std::vector<std::pair<std::shared_ptr<FileEventSubscription::State>, std::vector<FileEvent>>>& due) {
        const auto now = SteadyClock::now();
        std::optional<SteadyClock::time_point> next;
        for (auto& [id, subscription] : subscriptions) {
            if (subscription.pending.empty())
                continue;
            // Only collected here: the caller posts them once the mutex is released. Emptying
            // `pending` makes the next event start a new deadline.
            if (subscription.deadline <= now)
                due.emplace_back(subscription.state, std::exchange(subscription.pending, {}));
            else if (!next || subscription.deadline < *next)
                next = subscription.deadline;
        }
        if (!next)
            return -1;
        // Rounded up, because poll() counts whole milliseconds: 0.4 ms cut to 0 would make the
        // loop spin until the deadline, and 1.2 ms becomes 2.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
        return static_cast<int>(std::max<decltype(wait)>(wait, 1));
    }

    void run() {
        // Events are read in place through a cast pointer, so the buffer needs their alignment.
        alignas(inotify_event) char buffer[64 * 1024];
        int timeout = -1;
        while (!stopping) {
            // Built anew each time, so that `revents` is 0 when a signal interrupts poll().
            pollfd fds[2] = {{inotifyFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
            if (::poll(fds, 2, timeout) < 0 && errno != EINTR) {
                logError(std::string("File events stopped: poll failed: ") + std::strerror(errno));
                return;
            }
            if (fds[1].revents & POLLIN) {
                std::uint64_t count = 0;
                // Reading sets the count back to 0; otherwise poll() would return at once from
                // then on.
                [[maybe_unused]] auto ignored = ::read(wakeFd, &count, sizeof count);
            }
            std::vector<std::pair<std::shared_ptr<FileEventSubscription::State>, std::vector<FileEvent>>> due;
            {
                std::lock_guard lock(mutex);
                if (overflowRequested.exchange(false))
                    handleOverflow();
                for (;;) {
                    // read() returns whole events only, so the inner loop ends exactly at
                    // `length`. The outer one stops when the queue is empty and the non-blocking
                    // read fails.
                    const ssize_t length = ::read(inotifyFd, buffer, sizeof buffer);
                    if (length <= 0)
                        break;
                    for (ssize_t offset = 0; offset < length;) {
                        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                        handle(*event);
                        // Events vary in size: a header of 16 bytes with a `len` of 16 puts the
                        // next one 32 bytes on.
                        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                    }
                }
                timeout = takeDueBatches(due);
            }
            for (auto& [state, batch] : due)
                mainQueue().async([state = state, batch = std::move(batch)] { state->deliver(batch); });
        }
    }
};

FileEvents& FileEvents::shared() {
    static auto* events = new FileEvents(); // its thread runs for the life of the process
    return *events;
}

FileEvents::FileEvents() : m_core(std::make_shared<Core>()) {}

FileEvents::~FileEvents() {
    // Set before wake(), so the woken thread sees it. The thread uses the Core by plain reference,
    // so it must be joined before m_core is let go. Batches that are not yet due are not
    // delivered.
    m_core->stopping = true;
    m_core->wake();
    if (m_core->thread.joinable())
        m_core->thread.join();
}

std::unique_ptr<FileEventSubscription> FileEvents::subscribe(const std::string& path, FileEventScope scope,
                                                             FileEventHandler handler,
                                                             std::chrono::milliseconds latency) {
    Core& core = *m_core;
    // Held for the whole call, so the thread handles no event until the watches are complete or a
    // failed attempt has been undone.
    std::lock_guard lock(core.mutex);
    if (core.inotifyFd < 0)
        throw std::system_error(core.initError, std::generic_category(), "inotify_init1");

    auto state = std::make_shared<FileEventSubscription::State>();
    state->handler = std::move(handler);
    const std::uint64_t id = core.nextId++;
    const std::string root = withoutTrailingSlashes(path);
    core.subscriptions.emplace(id, Core::Subscription{scope, root, latency, state, {}, {}});

    // The root is tried on its own because watchTree() skips folders it can't watch and reports
    // only ENOSPC; a missing root has to throw ENOENT.
    int error = core.addWatch(id, root);
    if (error == 0 && scope == FileEventScope::tree && core.watchTree(id, root, nullptr) == ENOSPC)
        error = ENOSPC;
    if (error != 0) {
        // Also drops the part of the tree that was watched before the failure.
        core.removeUsers(id, nullptr);
        core.subscriptions.erase(id);
        throw std::system_error(error, std::generic_category(), "inotify_add_watch " + root);
    }
    // The first subscription that succeeds starts the thread; later ones share it.
    if (!core.thread.joinable())
        core.thread = std::thread([&core] { core.run(); });
    return std::make_unique<FileEventSubscription>(m_core, id, std::move(state));
}

// A shared folder counts once: two tree subscriptions on the same 5 folders give 5, not 10.
std::size_t FileEvents::watchCount() const {
    std::lock_guard lock(m_core->mutex);
    return m_core->watches.size();
}

void FileEvents::simulateOverflow() {
    // The thread does the work on its next pass. If none has started yet, the flag and the eventfd
    // count wait for it.
    m_core->overflowRequested = true;
    m_core->wake();
}

void FileEvents::setWatchLimit(std::optional<std::size_t> limit) {
    std::lock_guard lock(m_core->mutex);
    // Watches already held stay, even when there are more than the new limit.
    m_core->watchLimit = limit;
}

FileEventSubscription::FileEventSubscription(std::shared_ptr<FileEvents::Core> core, std::uint64_t id,
                                             std::shared_ptr<State> state)
    : m_core(std::move(core)), m_id(id), m_state(std::move(state)) {}

FileEventSubscription::~FileEventSubscription() {
    cancel();
}

void FileEventSubscription::cancel() {
    FileEventHandler released; // destroyed last, outside both locks
    {
        // Waits here while another thread runs the handler; a call from the handler itself gets
        // straight through and finds `delivering` above 0.
        std::lock_guard lock(m_state->mutex);
        if (m_state->cancelled)
            return;
        m_state->cancelled = true;
        if (m_state->delivering == 0)
            released = std::move(m_state->handler);
    }
    // Until the entry is erased the thread may still collect and post batches for it, but
    // deliver() now turns them away.
    std::lock_guard lock(m_core->mutex);
    m_core->removeUsers(m_id, nullptr);
    m_core->subscriptions.erase(m_id);
}

} // namespace platform
