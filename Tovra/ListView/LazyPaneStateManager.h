#pragma once

#include "Platform/Dispatch/DispatchQueue.h"
#include "Tovra/ListView/AccountNames.h"
#include "Tovra/ListView/LazyPaneStateImpl.h"
#include "TovraApi/FileModel/LazyDataProvider.h"
#include "TovraApi/UI/ListModelItem.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tovra {

class IconCache;

// A pane's store of row data that is loaded only for the rows being drawn.
class LazyPaneStateManager {
public:
    using Row = std::pair<std::int64_t, ListModelItem>; // raw index, the row

    virtual ~LazyPaneStateManager() = default;

    // The current generation. Readers take a copy (cheap) when they need it past the current call.
    virtual const LazyPaneStateImpl& mutableState() const = 0;
    // Starts a new generation of count empty entries; results of older generations are dropped.
    virtual void resetState(std::size_t count) = 0;
    // Loads rows in the background from snapshot, the state the caller read when it chose the rows.
    virtual void requestItemState(std::vector<Row> rows, LazyPaneStateImpl snapshot) = 0;
};

// Phases of a request:
//  1. main thread: requestItemState packs rows, snapshot and the store into one job on the background queue.
//  2. background: the job copies the snapshot and fills the rows in it: owner and group names (each id
//     looked up once per snapshot), the file's icon (or the icon cache's generic one), the providers'
//     images and highlighting (the last provider that answers wins) and a link's target.
//  3. main thread: the filled copy replaces the whole state when its stamp is still the current one, and
//     resultApplied runs; a result of an older generation is dropped without any other effect.
// Several jobs may run at once; a result built from an older snapshot of the same generation removes rows
// another job loaded meanwhile, which are then requested again when next drawn.
class LazyPaneStateManagerImpl final : public LazyPaneStateManager,
                                       public std::enable_shared_from_this<LazyPaneStateManagerImpl> {
public:
    struct Environment {
        platform::DispatchQueue* background = &platform::globalQueue();
        platform::DispatchQueue* main = &platform::mainQueue();
        std::shared_ptr<const IconCache> icons;
        std::vector<std::shared_ptr<LazyDataProvider>> providers;
        AccountNames accounts = AccountNames::system();
    };

    explicit LazyPaneStateManagerImpl(Environment environment);

    const LazyPaneStateImpl& mutableState() const override { return m_state; }
    void resetState(std::size_t count) override;
    void requestItemState(std::vector<Row> rows, LazyPaneStateImpl snapshot) override;

    // Called on the main thread after a result was applied: the pane redraws its list.
    void setResultApplied(std::function<void()> callback) { m_resultApplied = std::move(callback); }

private:
    static LazyPaneStateImpl load(const Environment& environment, const std::vector<Row>& rows,
                                  LazyPaneStateImpl state);
    void apply(LazyPaneStateImpl result);

    const Environment m_environment;
    LazyPaneStateImpl m_state;
    std::function<void()> m_resultApplied;
};

} // namespace tovra
