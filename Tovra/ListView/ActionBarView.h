#pragma once

#include "Tovra/ListView/DisplayFont.h"
#include "TovraApi/Configuration/ConfigurationListener.h"
#include "TovraApi/UI/Hotkey.h"
#include "TovraApi/Util/CachedValue.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tovra {

class Action;
class ActionRepository;
class Configuration;
class WindowContext;

// One button of the action bar: its action, the last hotkey bound to it, and its own colours.
struct ActionBarItem {
    std::shared_ptr<Action> action;
    std::optional<Hotkey> hotkey;
    std::optional<QColor> backgroundColor;
    std::optional<QColor> textColor;

    // The items of "setup.actionBar": action identifiers, or objects with a text "id" and optional
    // "backgroundColor" and "textColor"; elements naming no action, and other values, are skipped.
    static std::vector<ActionBarItem> read(const Configuration& configuration,
                                           const ActionRepository& repository);
};

// The row of buttons along a main window's bottom edge. Each button shows its action's hotkey and name;
// a press highlights it, and a release on the same button runs the action in the front-most main window.
// Items and fonts follow the configuration lazily; showing follows "behavior.layout.showActionBar" at
// each reload.
class ActionBarView final : public QWidget, public ConfigurationListener {
public:
    struct Sources {
        std::shared_ptr<Configuration> configuration;
        std::shared_ptr<ActionRepository> repository;
        // The front-most main window; null without one.
        std::function<std::shared_ptr<WindowContext>()> activeWindow;
    };

    static constexpr double buttonSpacing = 3.0;
    static constexpr double buttonTextInsetX = 5.0;
    static constexpr double buttonTextInsetY = 3.0;
    static constexpr double buttonCornerRadius = 5.0;
    static constexpr double outerCornerRadius = 18.0;

    explicit ActionBarView(Sources sources, QWidget* parent = nullptr);

    void reloadConfiguration() override;

    // The bar's height for a font of that line height (while shown).
    static int barHeight(double lineHeight);
    // Button i of n in a bar of that size, all of one width.
    static QRectF buttonRect(int index, int count, QSizeF size);
    // The buttons for titles that need those widths (insets included): all of one width while every title
    // fits so; else each its need and an equal share of what is left, so that no title is cut while the
    // titles fit the bar together. When they do not, all of one width again.
    static std::vector<QRectF> buttonRects(const std::vector<double>& needed, QSizeF size);
    // The rectangles of the shown buttons.
    std::vector<QRectF> buttonRects();
    // The index of the button under the point, or -1.
    int itemIndex(QPointF point);

    int activeItemIndex() const { return m_activeItemIndex; }
    const std::vector<ActionBarItem>& items();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Style {
        QFont font;
        FontMetricsValue metrics;
    };
    const Style& style();
    static QString title(const ActionBarItem& item);
    void updateHeight();

    Sources m_sources;
    int m_activeItemIndex = -1;
    CachedValue<std::vector<ActionBarItem>> m_items;
    CachedValue<Style> m_style;
};

} // namespace tovra
