/*
 * Turns the configured terminal and text editor into file paths on a background serial queue and
 * caches the results for the getters. reloadConfiguration reads the settings on the calling thread
 * and passes a job to resolve, which queues it or, in a Qt application that has not painted yet,
 * parks it in Hold. Ending the hold, by the first paint or by waitForReload, releases the parked
 * job. Two locks are involved: Hold's mutex covers the parked job and the queue pointer, m_mutex
 * the cached paths.
 */
#include "Tovra/Config/ApplicationProvisionService.h"

#include "Platform/Dispatch/SerialQueue.h"
#include "Platform/Gio/GCharPtr.h"
#include "Platform/Gio/GObjectPtr.h"
#include "Tovra/Config/EditorApplicationConfiguration.h"
#include "Tovra/Config/TerminalApplicationConfiguration.h"
#include "Tovra/UI/AfterFirstPaint.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/FileModel/FileUrl.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"

#include <QCoreApplication>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <utility>

namespace tovra {

namespace {

using platform::GCharPtr;
using platform::GObjectPtr;

std::optional<std::string> desktopEntryPath(GAppInfo* info) {
    if (!info || !G_IS_DESKTOP_APP_INFO(info))
        return std::nullopt;
    // GLib owns this string and it lives no longer than info, hence the copy below. It can be null
    // for an entry that was not loaded from a file.
    const char* path = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(info));
    if (!path)
        return std::nullopt;
    return std::string(path);
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::optional<std::string> findByFileName(const std::string& text) {
    // A name, not a path: "a/b" would reach into subfolders.
    if (text.find('/') != std::string::npos)
        return std::nullopt;
    const std::string fileName = text.ends_with(".desktop") ? text : text + ".desktop";
    std::vector<std::string> folders{std::string(g_get_user_data_dir())};
    // The user's folder is searched first, so a personal entry wins over a system one of the same
    // name. For example, "editor" becomes "editor.desktop" and is tried under the user data
    // folder's applications subfolder before the system ones.
    for (const gchar* const* dir = g_get_system_data_dirs(); *dir; ++dir)
        folders.emplace_back(*dir);
    for (const auto& folder : folders) {
        const std::string candidate = folder + "/applications/" + fileName;
        if (exists(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> findByName(const std::string& text) {
    for (const auto& info : platform::adoptObjectList<GAppInfo>(g_app_info_get_all())) {
        const char* name = g_app_info_get_name(info.get());
        // The match is exact and case-sensitive. A matching application without a desktop file is
        // passed over and the search goes on.
        if (name && text == name) {
            if (auto path = desktopEntryPath(info.get()))
                return path;
        }
    }
    return std::nullopt;
}

} // namespace

// Until a window painted: the latest resolution asked for, and the queue it goes to once the hold ends
// (none once the service is gone).
struct ApplicationProvisionService::Hold {
    std::mutex mutex;
    bool holding = true;
    platform::SerialQueue* queue = nullptr;
    std::function<void()> work;

    // May run more than once: the exchange empties work, so a second call queues nothing. Queuing
    // under the lock keeps the parked job ahead of any job that resolve sends after seeing holding
    // as false.
    void end() {
        std::lock_guard lock(mutex);
        holding = false;
        if (queue && work)
            queue->async(std::exchange(work, nullptr));
    }
};

ApplicationProvisionService::ApplicationProvisionService(ConfigurationSource configuration)
    : m_configuration(std::move(configuration)),
      m_queue(std::make_unique<platform::SerialQueue>("org.dovel.tovra.applicationProvision")) {
    if (!m_configuration)
        m_configuration = [] { return std::shared_ptr<const Configuration>(config()); };
    // Without a Qt application there is no paint to wait for, so m_hold stays null and jobs go
    // straight to the queue.
    if (QCoreApplication::instance()) {
        m_hold = std::make_shared<Hold>();
        m_hold->queue = m_queue.get();
        // The callback shares ownership of the hold and does not capture this, so it may fire
        // after the service is destroyed.
        runAfterFirstPaint([hold = m_hold] { hold->end(); });
    }
}

ApplicationProvisionService::~ApplicationProvisionService() {
    if (m_hold) {
        // Clearing the queue pointer under the lock turns a late end() into a no-op. This must
        // precede the sync below, which waits for jobs already queued, since those use this.
        std::lock_guard lock(m_hold->mutex);
        m_hold->queue = nullptr;
        m_hold->work = nullptr;
    }
    m_queue->sync([] {});
}

void ApplicationProvisionService::resolve(std::function<void()> work) {
    if (m_hold) {
        std::lock_guard lock(m_hold->mutex);
        // A later reload's resolution replaces an earlier one still held: it publishes last anyway.
        if (m_hold->holding) {
            m_hold->work = std::move(work);
            return;
        }
    }
    m_queue->async(std::move(work));
}

void ApplicationProvisionService::reloadConfiguration() {
    const auto configuration = m_configuration();
    const std::string terminal = configuration->get(TerminalApplicationConfiguration::terminal());
    const std::string textEditor = configuration->get(EditorApplicationConfiguration::textEditor());
    // The strings are captured by value, so the job never goes back to the configuration. Both
    // lookups finish before m_mutex is taken, so a getter waits only for the two assignments, not
    // for disk access.
    resolve([this, terminal, textEditor] {
        auto resolvedTerminal = findApplication(terminal);
        if (!resolvedTerminal)
            resolvedTerminal = defaultTerminal();
        auto resolvedEditor = findApplication(textEditor);
        if (!resolvedEditor)
            resolvedEditor = defaultTextEditor();
        std::lock_guard lock(m_mutex);
        // A failed lookup with no default is stored as an empty string, not as an absent value, so
        // a getter's caller must check for both.
        m_cachedTerminal = resolvedTerminal.value_or(std::string());
        m_cachedTextEditor = resolvedEditor.value_or(std::string());
    });
}

void ApplicationProvisionService::waitForReload() {
    // Without this, a job parked before the first paint would not be on the queue yet and the sync
    // would return too early.
    if (m_hold)
        m_hold->end();
    m_queue->sync([] {});
}

std::optional<std::string> ApplicationProvisionService::cachedTerminal() const {
    std::lock_guard lock(m_mutex);
    return m_cachedTerminal;
}

std::optional<std::string> ApplicationProvisionService::cachedTextEditor() const {
    std::lock_guard lock(m_mutex);
    return m_cachedTextEditor;
}

// Tries the forms from most to least specific: absolute path, file URL, desktop ID, entry file
// name, display name. An absolute path is returned without checking that it exists. A file URL
// that cannot be parsed gives up at once instead of being tried as a name.
std::optional<std::string> ApplicationProvisionService::findApplication(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    if (text.starts_with("/"))
        return text;
    if (FileUrl::hasFilePrefix(text)) {
        const auto url = FileUrl::parse(text);
        if (!url || url->path().empty())
            return std::nullopt;
        return url->path();
    }
    if (const auto info = GObjectPtr<GDesktopAppInfo>::adopt(g_desktop_app_info_new(text.c_str()))) {
        if (auto path = desktopEntryPath(G_APP_INFO(info.get())))
            return path;
    }
    if (auto path = findByFileName(text))
        return path;
    return findByName(text);
}

// Yields the path of an executable, whereas the name lookups in findApplication yield desktop
// entries, so the cached terminal can be either.
std::optional<std::string> ApplicationProvisionService::defaultTerminal() {
    const GCharPtr path(g_find_program_in_path("x-terminal-emulator"));
    if (!path)
        return std::nullopt;
    return path.str();
}

std::optional<std::string> ApplicationProvisionService::defaultTextEditor() {
    // FALSE also accepts handlers that cannot open URIs. With no default handler the result is
    // null, which desktopEntryPath turns into an absent value.
    const auto info = GObjectPtr<GAppInfo>::adopt(g_app_info_get_default_for_type("text/plain", FALSE));
    return desktopEntryPath(info.get());
}

} // namespace tovra
