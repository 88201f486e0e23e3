#pragma once

#include "TovraApi/Configuration/ConfigurationListener.h"

#include <QSplitter>
#include <QSplitterHandle>
#include <memory>

namespace tovra {

class Configuration;

namespace Internal {

// A splitter whose dividers are painted in the theme's "base.separator" colour.
class SeparatorSplitter : public QSplitter, public ConfigurationListener {
public:
    SeparatorSplitter(Qt::Orientation orientation, std::shared_ptr<const Configuration> configuration,
                      QWidget* parent);

    // Repaints the dividers in the current theme's colour.
    void reloadConfiguration() override;
    QColor dividerColor() const;

protected:
    QSplitterHandle* createHandle() override;

private:
    std::shared_ptr<const Configuration> m_configuration;
};

} // namespace Internal

// A split view whose dividers take the theme's separator colour and follow a theme switch.
class CustomSplitView final : public Internal::SeparatorSplitter {
public:
    CustomSplitView(Qt::Orientation orientation, std::shared_ptr<const Configuration> configuration,
                    QWidget* parent = nullptr)
        : SeparatorSplitter(orientation, std::move(configuration), parent) {}
};

// The window's split of the panes (widget 0) above the terminal area (widget 1). While the terminal area
// is collapsed to nothing, its divider shows the arrow, not the resize cursor.
class TerminalSplitView final : public Internal::SeparatorSplitter {
public:
    explicit TerminalSplitView(std::shared_ptr<const Configuration> configuration, QWidget* parent = nullptr)
        : SeparatorSplitter(Qt::Vertical, std::move(configuration), parent) {}

    bool isTerminalCollapsed() const;

protected:
    QSplitterHandle* createHandle() override;
};

} // namespace tovra
