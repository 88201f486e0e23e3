#pragma once

#include "Platform/Uuid/Uuid.h"
#include "Tovra/Panes/ListModelConfiguration.h"
#include "Tovra/Panes/ListModelFileWatcherState.h"
#include "Tovra/Panes/ListModelLoader.h"
#include "Tovra/Panes/ListModelState.h"
#include "Tovra/Panes/ListQuickSelectState.h"
#include "Tovra/Panes/PaneModelHandler.h"
#include "Tovra/Panes/PreservedStateCapture.h"
#include "Tovra/Panes/QuickSelectSnapshot.h"
#include "TovraApi/UI/MutableListModel.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tovra {

// The list model of one pane. Everything here runs on the main thread; the file system is touched
// only by background work:
//
// 1. load() and refresh() hand a location to the ListModelLoader, which lists it on the global queue
//    and answers on the main queue (a newer load silences an older one).
// 2. The listed folder is applied through a calculation (ListCalculation) on the global queue with
//    copies of the configuration, ordering, quick select and a preserved state; the result comes
//    back on the main queue and is dropped unless its calculation token is still the active one and,
//    for a loaded folder, its application id is still the pending one. Any newer calculation (hidden
//    files, ordering, quick select) replaces the token; while a loaded folder is pending, that newer
//    calculation is of the pending folder, so the change never brings back the folder left behind.
// 3. A large new location shows a provisional state first (the first screenful in final order) under
//    the same tokens; the loading indication, the watcher, folderApplied and the after-refresh block
//    wait for the full state, to which a cursor or selection changed meanwhile moves by raw index.
// 4. With useFileWatcher, every applied folder is watched and each event refreshes it.
// 5. The last load() wins: a refresh asked for while a load is listed or applied does not replace it
//    (it would list the folder being left); it runs once the loaded folder is applied.
//
// Indices from callers are checked: a cursor outside -1 ..< count is ignored, rows outside the list
// are dropped from selections, and reading a row outside the list throws TovraError.
class MutableListModelImpl final : public MutableListModel {
public:
    struct Options {
        // Captures cursor and selection across recalculations; none: the standard preserved states.
        std::shared_ptr<const PreservedStateCapture> preservedStates;
        // The quick-select value (query and matcher); none: queries match everything.
        std::unique_ptr<ListQuickSelectState> quickSelect;
        // Lists with more kept entries than this show the first provisionalRows rows early.
        std::size_t provisionalThreshold = 2000;
        std::size_t provisionalRows = 200;
    };

    MutableListModelImpl(std::shared_ptr<PaneModelHandler> handler, Options options);
    explicit MutableListModelImpl(std::shared_ptr<PaneModelHandler> handler)
        : MutableListModelImpl(std::move(handler), Options{}) {}
    ~MutableListModelImpl() override;

    // --- ListModel ---
    std::optional<FileInfo> folderInfo() const override;
    std::int64_t count() const override { return m_state.count(); }
    bool showHiddenFiles() const override { return m_configuration.showHiddenFiles; }
    ListOrdering ordering() const override { return m_ordering; }
    ListModelItem item(std::int64_t index) const override;
    std::int64_t currentIndex() const override { return m_state.currentIndex; }
    std::int64_t selectedCount() const override;
    std::vector<std::int64_t> selectedIndices() const override;
    bool isSelected(std::int64_t index) const override;
    std::int64_t rawIndex(std::int64_t index) const override;

    // --- MutableListModel ---
    void setShowHiddenFiles(bool show) override;
    MutableQuickSelectState& mutableQuickSelect() override;
    void setOrdering(const ListOrdering& ordering) override;
    void refresh(bool force, const std::optional<std::string>& nameToSelect) override;
    void load(const std::shared_ptr<FilePointer>& ptr,
              const std::optional<std::string>& nameToSelect) override;
    void setCurrentIndex(std::int64_t index) override;
    bool moveCursor(const std::string& name) override;
    void select(ostrel::IntRange range) override;
    void deselect(ostrel::IntRange range) override;
    void invertSelection(ostrel::IntRange range) override;
    void setSelectedIndices(const std::vector<std::int64_t>& indices) override;
    void afterRefresh(std::function<void(MutableListModel&)> block) override;
    using MutableListModel::deselect;
    using MutableListModel::invertSelection;
    using MutableListModel::load;
    using MutableListModel::refresh;
    using MutableListModel::select;

    // --- Pane side ---
    const ListModelState& state() const { return m_state; }
    const ListModelConfiguration& configuration() const { return m_configuration; }
    // Takes effect at the next calculation (and, for the watcher, the next applied folder).
    void setConfiguration(ListModelConfiguration configuration) {
        m_configuration = std::move(configuration);
    }
    PaneModelHandler& handler() const { return *m_handler; }
    // Called with the cursor index (0 or more) whenever the cursor is set; the preview panel follows it.
    void setPreviewHook(std::function<void(std::int64_t index)> hook) { m_previewHook = std::move(hook); }
    // A load, refresh or calculation is still to be applied.
    bool isBusy() const { return m_loader.hasActiveTask() || m_activeTask != nullptr; }
    bool isWatching() const { return m_watcher.isWatching(); }
    // The location the last load() asked for; the place of a pane whose first folder is still loading.
    const std::shared_ptr<const FilePointer>& requestedLocation() const { return m_requestedLocation; }

private:
    class QuickSelectProxy;
    struct CalculationTask {};
    struct ApplicationTask {
        platform::Uuid id;
        std::optional<std::string> nameToSelect;
        // What a newer calculation needs to calculate it again.
        std::shared_ptr<const LoadedFolder> folder;
        bool isSameLocation = false;
        std::shared_ptr<const PreservedState> preserved;
        // m_touches when preserved was captured.
        std::uint64_t touches = 0;
    };
    enum class Recalculation { showHiddenFiles, quickSelect, ordering };

    void storeCursor(std::int64_t index);
    // The reading of the query that the list shown matches, after a new query or new rows.
    void decideQuickSelectMatcher();
    void quickSelectChanged(const QuickSelectSnapshot& previous);
    void finishQuickSelectChange(bool recalculate);
    std::shared_ptr<const PreservedState> captureLight() const;
    std::shared_ptr<const PreservedState> captureFull() const;
    void recalculateShown(Recalculation kind);
    using Completion = std::function<void(ListModelState)>;
    void recalculate(std::shared_ptr<const LoadedFolder> folder,
                     std::shared_ptr<const PreservedState> preserved, std::optional<std::string> nameToSelect,
                     Completion completion, Completion provisionalCompletion = {});
    // A calculation threw: the folder being applied is given up and the pane told as of a folder that
    // could not be loaded; the rows shown stay.
    void calculationFailed(const std::string& message);
    void calculateApplication(const ApplicationTask& task);
    void applyLoadedFolder(std::shared_ptr<const LoadedFolder> folder, bool isSameLocation,
                           std::optional<std::string> nameToSelect,
                           std::shared_ptr<const PreservedState> preserved,
                           std::optional<std::string> deferredLoadingName = std::nullopt);
    void applyCalculatedState(const ApplicationTask& task, bool isSameLocation, ListModelState state);
    void applyProvisionalState(const ApplicationTask& task, bool isSameLocation, ListModelState state);
    void endDeferredLoading();
    bool rowMatches(const QuickSelectState::Matcher& matcher, std::int64_t row) const;
    void loadCompleted(const std::shared_ptr<const FilePointer>& ptr, const std::string& name,
                       FolderLoadingTask::Outcome outcome);
    // A load() is listed or applied and not yet shown.
    bool isLoadPending() const;
    // Runs a refresh deferred by a load once none is pending; whether it did.
    bool runDeferredRefresh();
    void refreshCompleted(const File& folder, const std::string& name, std::uint64_t touches,
                          FolderLoadingTask::Outcome outcome);
    void changeSelection(ostrel::IntRange range, const std::function<void(std::int64_t raw)>& change);
    void selectionDidChange();

    std::shared_ptr<PaneModelHandler> m_handler;
    std::unique_ptr<QuickSelectProxy> m_quickSelect;
    QuickSelectState::Matcher m_quickSelectMatcher;
    ListModelState m_state;
    ListModelConfiguration m_configuration;
    ListOrdering m_ordering;
    std::function<void(MutableListModel&)> m_afterRefreshBlock;
    std::optional<ApplicationTask> m_pendingApplication;
    std::shared_ptr<CalculationTask> m_activeTask;
    std::shared_ptr<const PreservedStateCapture> m_preservedStates;
    std::shared_ptr<const FilePointer> m_requestedLocation;
    // The loader's task is a load, not a refresh.
    bool m_loaderRunsLoad = false;
    // A refresh asked for while a load was pending, with its name to select.
    std::optional<std::optional<std::string>> m_deferredRefresh;
    std::function<void(std::int64_t)> m_previewHook;
    std::size_t m_provisionalThreshold;
    std::size_t m_provisionalRows;
    // A provisional state is shown, and whether cursor or selection changed on it since.
    bool m_showsProvisional = false;
    bool m_provisionalTouched = false;
    // Counts changes of cursor and selection: a calculation that kept an older cursor is done again.
    std::uint64_t m_touches = 0;
    // The loading indication of a large folder ends with its full state.
    std::optional<std::string> m_deferredLoadingName;
    // Lets queued work find the model only while it lives (checked on the main thread).
    std::shared_ptr<MutableListModelImpl*> m_self;
    ListModelLoader m_loader;
    ListModelFileWatcherState m_watcher;
};

} // namespace tovra
