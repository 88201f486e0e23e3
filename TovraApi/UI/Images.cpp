/*
 * Keeps one table of named icons for the whole process and recolours template icons. The touch-bar
 * lookups by name or action end in image() with a prefixed key, so an icon meant for them has to
 * be registered under that full key. The table has no lock.
 */
#include "TovraApi/UI/Images.h"

#include "TovraApi/UI/Action.h"

#include <QPainter>
#include <map>

namespace tovra {

namespace {

std::map<std::string, QIcon, std::less<>>& registry() {
    static std::map<std::string, QIcon, std::less<>> images;
    return images;
}

const QColor alternateTint = QColor::fromRgbF(0.11764705882352941f, 0.592156862745098f, 1.0f, 1.0f);

// The sizes to render a mask icon at: those it was made with, or a common one for scalable icons.
QList<QSize> renderSizes(const QIcon& icon) {
    // Scalable icons list no sizes; without the fallback the loop in tint() would not run and its
    // result would be a null icon.
    QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty())
        sizes.append(QSize(32, 32));
    return sizes;
}

} // namespace

void Images::setImage(const std::string& name, const QIcon& icon) {
    if (icon.isNull())
        registry().erase(name);
    else
        registry().insert_or_assign(name, icon);
}

std::optional<QIcon> Images::image(const std::string& name) {
    if (const auto it = registry().find(name); it != registry().end())
        return it->second;
    return std::nullopt;
}

std::optional<QIcon> Images::touchBarIcon(std::string_view name) {
    return image("TouchBar_" + std::string(name));
}

std::optional<QIcon> Images::touchBarIcon(const Action& action) {
    return touchBarIcon(action.id());
}

std::optional<QIcon> Images::alternateTouchBarIcon(const Action& action) {
    if (const auto icon = action.touchBarIcon())
        return tint(*icon, alternateTint);
    return std::nullopt;
}

QIcon Images::tint(const QIcon& icon, const QColor& color) {
    // A result of an earlier tint() is no mask either, so tinting twice keeps the first colour.
    if (!icon.isMask())
        return icon;
    QIcon tinted;
    for (const QSize& size : renderSizes(icon)) {
        // The painter gets its own block so that painting has ended before addPixmap() takes the
        // pixmap.
        QPixmap pixmap = icon.pixmap(size);
        {
            // Source-atop: only the opaque pixels of the shape take the colour.
            QPainter painter(&pixmap);
            painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            painter.fillRect(pixmap.rect(), color);
        }
        tinted.addPixmap(pixmap);
    }
    tinted.setIsMask(false);
    return tinted;
}

QPixmap Images::asImage(const QPixmap& pixmap, const QSize& size) {
    if (pixmap.size() == size)
        return pixmap;
    // Proportions give way to the exact size: 32x16 asked for as 16x16 comes out squeezed.
    return pixmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace tovra
