#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <optional>
#include <string>
#include <string_view>

namespace tovra {

class Action;

// Named images the application provides (the touch-bar icons of actions among them), and the image
// operations the interface shares. Main thread only.
class Images {
public:
    // Provides the image under the name (replacing an earlier one); a null icon removes it.
    static void setImage(const std::string& name, const QIcon& icon);
    static std::optional<QIcon> image(const std::string& name);

    // The image named "TouchBar_" followed by the name, if provided.
    static std::optional<QIcon> touchBarIcon(std::string_view name);
    // The image named "TouchBar_" followed by the action's identifier, if provided.
    static std::optional<QIcon> touchBarIcon(const Action& action);
    // The action's touch-bar image tinted with the accent blue (30, 151, 255), if it has one.
    static std::optional<QIcon> alternateTouchBarIcon(const Action& action);

    // A mask icon (a template: only its shape counts) tinted with the colour: a copy that is no longer a
    // mask. Any other icon is returned unchanged.
    static QIcon tint(const QIcon& icon, const QColor& color);
    // The pixmap itself when it has the size; otherwise a copy scaled to it.
    static QPixmap asImage(const QPixmap& pixmap, const QSize& size);
};

} // namespace tovra
