/*
 * Finds icons by extension through shared entries: entry() looks one up or makes it under the
 * mutex and tells its caller which happened. The caller that made the entry has to fill it;
 * loadIcon does so through the background queue and then the main queue, genericIcon on the spot.
 * The icon itself is read and stored atomically outside the mutex, so a slow look-up never holds
 * up other extensions.
 */
#include "Tovra/Panes/IconCacheImpl.h"

#include "Platform/Dispatch/GlobalQueue.h"
#include "Platform/Dispatch/MainQueue.h"

#include <QGuiApplication>
#include <QIcon>
#include <QMimeDatabase>
#include <chrono>
#include <future>
#include <map>

namespace tovra {

namespace {

bool isPlainFolder(const FileInfo& info) {
    return info.isFolder() && !info.isPackage() && !info.isApplication();
}

// QIcon's theme look-up belongs to the main thread: other threads ask it there and wait a little; without
// an answer (no event loop, shutting down) the theme counts as not having the icon.
bool themeHasIcon(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, bool> known;
    {
        // Held only around the map, here and at the end. If it were held during the wait below,
        // the main thread could block on it while the waiting thread needs the main thread to
        // answer.
        const std::lock_guard lock(mutex);
        if (const auto found = known.find(name); found != known.end())
            return found->second;
    }
    // Takes name by value because the main queue may run this after the caller has given up and
    // returned.
    const auto ask = [name] {
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
               QIcon::hasThemeIcon(QString::fromStdString(name));
    };
    bool answer = false;
    if (platform::MainQueue::isMainThread()) {
        answer = ask();
    } else {
        // Shared with the queued task, so an answer that comes after the timeout still has a
        // promise to go to.
        auto promise = std::make_shared<std::promise<bool>>();
        auto future = promise->get_future();
        platform::mainQueue().async([promise, ask] { promise->set_value(ask()); });
        const platform::BlockingScope waiting;
        // A timeout is not recorded in known, so the next call for this name asks again.
        if (future.wait_for(std::chrono::seconds(2)) != std::future_status::ready)
            return false;
        answer = future.get();
    }
    const std::lock_guard lock(mutex);
    known[name] = answer;
    return answer;
}

} // namespace

IconCacheImpl::IconCacheImpl(Environment environment) : m_environment(std::move(environment)) {}

const std::shared_ptr<IconCacheImpl>& IconCacheImpl::shared() {
    static const auto instance = std::make_shared<IconCacheImpl>();
    return instance;
}

Icon IconCacheImpl::mimeTypeIcon(const std::string& extension) {
    static const QMimeDatabase database;
    // Only the name's ending counts: for "pdf" the made-up name "x.pdf" is matched, and no file is
    // opened.
    const QMimeType type = database.mimeTypeForFile(QStringLiteral("x.") + QString::fromStdString(extension),
                                                    QMimeDatabase::MatchExtension);
    const std::string name = type.iconName().toStdString();
    if (!name.empty() && themeHasIcon(name))
        return Icon::themeName(name);
    const std::string generic = type.genericIconName().toStdString();
    return Icon::themeName(generic.empty() ? documentIcon().value : generic);
}

std::pair<std::shared_ptr<IconCacheImpl::Entry>, bool>
IconCacheImpl::entry(const std::string& extension) const {
    const std::lock_guard lock(m_mutex);
    if (const auto found = m_entries.find(extension); found != m_entries.end())
        return {found->second, false};
    // Drops whichever entry the map lists first, not the oldest. A look-up still running keeps its
    // entry alive through the shared pointer and stores into it harmlessly, while the extension
    // gets a new entry when next asked for.
    if (m_entries.size() >= maxEntries)
        m_entries.erase(m_entries.begin());
    auto made = std::make_shared<Entry>();
    m_entries.emplace(extension, made);
    return {made, true};
}

std::size_t IconCacheImpl::entryCount() const {
    const std::lock_guard lock(m_mutex);
    return m_entries.size();
}

std::optional<Icon> IconCacheImpl::loadIcon(const FileInfo& info) {
    if (isPlainFolder(info))
        return folderIcon();
    const std::string extension = info.pathExtension();
    if (extension.empty())
        return std::nullopt;
    const auto [found, isNew] = entry(extension);
    if (!isNew) {
        const auto icon = found->icon.load();
        return icon ? std::optional<Icon>(*icon) : std::nullopt;
    }
    // The job copies the environment and shares the entry, so it doesn't use this cache object,
    // which may be gone by then.
    m_environment.background->async([environment = m_environment, entry = found, extension] {
        auto icon = std::make_shared<const Icon>(environment.iconOfExtension(extension));
        environment.main->async([entry, icon = std::move(icon)] { entry->icon.store(icon); });
    });
    return std::nullopt;
}

Icon IconCacheImpl::genericIcon(const FileInfo& info) const {
    if (isPlainFolder(info))
        return folderIcon();
    const std::string extension = info.pathExtension();
    if (extension.empty())
        return documentIcon();
    const auto [found, isNew] = entry(extension);
    if (!isNew) {
        if (const auto icon = found->icon.load())
            return *icon;
        // Its background look-up is still running: look it up here too rather than answer nothing.
        return m_environment.iconOfExtension(extension);
    }
    auto icon = std::make_shared<const Icon>(m_environment.iconOfExtension(extension));
    // Later calls of loadIcon for this extension find the icon here and start no background job.
    found->icon.store(icon);
    return *icon;
}

} // namespace tovra
