/*
 * Turns an icon's name or path into a small fixed-size icon.
 */
#include "Tovra/Popups/ApplicationIcon.h"

#include <QPixmap>

namespace tovra {

QIcon applicationIcon(const std::string& iconName) {
    if (iconName.empty())
        return {};
    const auto name = QString::fromStdString(iconName);
    const QIcon icon = name.startsWith('/') ? QIcon(name) : QIcon::fromTheme(name);
    if (icon.isNull())
        return {};
    // An icon made from a missing file is not null; only rendering it shows that.
    const QPixmap pixmap = icon.pixmap(16, 16);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

} // namespace tovra
