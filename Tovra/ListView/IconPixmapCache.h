#pragma once

#include "TovraApi/FileModel/Icon.h"
#include "TovraApi/Util/Disposable.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSizeF>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>

namespace platform {
class DispatchQueue;
}

namespace tovra {

// Turns Icon values into pixmaps for drawing, keeping each pixmap by icon, size and device-pixel ratio, so
// that drawing a row never looks a theme icon up again. Main thread only.
//
// Theme icons are looked up at once through the desktop's icon theme. Image files are read on a background
// queue: until one is read its icon draws nothing, and the image listeners tell the views to redraw.
class IconPixmapCache final {
public:
    struct Environment {
        // Reads an image file (a path on disk, or a Qt resource ":/…"); called on the background queue.
        std::function<QImage(const std::string& path)> readImage;
        // The icon theme's icon of a name; a null icon when the theme has none.
        std::function<QIcon(const QString& name)> themeIcon;
        platform::DispatchQueue* background = nullptr;
        platform::DispatchQueue* main = nullptr;
    };

    explicit IconPixmapCache(Environment environment);
    // The desktop's icon theme, files read on the global queue. A name the theme lacks (or every name, on
    // a machine without a theme) falls back to shippedIcon.
    static Environment standardEnvironment();
    // The application's own icons: a folder for "folder" and its kinds, a document for the generic icon
    // names of file types ("text-x-generic", "image-x-generic", ...); a null icon for other names.
    static QIcon shippedIcon(const QString& name);
    // The shipped icons are SVG, drawn by Qt's SVG icon engine, a plug-in that takes milliseconds to load:
    // loads it on `queue`, so that the first row drawn with one (the first window's, at start-up) finds it
    // loaded.
    static void loadShippedIconEngine(platform::DispatchQueue& queue);
    // The application's one cache.
    static IconPixmapCache& shared();

    // The icon drawn size device-independent pixels large at ratio; a null pixmap when the icon cannot be
    // drawn (no such theme icon, an unreadable file) or while its file is still being read.
    QPixmap pixmap(const Icon& icon, QSizeF size, double devicePixelRatio);
    // The size an icon comes in: an image file's pixel size, 16 × 16 for a theme icon; none while a file
    // is still being read and for an icon that cannot be drawn.
    std::optional<QSizeF> naturalSize(const Icon& icon);

    std::size_t pixmapCount() const { return m_pixmaps.size(); }

    // listener runs on the main thread each time an image file was read, so that rows that showed nothing
    // for it can be drawn again; until the returned handle is disposed.
    std::unique_ptr<Disposable> addImageListener(std::function<void()> listener);

private:
    enum class ImageStatus { reading, ready, failed };
    struct Image {
        ImageStatus status = ImageStatus::reading;
        QImage image;
    };
    using PixmapKey = std::tuple<Icon::Kind, std::string, int, int, double>;

    const Image& image(const std::string& path);
    const QIcon& themeIcon(const std::string& name);

    Environment m_environment;
    std::map<PixmapKey, QPixmap> m_pixmaps;
    std::unordered_map<std::string, Image> m_images;
    std::unordered_map<std::string, QIcon> m_themeIcons;
    std::map<std::uint64_t, std::function<void()>> m_listeners;
    std::uint64_t m_nextListener = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tovra
