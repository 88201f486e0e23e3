#pragma once

#include "Tovra/ListView/DisplayMode.h"
#include "TovraApi/Plugins/Service.h"

#include <memory>
#include <string_view>

namespace tovra {

// The table: one name column and the pane's cells.
class TableDisplayModeFactory final : public DisplayModeFactory {
public:
    std::string id() const override { return "table"; }
    std::unique_ptr<DisplayMode> make(PaneState& pane,
                                      std::shared_ptr<DisplayModeListViewDataProvider> provider,
                                      DisplayModeEnvironment environment) override;
};

// Bare names flowing down columnCount columns.
class MultiColumnDisplayModeFactory final : public DisplayModeFactory {
public:
    explicit MultiColumnDisplayModeFactory(int columnCount) : m_columnCount(columnCount) {}

    int columnCount() const { return m_columnCount; }
    std::string id() const override { return std::to_string(m_columnCount) + "column"; }
    std::unique_ptr<DisplayMode> make(PaneState& pane,
                                      std::shared_ptr<DisplayModeListViewDataProvider> provider,
                                      DisplayModeEnvironment environment) override;

private:
    int m_columnCount;
};

// Turns a saved display-mode id into its factory. Registered once with the global context.
class DisplayModeFactoryService final : public Service {
public:
    void reloadConfiguration() override {}

    // "1column" … "5column" (and "2columns" … "5columns", read as the singular) give a new multi-column
    // factory; every other id, compared exactly, gives the one shared table factory.
    std::shared_ptr<DisplayModeFactory> factory(std::string_view id) const;

    static const std::shared_ptr<TableDisplayModeFactory>& tableFactory();
};

} // namespace tovra
