#pragma once

#include "Tovra/ListView/DisplayFont.h"
#include "Tovra/UI/ChromeStyle.h"
#include "Tovra/UI/InputEvent.h"
#include "TovraApi/Configuration/ConfigurationListener.h"

#include <QFont>
#include <QWidget>
#include <memory>
#include <optional>

namespace tovra {

class Configuration;
class WindowContext;

// The title strip of a main window that draws its own title bar: the theme's title-bar colour (darker while
// the window is not active), a line along the bottom and the application's name centred. A double click
// maximises the window or restores it.
//
// Tovra windows keep the window manager's decorations, so the strip has no height unless the window is
// built with a client-drawn title bar.
class TitleView : public QWidget, public ConfigurationListener {
public:
    static constexpr int minimumHeight = 24;

    struct Style {
        QFont font;
        FontMetricsValue metrics;
    };

    explicit TitleView(std::shared_ptr<Configuration> configuration, QWidget* parent = nullptr);
    ~TitleView() override;

    void setWindowContext(std::weak_ptr<WindowContext> context);
    void setClientDrawnTitleBar(bool clientDrawn);
    bool isClientDrawnTitleBar() const { return m_clientDrawn; }
    void setStyleOverride(std::optional<Style> style);
    const Style& style() const;

    // 0 without a client-drawn title bar, else the window's title-bar area (frame height less content
    // height), at least 24.
    static int titleBarHeight(bool clientDrawn, int frameHeight, int contentHeight);
    // The height for this view's window; nothing once the window context is gone (the height stays).
    std::optional<int> preferredHeight() const;
    void updateHeight();

    // The application's display name, or "Tovra".
    static QString title();

    void reloadConfiguration() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void mouseEvent(QMouseEvent* event);

    std::shared_ptr<Configuration> m_configuration;
    std::weak_ptr<WindowContext> m_windowContext;
    bool m_clientDrawn = false;
    ChromeStyle<Style> m_style;
    InputEventAdapter m_input;
};

} // namespace tovra
