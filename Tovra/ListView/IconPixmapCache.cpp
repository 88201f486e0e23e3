/*
 * Produces icon pixmaps from two sources, each with its own map in front: theme icons, found
 * synchronously, and image files, read on the background queue. A request for an unread file
 * records it as being read and returns nothing; the finished image is posted to the main queue,
 * stored, and announced to the listeners, whose next request then succeeds. The maps and listeners
 * are touched only on the main thread, so they need no lock.
 */
#include "Tovra/ListView/IconPixmapCache.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/GlobalQueue.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/UI/LocalFileDevice.h"

#include <QFile>
#include <QImageReader>
#include <QSet>
#include <cmath>
#include <memory>
#include <string>

namespace tovra {

namespace {

// Pixmaps are few (icon kinds × sizes); a cache grown past this is emptied rather than trimmed.
constexpr std::size_t maxPixmaps = 4096;
constexpr double themeIconSide = 16;

// Pictures the program ships (the colour-tag dots) are Qt resources, which only Qt's own file engine opens;
// every other path is a file on disk, opened by its bytes.
std::unique_ptr<QIODevice> openImage(const std::string& path) {
    // ":/" marks a Qt resource. Either way the caller owns the device, and null means it could not
    // be opened.
    if (!path.starts_with(":/"))
        return openLocalFileDevice(path);
    auto resource = std::make_unique<QFile>(QString::fromStdString(path));
    if (!resource->open(QIODevice::ReadOnly))
        return nullptr;
    return resource;
}

} // namespace

IconPixmapCache::IconPixmapCache(Environment environment) : m_environment(std::move(environment)) {}

IconPixmapCache::Environment IconPixmapCache::standardEnvironment() {
    return {
        [](const std::string& path) {
            const auto file = openImage(path);
            if (!file)
                return QImage();
            // The reader does not own the device, so file has to outlive it. A failed decode gives
            // a null image, which is later recorded as failed.
            QImageReader reader(file.get());
            reader.setAutoTransform(true);
            return reader.read();
        },
        [](const QString& name) {
            QIcon icon = QIcon::fromTheme(name);
            return icon.isNull() ? shippedIcon(name) : icon;
        },
        &platform::ThreadPool::global(),
        &platform::MainQueue::shared(),
    };
}

QIcon IconPixmapCache::shippedIcon(const QString& name) {
    // The generic icons of file types that the freedesktop naming scheme lists.
    static const QSet<QString> documents{
        "application-x-executable", "audio-x-generic",         "font-x-generic",
        "image-x-generic",          "package-x-generic",       "text-html",
        "text-x-generic",           "text-x-generic-template", "text-x-script",
        "video-x-generic",          "x-office-address-book",   "x-office-calendar",
        "x-office-document",        "x-office-presentation",   "x-office-spreadsheet"};
    if (name == "folder" || name.startsWith("folder-") || name == "inode-directory")
        return QIcon(QStringLiteral(":/tovra/icons/folder.svg"));
    if (documents.contains(name))
        return QIcon(QStringLiteral(":/tovra/icons/document.svg"));
    // Callers treat the null icon as "cannot be drawn".
    return {};
}

void IconPixmapCache::loadShippedIconEngine(platform::DispatchQueue& queue) {
    // The first shipped icon made loads the engine and keeps it loaded; one away from the main thread draws
    // no pixmap.
    queue.async([] { [[maybe_unused]] const QIcon loaded = shippedIcon(QStringLiteral("folder")); });
}

IconPixmapCache& IconPixmapCache::shared() {
    // Never deleted, so its pixmaps are not destroyed during static destruction, when the
    // application object is already gone.
    static auto* cache = new IconPixmapCache(standardEnvironment());
    return *cache;
}

const QIcon& IconPixmapCache::themeIcon(const std::string& name) {
    auto found = m_themeIcons.find(name);
    // Null icons are kept as well, so a name the theme lacks is looked up only once.
    if (found == m_themeIcons.end())
        found = m_themeIcons.emplace(name, m_environment.themeIcon(QString::fromStdString(name))).first;
    return found->second;
}

const IconPixmapCache::Image& IconPixmapCache::image(const std::string& path) {
    if (const auto found = m_images.find(path); found != m_images.end())
        return found->second;
    // The entry starts as "reading" before the job is queued, so further requests for the path
    // find it and start no second read. The reference stays valid while other paths are added,
    // since unordered_map does not move its elements.
    const Image& entry = m_images[path];
    // The job gets its own copies of the reader and the main queue, so it does not touch the cache
    // on the background thread. The cache is used again only on the main queue, after the alive
    // check.
    m_environment.background->async([this, path, alive = std::weak_ptr<bool>(m_alive),
                                     read = m_environment.readImage, main = m_environment.main] {
        auto image = std::make_shared<QImage>(read(path));
        main->async([this, path, alive, image] {
            if (alive.expired())
                return;
            Image& entry = m_images[path];
            entry.status = image->isNull() ? ImageStatus::failed : ImageStatus::ready;
            entry.image = std::move(*image);
            // A listener may remove itself while it runs.
            const auto listeners = m_listeners;
            // Listeners also run after a failed read. One that is removed by another during this
            // loop is still called this time, because the loop walks the copy.
            for (const auto& [id, listener] : listeners)
                listener();
        });
    });
    return entry;
}

QPixmap IconPixmapCache::pixmap(const Icon& icon, QSizeF size, double devicePixelRatio) {
    // Device pixels, rounded up: 17 wide at ratio 1.5 is 25.5, so 26. An empty size returns before
    // any lookup or file read.
    const int width = static_cast<int>(std::ceil(size.width() * devicePixelRatio));
    const int height = static_cast<int>(std::ceil(size.height() * devicePixelRatio));
    if (width <= 0 || height <= 0)
        return {};
    // The ratio is part of the key because 16 at ratio 2 and 32 at ratio 1 are both 32 pixels
    // wide, yet need pixmaps that draw at different sizes.
    PixmapKey key{icon.kind, icon.value, width, height, devicePixelRatio};
    if (const auto found = m_pixmaps.find(key); found != m_pixmaps.end())
        return found->second;

    QPixmap pixmap;
    if (icon.kind == Icon::Kind::themeName) {
        const QIcon& source = themeIcon(icon.value);
        if (!source.isNull())
            pixmap = source.pixmap(
                QSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))),
                devicePixelRatio);
    } else {
        const Image& source = image(icon.value);
        if (source.status == ImageStatus::reading)
            return {}; // not kept: asked again once the file is read
        if (source.status == ImageStatus::ready) {
            // Scaled from the full image each time, keeping its proportions: 100 × 50 asked for at
            // 32 × 32 gives 32 × 16, so the result can be smaller than the request.
            pixmap = QPixmap::fromImage(
                source.image.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            pixmap.setDevicePixelRatio(devicePixelRatio);
        }
    }
    // Emptied before the insertion, so the new pixmap stays. Null pixmaps of missing theme icons
    // and failed files are stored too and answered from the map afterwards.
    if (m_pixmaps.size() >= maxPixmaps)
        m_pixmaps.clear();
    m_pixmaps.emplace(std::move(key), pixmap);
    return pixmap;
}

std::optional<QSizeF> IconPixmapCache::naturalSize(const Icon& icon) {
    if (icon.kind == Icon::Kind::themeName) {
        if (themeIcon(icon.value).isNull())
            return std::nullopt;
        return QSizeF(themeIconSide, themeIconSide);
    }
    // Asking for the size also starts the read when the path is new.
    const Image& source = image(icon.value);
    if (source.status != ImageStatus::ready)
        return std::nullopt;
    // The ratio is the image's own, not the screen's: 64 pixels at ratio 2 measure 32.
    return QSizeF(source.image.size()) / source.image.devicePixelRatio();
}

} // namespace tovra

namespace tovra {

std::unique_ptr<Disposable> IconPixmapCache::addImageListener(std::function<void()> listener) {
    // Ids only grow, so the ordered map calls listeners in the order they were added.
    const std::uint64_t id = m_nextListener++;
    m_listeners.emplace(id, std::move(listener));
    // The weak flag lets the handle be disposed after the cache is gone.
    return std::make_unique<Internal::BlockDisposable>([this, id, alive = std::weak_ptr<bool>(m_alive)] {
        if (!alive.expired())
            m_listeners.erase(id);
    });
}

} // namespace tovra
