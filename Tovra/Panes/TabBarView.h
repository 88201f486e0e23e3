#pragma once

#include "Tovra/ListView/DisplayFont.h"
#include "Tovra/UI/ChromeStyle.h"
#include "Tovra/UI/InputEvent.h"
#include "TovraApi/Configuration/ConfigurationListener.h"

#include <QColor>
#include <QFont>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovra {

class Configuration;

// One tab as the bar shows it.
class TabBarItem {
public:
    virtual ~TabBarItem() = default;
    virtual std::string title() const = 0;
    // Drawn in the virtual-tab font over slanted stripes.
    virtual bool isVirtual() const = 0;
};

// The tabs of one side.
class TabBarViewDataSource {
public:
    virtual ~TabBarViewDataSource() = default;
    virtual int count() const = 0;
    virtual std::shared_ptr<TabBarItem> item(int index) const = 0;
    // −1 for none.
    virtual int activeIndex() const = 0;
};

// What the bar's gestures ask for.
class TabBarViewDelegate {
public:
    virtual ~TabBarViewDelegate() = default;
    virtual void selectTab(int index) = 0;
    // Every item in the new order, and the dragged tab's new index (which becomes the active one).
    virtual void reorderTabs(const std::vector<std::shared_ptr<TabBarItem>>& items, int activeIndex) = 0;
    // At a point in window coordinates.
    virtual void showTabMenu(int index, const QPoint& windowPosition) = 0;
    virtual void closeTab(int index) = 0;
};

// The strip above one side's panes: its tabs as equal cells, the active one in the active colours, a close
// box on the tab under the mouse (with two tabs or more). A press selects a tab and arms a drag that
// reorders on release; a click in a close box or a middle click closes; a right click asks for the menu.
// Without a data source it draws nothing and ignores the mouse.
class TabBarView : public QWidget, public ConfigurationListener {
public:
    static constexpr double textPadding = 4.0;

    struct ModeStyle {
        QFont font;
        FontMetricsValue metrics;
    };
    struct Style {
        ModeStyle normal;
        ModeStyle virtualTab;
    };

    explicit TabBarView(std::shared_ptr<Configuration> configuration, QWidget* parent = nullptr);
    ~TabBarView() override;

    void setDataSource(std::shared_ptr<TabBarViewDataSource> dataSource);
    const std::shared_ptr<TabBarViewDataSource>& dataSource() const { return m_dataSource; }
    void setDelegate(std::shared_ptr<TabBarViewDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<TabBarViewDelegate>& delegate() const { return m_delegate; }
    void setStyleOverride(std::optional<Style> style);
    const Style& style() const;

    // trunc(max line height × 1.3) + 4; 0 while hidden.
    int preferredHeight() const;
    // The tab at horizontal position x; none outside the tabs, without a data source or with no width.
    std::optional<int> tabIndexAt(double x) const;
    // The close box of a tab rectangle: a square of floor(2h / 3), centred vertically, as far from the left.
    static QRectF closeBox(const QRectF& tab);
    // The title cut with an ellipsis to fit the cell less the padding on both sides.
    static QString elidedTitle(const QString& title, const QFont& font, double cellWidth);

    // The gestures, in view coordinates.
    void updateHover(const QPointF& point);
    void mouseExited();
    void mouseDown(const QPointF& point);
    void mouseDragged(const QPointF& point);
    void mouseUp(const QPointF& point);
    void rightMouseUp(const QPointF& point, int clickCount, const QPoint& windowPosition);
    void otherMouseUp(const QPointF& point, int clickCount, std::optional<MouseButton> button);

    int overCurrentTabId() const { return m_overCurrentTabId; }
    bool overCloseButton() const { return m_overCloseButton; }
    bool pressedCloseButton() const { return m_pressedCloseButton; }
    int movingSourceTabId() const { return m_movingSourceTabId; }
    int movingCurrentTabId() const { return m_movingCurrentTabId; }
    bool isDragging() const { return m_mouseDragged; }

    // Height and drawing are stale; the style renews on its next read.
    void reloadConfiguration() override;
    void setVisible(bool visible) override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The fixed height from the fonts, once fonts may be used.
    void fitHeight();
    double tabWidth() const;
    void moveTab(int from, int to);
    void drawTabBackground(QPainter& painter, const QColor& color, bool striped, const QRectF& rect);
    void drawCloseButton(QPainter& painter, QColor background, QColor foreground, const QRectF& tab);
    void drawTitle(QPainter& painter, const TabBarItem& item, const QColor& color, const QRectF& tab);

    std::shared_ptr<Configuration> m_configuration;
    ChromeStyle<Style> m_style;
    std::shared_ptr<TabBarViewDataSource> m_dataSource;
    std::shared_ptr<TabBarViewDelegate> m_delegate;
    bool m_mouseDragged = false;
    int m_overCurrentTabId = -1;
    bool m_overCloseButton = false;
    bool m_pressedCloseButton = false;
    int m_movingSourceTabId = -1;
    int m_movingCurrentTabId = -1;
    double m_movingTabWidth = 0;
    double m_movingTabX = 0;
    double m_movingCursorXOffset = 0;
    InputEventAdapter m_input;
};

} // namespace tovra
