/*
 * Gives access to what a pane's view needs besides the rows: the display mode factory, the table
 * columns and the lazily managed state, along with the list model itself. Code works against the
 * abstract PaneState, while PaneStateImpl simply stores the parts. Setters replace a value and
 * notify nobody.
 */
#pragma once

#include "Tovra/ListView/DisplayMode.h"
#include "Tovra/ListView/LazyPaneStateManager.h"
#include "Tovra/ListView/TableColumnState.h"

#include <memory>
#include <vector>

namespace tovra {

class MutableListModel;

// A pane's view state beside its list model.
class PaneState {
public:
    virtual ~PaneState() = default;

    // A const state still hands out a modifiable model; const covers only which objects the state
    // refers to.
    virtual MutableListModel& model() const = 0;
    virtual const std::shared_ptr<DisplayModeFactory>& displayModeFactory() const = 0;
    virtual void setDisplayModeFactory(std::shared_ptr<DisplayModeFactory> factory) = 0;
    // The reference shows the current list, so elements and iterators taken from it do not survive
    // a call to setColumns().
    virtual const std::vector<std::shared_ptr<TableColumnState>>& columns() const = 0;
    virtual void setColumns(std::vector<std::shared_ptr<TableColumnState>> columns) = 0;
    virtual LazyPaneStateManager& lazyState() const = 0;
};

class PaneStateImpl final : public PaneState {
public:
    // The model must not be null, since model() dereferences it unchecked. Columns start out empty
    // until setColumns() is called.
    PaneStateImpl(std::shared_ptr<MutableListModel> model,
                  std::shared_ptr<DisplayModeFactory> displayModeFactory,
                  LazyPaneStateManagerImpl::Environment lazyEnvironment)
        : m_model(std::move(model)), m_displayModeFactory(std::move(displayModeFactory)),
          m_lazyState(std::make_shared<LazyPaneStateManagerImpl>(std::move(lazyEnvironment))) {}

    MutableListModel& model() const override { return *m_model; }
    const std::shared_ptr<DisplayModeFactory>& displayModeFactory() const override {
        return m_displayModeFactory;
    }
    void setDisplayModeFactory(std::shared_ptr<DisplayModeFactory> factory) override {
        m_displayModeFactory = std::move(factory);
    }
    const std::vector<std::shared_ptr<TableColumnState>>& columns() const override { return m_columns; }
    void setColumns(std::vector<std::shared_ptr<TableColumnState>> columns) override {
        m_columns = std::move(columns);
    }
    // Returns the concrete type, so callers holding a PaneStateImpl need no cast.
    LazyPaneStateManagerImpl& lazyState() const override { return *m_lazyState; }

private:
    std::shared_ptr<MutableListModel> m_model;
    std::shared_ptr<DisplayModeFactory> m_displayModeFactory;
    std::vector<std::shared_ptr<TableColumnState>> m_columns;
    std::shared_ptr<LazyPaneStateManagerImpl> m_lazyState;
};

} // namespace tovra
