#pragma once

#include "Tovra/ListView/SeparatorView.h"
#include "TovraApi/Configuration/ConfigurationListener.h"

#include <QScrollArea>
#include <memory>

namespace tovra {

class Configuration;

// Holds a pane's breadcrumbs: sideways scrolling without visible scroll bars (they take no room either), on
// the theme's breadcrumbs background. A wheel turn with only a vertical delta scrolls sideways by that
// delta; any other scrolls by its horizontal delta.
class BreadcrumbsScrollView final : public QScrollArea, public ConfigurationListener {
public:
    explicit BreadcrumbsScrollView(std::shared_ptr<Configuration> configuration, QWidget* parent = nullptr);

    // Takes the current theme's breadcrumbs background.
    void reloadConfiguration() override;

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    std::shared_ptr<Configuration> m_configuration;
};

// The line below a pane's breadcrumbs, in the theme's separator colour.
class BreadcrumbsSeparatorView final : public SeparatorView, public ConfigurationListener {
public:
    explicit BreadcrumbsSeparatorView(std::shared_ptr<Configuration> configuration,
                                      QWidget* parent = nullptr);
    void reloadConfiguration() override;

private:
    std::shared_ptr<Configuration> m_configuration;
};

// The line at the top of a pane's status bar, in the status bar's border colour.
class StatusBarSeparatorView final : public SeparatorView, public ConfigurationListener {
public:
    explicit StatusBarSeparatorView(std::shared_ptr<Configuration> configuration, QWidget* parent = nullptr);
    void reloadConfiguration() override;

private:
    std::shared_ptr<Configuration> m_configuration;
};

} // namespace tovra
