/*
 * Holds the rows, cursor and selection of a pane's list and replaces them with results computed in
 * the background. load() and refresh() go through the loader; a listing becomes the pending
 * application, is calculated, perhaps shown in part first, and then moved into m_state, after
 * which the handler and the watcher learn of it. Changed settings rerun the calculation on the
 * pending folder, or else on the shown one. Two guards sort out late results: the token in
 * m_activeTask retires older calculations, and m_touches reveals that the cursor or the selection
 * moved meanwhile.
 */
#include "Tovra/Panes/MutableListModelImpl.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Log/Log.h"
#include "Platform/Memory/FreedMemory.h"
#include "Platform/Text/Text.h"
#include "Tovra/FileSystems/EmptyFileSystem.h"
#include "Tovra/FileSystems/FileLocation.h"
#include "Tovra/Panes/ListCalculation.h"
#include "Tovra/Panes/StandardPreservedStateCapture.h"
#include "TovraApi/FileModel/NameFileComparator.h"
#include "TovraApi/FileModel/ResolvedFilePointer.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace tovra {

namespace {

// Lists from this many rows give the memory of a calculation back once it is applied.
constexpr std::int64_t kRowsWorthReleasing = 10'000;

// The range in the text is half-open: row 5 of a list of 5 gives "List row 5 is outside 0..<5".
TovraError rowOutOfRange(std::int64_t index, std::int64_t count) {
    auto error = TovraError::posix(EINVAL);
    error.setDescription("List row " + std::to_string(index) + " is outside 0..<" + std::to_string(count));
    return error;
}

} // namespace

// The model's quick select: any value given to the model, which hears of every change of the query. Its
// matcher is the reading of the query that the model's list matches.
class MutableListModelImpl::QuickSelectProxy final : public ListQuickSelectState {
public:
    // Runs while the model is still being constructed, so it stores the reference and must not
    // call into the model.
    QuickSelectProxy(MutableListModelImpl& model, std::unique_ptr<ListQuickSelectState> value)
        : m_model(model), m_value(std::move(value)) {
        if (!m_value)
            m_value = std::make_unique<ListQuickSelectState::Inert>();
    }
    std::string query() const override { return m_value->query(); }
    // The model's stored decision, not the wrapped value's own matcher. It is current only after
    // decideQuickSelectMatcher() has run for the present query and rows.
    Matcher matcher() const override { return m_model.m_quickSelectMatcher; }
    QueryMatcher queryMatcher() const override { return m_value->queryMatcher(); }
    // The order matters: the snapshot must see the old matcher, and the new one must be decided
    // before quickSelectChanged() compares the two and searches the rows.
    void setQuery(std::string query) override {
        const QuickSelectSnapshot previous(*this);
        m_value->setQuery(std::move(query));
        m_model.decideQuickSelectMatcher();
        m_model.quickSelectChanged(previous);
    }

private:
    MutableListModelImpl& m_model;
    std::unique_ptr<ListQuickSelectState> m_value;
};

// m_self is a shared cell holding this pointer. Callbacks keep it weakly, so one that comes after
// the model has gone finds nothing and returns. The watcher's refresh is forced, because an
// unforced one is skipped while a watcher runs.
MutableListModelImpl::MutableListModelImpl(std::shared_ptr<PaneModelHandler> handler, Options options)
    : m_handler(std::move(handler)),
      m_quickSelect(std::make_unique<QuickSelectProxy>(*this, std::move(options.quickSelect))),
      m_ordering(NameFileComparator::instance(), true, true),
      m_preservedStates(options.preservedStates ? std::move(options.preservedStates)
                                                : std::make_shared<StandardPreservedStateCapture>()),
      m_provisionalThreshold(options.provisionalThreshold), m_provisionalRows(options.provisionalRows),
      m_self(std::make_shared<MutableListModelImpl*>(this)),
      m_watcher([weak = std::weak_ptr<MutableListModelImpl*>(m_self)] {
          if (const auto self = weak.lock())
              (*self)->refresh(true, std::nullopt);
      }) {}

MutableListModelImpl::~MutableListModelImpl() {
    m_watcher.stop();
}

// --- Reading ---------------------------------------------------------------------------------------

std::optional<FileInfo> MutableListModelImpl::folderInfo() const {
    if (!m_state.data)
        return std::nullopt;
    return m_state.data->folder;
}

// A raw index of -1 becomes the go-up item, built from the folder's parent. Throws like rawIndex()
// for a row outside the list.
ListModelItem MutableListModelImpl::item(std::int64_t index) const {
    const auto raw = rawIndex(index);
    if (raw < 0)
        return ListModelItem::up(m_state.info(raw));
    return ListModelItem::file(m_state.info(raw));
}

// Turns a visible row into a position in the listing, or -1 for the go-up row. Unlike the cursor
// and selection setters, which ignore bad rows, it throws.
std::int64_t MutableListModelImpl::rawIndex(std::int64_t index) const {
    if (index < 0 || index >= count())
        throw rowOutOfRange(index, count());
    return m_state.rawIndices[static_cast<std::size_t>(index)];
}

std::int64_t MutableListModelImpl::selectedCount() const {
    return static_cast<std::int64_t>(m_state.selectedRawIndices.size());
}

// Walks the rows rather than the set, so the result is ascending in display order. With rows {-1,
// 4, 2} and raw indices 2 and 4 selected it gives {1, 2}.
std::vector<std::int64_t> MutableListModelImpl::selectedIndices() const {
    std::vector<std::int64_t> indices;
    if (m_state.selectedRawIndices.empty())
        return indices;
    for (std::size_t row = 0; row < m_state.rawIndices.size(); ++row) {
        const auto raw = m_state.rawIndices[row];
        if (raw >= 0 && m_state.selectedRawIndices.contains(raw))
            indices.push_back(static_cast<std::int64_t>(row));
    }
    return indices;
}

bool MutableListModelImpl::isSelected(std::int64_t index) const {
    const auto raw = rawIndex(index);
    return raw >= 0 && m_state.selectedRawIndices.contains(raw);
}

// --- Cursor and selection ----------------------------------------------------------------------------

void MutableListModelImpl::storeCursor(std::int64_t index) {
    // Stores without a range check; callers pass a valid row or -1. It does not notify the
    // handler, which is left to them as well.
    m_state.currentIndex = index;
    // Lets a running calculation see that its cursor is out of date. Results that replace m_state
    // as a whole do not count here.
    ++m_touches;
    // Tells applyCalculatedState() to carry the cursor and the selection over to the full list.
    if (m_showsProvisional)
        m_provisionalTouched = true;
    if (index >= 0 && m_previewHook)
        m_previewHook(index);
}

// Accepts -1 for no cursor up to count() - 1; other values, and calls before the first folder,
// change nothing and notify nobody.
void MutableListModelImpl::setCurrentIndex(std::int64_t index) {
    if (!m_state.data || index < -1 || index >= count())
        return;
    storeCursor(index);
    m_handler->showCursor();
    m_handler->stateUpdated();
}

// Takes the first row with that name and skips the go-up row. Returns false, with the cursor
// untouched, when no row has it.
bool MutableListModelImpl::moveCursor(const std::string& name) {
    if (!m_state.data)
        return false;
    for (std::size_t row = 0; row < m_state.rawIndices.size(); ++row) {
        const auto raw = m_state.rawIndices[row];
        if (raw < 0)
            continue;
        const auto entryName = m_state.info(raw).path().name();
        // Canonical equality also finds a name whose accents are composed differently, such as "é"
        // as one character or as "e" with a combining accent.
        if (entryName == name || platform::text::canonicallyEqual(entryName, name)) {
            storeCursor(static_cast<std::int64_t>(row));
            m_handler->showCursor();
            m_handler->stateUpdated();
            m_handler->showCursor();
            return true;
        }
    }
    return false;
}

void MutableListModelImpl::changeSelection(ostrel::IntRange range,
                                           const std::function<void(std::int64_t raw)>& change) {
    if (!m_state.data)
        return;
    // The range is half-open and clipped to the list: 3..<9 on 5 rows changes rows 3 and 4. The
    // go-up row is passed over, which keeps -1 out of the selection.
    const auto lower = std::max<std::int64_t>(range.lower, 0);
    const auto upper = std::min<std::int64_t>(range.upper, count());
    for (auto row = lower; row < upper; ++row) {
        const auto raw = m_state.rawIndices[static_cast<std::size_t>(row)];
        if (raw >= 0)
            change(raw);
    }
    // Sent once for the whole range, even when no row changed.
    selectionDidChange();
}

// Shared end of the selection changes: it counts the touch before the handler is called, so a
// calculation already running will notice it.
void MutableListModelImpl::selectionDidChange() {
    ++m_touches;
    if (m_showsProvisional)
        m_provisionalTouched = true;
    m_handler->selectionChanged();
    m_handler->stateUpdated();
}

void MutableListModelImpl::select(ostrel::IntRange range) {
    changeSelection(range, [this](std::int64_t raw) { m_state.selectedRawIndices.insert(raw); });
}

void MutableListModelImpl::deselect(ostrel::IntRange range) {
    changeSelection(range, [this](std::int64_t raw) { m_state.selectedRawIndices.erase(raw); });
}

void MutableListModelImpl::invertSelection(ostrel::IntRange range) {
    changeSelection(range, [this](std::int64_t raw) {
        // erase() returns how many entries it removed; 0 means the row was not selected, so it is
        // added.
        if (!m_state.selectedRawIndices.erase(raw))
            m_state.selectedRawIndices.insert(raw);
    });
}

// Replaces the whole selection. Rows outside the list and the go-up row are skipped, and
// duplicates collapse in the set.
void MutableListModelImpl::setSelectedIndices(const std::vector<std::int64_t>& indices) {
    if (!m_state.data)
        return;
    ListModelState::RawIndexSet selection;
    for (const auto index : indices) {
        if (index < 0 || index >= count())
            continue;
        const auto raw = m_state.rawIndices[static_cast<std::size_t>(index)];
        if (raw >= 0)
            selection.insert(raw);
    }
    m_state.selectedRawIndices = std::move(selection);
    selectionDidChange();
}

// --- Quick select ------------------------------------------------------------------------------------

MutableQuickSelectState& MutableListModelImpl::mutableQuickSelect() {
    // Hands out the proxy, so that a query set through this reference also reaches the model.
    return *m_quickSelect;
}

// The row must exist. The go-up row counts as matching only while there is no matcher, so a query
// never settles the cursor on it.
bool MutableListModelImpl::rowMatches(const QuickSelectState::Matcher& matcher, std::int64_t row) const {
    const auto raw = m_state.rawIndices[static_cast<std::size_t>(row)];
    if (raw < 0)
        return !matcher;
    return !matcher || matcher(m_state.info(raw).path().name()).has_value();
}

// Must run after a change of the query or of m_state, since which reading applies depends on the
// listed entries. Without a folder the predicate reports no match for whatever reading it is asked
// about.
void MutableListModelImpl::decideQuickSelectMatcher() {
    const auto query = m_quickSelect->queryMatcher();
    m_quickSelectMatcher = m_state.data
                               ? ListCalculation::quickSelectMatcher(*m_state.data, m_configuration, query)
                               : query.forList([](const QuickSelectState::Matcher&) { return false; });
}

// Moves the cursor to a match after the query changed. Without a folder there are no rows to
// search, and the new matcher is simply kept.
void MutableListModelImpl::quickSelectChanged(const QuickSelectSnapshot& previous) {
    if (!m_state.data)
        return;
    const auto matcher = m_quickSelect->matcher();
    // The query no longer matches anything specific: the cursor stays, and only a list without one
    // is recalculated, so that the calculation can place it.
    if (previous.hasMatcher() && !matcher) {
        finishQuickSelectChange(m_state.currentIndex < 0);
        return;
    }
    auto cursor = m_state.currentIndex;
    if (cursor >= 0) {
        if (rowMatches(matcher, cursor)) {
            finishQuickSelectChange(false);
            return;
        }
        const auto rows = count();
        // Searches downwards and wraps round: with 5 rows and the cursor on 3 it tries 4, 0, 1 and
        // 2, then stops. If none matches, the cursor stays on 3.
        for (auto row = (cursor + 1) % rows; row != cursor; row = (row + 1) % rows) {
            if (rowMatches(matcher, row)) {
                cursor = row;
                break;
            }
        }
    }
    storeCursor(cursor);
    m_handler->showCursor();
    m_handler->stateUpdated();
    // Still no match after a full round. A cursor on row 0 or no cursor at all gives no flash.
    if (cursor >= 1 && !rowMatches(matcher, cursor))
        m_handler->flashQuickSelectField();
    finishQuickSelectChange(false);
}

void MutableListModelImpl::finishQuickSelectChange(bool recalculate) {
    // With matched items filtered, the rows themselves depend on the query and must be calculated
    // anew; otherwise the rows stay and only the cursor is shown.
    if (recalculate || m_configuration.filterQuickSelectMatchedItems)
        recalculateShown(Recalculation::quickSelect);
    else
        m_handler->showCursor();
}

// --- Recalculation -----------------------------------------------------------------------------------

void MutableListModelImpl::setShowHiddenFiles(bool show) {
    // The setting holds at once, but the rows follow only when the calculation comes back.
    m_configuration.showHiddenFiles = show;
    recalculateShown(Recalculation::showHiddenFiles);
}

void MutableListModelImpl::setOrdering(const ListOrdering& ordering) {
    m_ordering = ordering;
    // The handler hears of the new ordering before the rows are in that order.
    m_handler->orderingChanged(m_ordering);
    recalculateShown(Recalculation::ordering);
}

// Light is used to recalculate the listing already shown; captureFull(), which also passes the
// model, is used when a refresh brings a new listing.
std::shared_ptr<const PreservedState> MutableListModelImpl::captureLight() const {
    return m_preservedStates->light(m_state, true, true);
}

std::shared_ptr<const PreservedState> MutableListModelImpl::captureFull() const {
    return m_preservedStates->full(*this, m_state, true, true);
}

// Applies changed settings to the list. kind only decides what the handler is told at the end.
void MutableListModelImpl::recalculateShown(Recalculation kind) {
    if (m_pendingApplication) {
        // The folder being applied, with the new settings: recalculating the one shown would drop it.
        calculateApplication(*m_pendingApplication);
        return;
    }
    if (!m_state.data)
        return;
    // The touch count is taken together with the captured state, so the completion can tell
    // whether that capture still holds.
    recalculate(m_state.data, captureLight(), std::nullopt,
                [this, kind, touches = m_touches](ListModelState state) {
                    // Starts over with a fresh capture, as the finished state would put the cursor
                    // and the selection back where they were.
                    if (m_touches != touches) {
                        // The cursor or the selection moved meanwhile: keep where they are now.
                        recalculateShown(kind);
                        return;
                    }
                    m_state = std::move(state);
                    decideQuickSelectMatcher();
                    m_showsProvisional = false;
                    const bool changed = kind != Recalculation::ordering;
                    // A mere reordering passes false for the first two arguments; the other kinds
                    // pass true.
                    m_handler->modelChanged(changed, changed, false);
                });
}

void MutableListModelImpl::recalculate(std::shared_ptr<const LoadedFolder> folder,
                                       std::shared_ptr<const PreservedState> preserved,
                                       std::optional<std::string> nameToSelect, Completion completion,
                                       Completion provisionalCompletion) {
    // Replacing the token retires the previous calculation: it still runs to its end, but
    // current() then gives null and neither of its completions is called.
    const auto token = std::make_shared<CalculationTask>();
    m_activeTask = token;
    ListCalculationRequest request{std::move(folder), m_configuration,      m_quickSelect->queryMatcher(),
                                   m_ordering,        std::move(preserved), std::move(nameToSelect)};
    const std::weak_ptr<MutableListModelImpl*> weak = m_self;
    // Runs on the main queue: the model, when it lives and the token is still current.
    const auto current = [weak, token]() -> MutableListModelImpl* {
        const auto self = weak.lock();
        if (!self || (*self)->m_activeTask != token)
            return nullptr;
        return *self;
    };
    // Zero rows switches the early result off for callers that pass no provisional completion.
    const auto rows = provisionalCompletion ? m_provisionalRows : 0;
    const auto threshold = m_provisionalThreshold;
    platform::globalQueue().async([request = std::move(request), current, completion = std::move(completion),
                                   provisionalCompletion = std::move(provisionalCompletion), rows,
                                   threshold]() mutable {
        std::optional<ListModelState> state;
        std::string failure;
        try {
            ListCalculation calculation(std::move(request));
            // Counts the entries that passed the filters, so a huge folder of which few entries
            // are listed goes straight to the full state.
            if (rows > 0 && calculation.keptCount() > threshold) {
                if (auto first = calculation.provisional(rows)) {
                    // Posted before the full state and so run before it on the main queue. The
                    // token stays set, as the calculation is not over.
                    platform::mainQueue().async(
                        [current, provisionalCompletion, first = std::move(*first)]() mutable {
                            if (current())
                                provisionalCompletion(std::move(first));
                        });
                }
            }
            // Left empty if this or an earlier step throws; an empty state is what marks the
            // failure further down.
            state = calculation.finish();
        } catch (const std::exception& error) {
            failure = error.what();
        } catch (...) {
            failure = "unknown error";
        }
        if (!state)
            platform::logError("List calculation failed: " + failure);
        platform::mainQueue().async([current, completion = std::move(completion), state = std::move(state),
                                     failure = std::move(failure)]() mutable {
            auto* model = current();
            if (!model)
                return;
            // Must come before the completion, which may start another calculation: clearing the
            // token afterwards would retire that new one.
            model->m_activeTask.reset();
            if (!state) {
                model->calculationFailed(failure);
                return;
            }
            // The calculation's temporaries were freed on its worker, the rows replaced are freed here:
            // memory that glibc would keep in those threads' arenas for their next use.
            const bool large = std::max(state->count(), model->m_state.count()) >= kRowsWorthReleasing;
            // The row counts were compared first, because this call moves the new state in and
            // drops the old one. Memory is given back only after that.
            completion(std::move(*state));
            if (large)
                platform::releaseFreedMemory();
        });
    });
}

// Gives up the pending folder, so the list keeps the state it last showed. The loading display is
// ended before the error is shown, and a refresh that waited for this folder can now run.
void MutableListModelImpl::calculationFailed(const std::string& message) {
    m_pendingApplication.reset();
    m_showsProvisional = false;
    m_provisionalTouched = false;
    endDeferredLoading();
    m_handler->showFolderLoadingError(message);
    runDeferredRefresh();
}

// --- Loading -----------------------------------------------------------------------------------------

void MutableListModelImpl::endDeferredLoading() {
    if (auto name = std::move(m_deferredLoadingName)) {
        // Moving out of an optional leaves it engaged, so without this reset the end of loading
        // would be reported again on the next call.
        m_deferredLoadingName.reset();
        m_handler->folderLoading(*name, true);
    }
}

// Starts listing a new location; the shown list stays until the result is applied. A null pointer
// is ignored.
void MutableListModelImpl::load(const std::shared_ptr<FilePointer>& ptr,
                                const std::optional<std::string>& nameToSelect) {
    if (!ptr)
        return;
    // A large folder still being calculated has its loading display open; it is closed before the
    // next one opens.
    endDeferredLoading();
    const auto name = ptr->path().name();
    m_handler->folderLoading(name, false);
    std::shared_ptr<const FilePointer> pointer = ptr;
    m_requestedLocation = pointer;
    // Tells isLoadPending() that the loader's active task is a load, not a refresh.
    m_loaderRunsLoad = true;
    // The handler may hold this directly, because the loader belongs to the model and starts no
    // handler once it is destroyed.
    m_loader.load(std::make_shared<FolderLoadingTask>(
        FolderLoadingTask{pointer, nameToSelect, [this, pointer, name](FolderLoadingTask::Outcome outcome) {
                              loadCompleted(pointer, name, std::move(outcome));
                          }}));
}

void MutableListModelImpl::loadCompleted(const std::shared_ptr<const FilePointer>& ptr,
                                         const std::string& name, FolderLoadingTask::Outcome outcome) {
    if (auto* loaded = std::get_if<ModelData>(&outcome)) {
        // A large folder may show its first rows before it is complete: loading goes on until then.
        const bool large = loaded->data->children.size() > m_provisionalThreshold;
        if (!large)
            m_handler->folderLoading(name, true);
        const auto incomplete = std::move(loaded->incomplete);
        m_handler->showUnreadableFolder(std::nullopt);
        // For a large folder the name goes along, and endDeferredLoading() reports the end once
        // the full list is applied.
        applyLoadedFolder(std::move(loaded->data), false, std::move(loaded->nameToSelect),
                          std::make_shared<EmptyPreservedState>(),
                          large ? std::optional<std::string>(name) : std::nullopt);
        if (incomplete)
            m_handler->showIncompleteListing(incomplete->description());
        return;
    }
    m_handler->folderLoading(name, true);
    const auto& error = std::get<TovraError>(outcome);
    if (m_state.data) {
        // A folder that cannot be listed (one the user may not read) is not shown as an empty one: the pane
        // stays on the folder it shows and says which folder it did not move to, and why.
        const auto* resolved = dynamic_cast<const ResolvedFilePointer*>(ptr.get());
        m_handler->showFolderNotLoaded(resolved ? locationName(resolved->file) : name, error.description());
        // The loader has cleared its active task by now, so a refresh put off during this load can
        // run on the folder still shown.
        runDeferredRefresh();
        return;
    }
    const auto* resolved = dynamic_cast<const ResolvedFilePointer*>(ptr.get());
    // A location that is not resolved yet gets a stand-alone file in the empty file system, which
    // keeps its path for display.
    File file = resolved ? resolved->file : EmptyFileSystem::shared()->get(ptr->path());
    // Nothing was shown before, so an empty listing is applied to give the pane a folder. Having
    // no parent, it gets no go-up row.
    applyLoadedFolder(
        std::make_shared<const LoadedFolder>(LoadedFolder{FileInfo(std::move(file)), std::nullopt, {}}),
        false, std::nullopt, std::make_shared<EmptyPreservedState>());
    m_handler->showFolderLoadingError(error.description());
    m_handler->showUnreadableFolder(error.description());
}

// Lists the shown folder again. Does nothing before the first folder, and an unforced call is left
// to a running watcher, whose events reload the folder anyway.
void MutableListModelImpl::refresh(bool force, const std::optional<std::string>& nameToSelect) {
    if (!m_state.data)
        return;
    if (!force && m_watcher.isWatching())
        return;
    if (isLoadPending()) {
        // The outer optional says that a refresh waits, the inner one holds its name. After
        // refresh "a", a call without a name keeps "a", while one with "b" replaces it.
        if (!m_deferredRefresh || nameToSelect)
            m_deferredRefresh = nameToSelect;
        return;
    }
    const auto folder = m_state.data->folder.file;
    const auto name = folder.path().name();
    endDeferredLoading();
    m_handler->folderLoading(name, false);
    m_loaderRunsLoad = false;
    // The touch count at the start goes along, so refreshCompleted() can tell whether the user
    // moved since.
    m_loader.load(std::make_shared<FolderLoadingTask>(
        FolderLoadingTask{std::make_shared<ResolvedFilePointer>(folder), nameToSelect,
                          [this, folder, name, touches = m_touches](FolderLoadingTask::Outcome outcome) {
                              refreshCompleted(folder, name, touches, std::move(outcome));
                          }}));
}

// A load counts as pending through both stages, listing and calculation. m_loaderRunsLoad stays
// true after a load has ended, hence the check for an active task. Refreshes do not count.
bool MutableListModelImpl::isLoadPending() const {
    return (m_loaderRunsLoad && m_loader.hasActiveTask()) ||
           (m_pendingApplication && !m_pendingApplication->isSameLocation);
}

bool MutableListModelImpl::runDeferredRefresh() {
    if (!m_deferredRefresh || isLoadPending())
        return false;
    // Emptied before refresh() is called, so the request runs once. What remains is the inner
    // optional, the name or none.
    const auto nameToSelect = *std::exchange(m_deferredRefresh, std::nullopt);
    refresh(true, nameToSelect);
    return true;
}

void MutableListModelImpl::refreshCompleted(const File& folder, const std::string& name,
                                            std::uint64_t touches, FolderLoadingTask::Outcome outcome) {
    m_handler->folderLoading(name, true);
    if (auto* loaded = std::get_if<ModelData>(&outcome)) {
        // Cursor and selection as they are now: the user may have moved them while the folder was read, and
        // then a name asked for before does not take the cursor away.
        auto nameToSelect = touches == m_touches ? std::move(loaded->nameToSelect) : std::nullopt;
        const auto incomplete = std::move(loaded->incomplete);
        m_handler->showUnreadableFolder(std::nullopt);
        applyLoadedFolder(std::move(loaded->data), true, std::move(nameToSelect), captureFull());
        if (incomplete)
            m_handler->showIncompleteListing(incomplete->description());
        return;
    }
    // Unlike a failed load, a failed refresh empties the list: the same folder is applied with no
    // entries and no go-up row.
    applyLoadedFolder(std::make_shared<const LoadedFolder>(LoadedFolder{FileInfo(folder), std::nullopt, {}}),
                      true, std::nullopt, std::make_shared<EmptyPreservedState>());
    m_handler->showFolderLoadingError(std::get<TovraError>(outcome).description());
    m_handler->showUnreadableFolder(std::get<TovraError>(outcome).description());
}

// Makes a listing the pending application and starts its calculation; m_state changes only when a
// result arrives.
void MutableListModelImpl::applyLoadedFolder(std::shared_ptr<const LoadedFolder> folder, bool isSameLocation,
                                             std::optional<std::string> nameToSelect,
                                             std::shared_ptr<const PreservedState> preserved,
                                             std::optional<std::string> deferredLoadingName) {
    // A query belongs to the folder it was typed in. Clearing it may start a calculation of the
    // old rows, which the one started below retires.
    if (!isSameLocation)
        m_quickSelect->setQuery(std::string());
    // A refresh that overtakes an unfinished application takes over its name to select, unless the
    // cursor or the selection moved since.
    if (!nameToSelect && isSameLocation && m_pendingApplication && m_pendingApplication->touches == m_touches)
        nameToSelect = m_pendingApplication->nameToSelect;
    const ApplicationTask task{platform::randomUuid(),
                               std::move(nameToSelect),
                               std::move(folder),
                               isSameLocation,
                               preserved ? std::move(preserved) : std::make_shared<EmptyPreservedState>(),
                               m_touches};
    // Set before the calculation starts, because results are accepted only while the pending id
    // equals their own.
    m_pendingApplication = task;
    calculateApplication(task);
    // Results arrive later on the main queue, so the name is in place before one of them can end
    // the loading.
    m_deferredLoadingName = std::move(deferredLoadingName);
}

// May run more than once for one task when settings change meanwhile: the id stays the same and
// the token picks the newest result.
void MutableListModelImpl::calculateApplication(const ApplicationTask& task) {
    Completion provisional;
    // Only a new location shows its first rows early; a refresh leaves the present rows in place
    // until the full list is ready.
    if (!task.isSameLocation) {
        provisional = [this, task](ListModelState state) {
            applyProvisionalState(task, false, std::move(state));
        };
    }
    recalculate(
        task.folder, task.preserved, task.nameToSelect,
        [this, task](ListModelState state) {
            applyCalculatedState(task, task.isSameLocation, std::move(state));
        },
        std::move(provisional));
}

void MutableListModelImpl::applyProvisionalState(const ApplicationTask& task, bool isSameLocation,
                                                 ListModelState state) {
    if (!m_pendingApplication || m_pendingApplication->id != task.id)
        return;
    // The application stays pending, since the full state is still to come. The touched flag
    // restarts, so only changes made on these rows are carried over.
    m_state = std::move(state);
    decideQuickSelectMatcher();
    m_showsProvisional = true;
    m_provisionalTouched = false;
    m_handler->modelChanged(true, true, !isSameLocation);
}

void MutableListModelImpl::applyCalculatedState(const ApplicationTask& task, bool isSameLocation,
                                                ListModelState state) {
    if (!m_pendingApplication || m_pendingApplication->id != task.id)
        return;
    if (isSameLocation && task.touches != m_touches) {
        // The cursor or the selection moved while the list was calculated: they stay where they are now.
        const ApplicationTask again{platform::randomUuid(), std::nullopt, task.folder, true,
                                    captureFull(),          m_touches};
        // The new task has its own id and no name to select, and captures the state as it is now.
        // This repeats until a calculation finishes untouched.
        m_pendingApplication = again;
        calculateApplication(again);
        return;
    }
    m_pendingApplication.reset();
    // Both states must share one listing, as raw indices mean the same entries only then.
    if (m_showsProvisional && m_provisionalTouched && m_state.data == state.data) {
        // What was done on the first rows carries over, by entry.
        state.selectedRawIndices = m_state.selectedRawIndices;
        if (m_state.currentIndex >= 0) {
            // The cursor follows the entry, not the row: if raw index 57 was on row 3 and a
            // changed ordering puts it on row 8, the cursor becomes 8. If the entry is no longer
            // listed, the calculated cursor stands.
            const auto raw = m_state.rawIndices[static_cast<std::size_t>(m_state.currentIndex)];
            const auto row = std::find(state.rawIndices.begin(), state.rawIndices.end(), raw);
            if (row != state.rawIndices.end())
                state.currentIndex = row - state.rawIndices.begin();
        } else {
            state.currentIndex = -1;
        }
    }
    m_showsProvisional = false;
    m_provisionalTouched = false;
    endDeferredLoading();
    // A refresh of a folder deleted meanwhile lists its nearest existing ancestor, applied as a refresh; for
    // the handlers (window title, tab, terminal, history) the pane has moved all the same.
    const bool moved =
        isSameLocation && m_state.data && state.data && m_state.data->folder.file != state.data->folder.file;
    m_state = std::move(state);
    decideQuickSelectMatcher();
    // A copy of the pointer keeps this listing alive for the calls below, even if the handler
    // causes m_state to be replaced.
    const auto folder = m_state.data;
    m_handler->modelChanged(true, true, !isSameLocation);
    // The watcher starts only after the listing is applied; on an unchanged folder it simply goes
    // on.
    m_watcher.watch(*folder, m_configuration.useFileWatcher);
    m_handler->folderApplied(*folder, isSameLocation && !moved,
                             static_cast<std::int64_t>(folder->children.size()));
    // The block waits for a refresh deferred until now.
    if (runDeferredRefresh())
        return;
    if (m_afterRefreshBlock) {
        auto block = std::move(m_afterRefreshBlock);
        // A moved-from function may still hold something, so it is cleared explicitly; the check
        // below can then tell whether the block registered a new one.
        m_afterRefreshBlock = nullptr;
        block(*this);
        // The block started another load or refresh and registered nothing new, so it is kept and
        // runs again when that one has been applied.
        if (m_loader.hasActiveTask() && !m_afterRefreshBlock)
            m_afterRefreshBlock = std::move(block);
    }
}

// Runs the block at once when the model is idle, otherwise after the next full application with no
// deferred refresh left. One block can wait: a later call replaces it.
void MutableListModelImpl::afterRefresh(std::function<void(MutableListModel&)> block) {
    if (!block)
        return;
    if (!isBusy()) {
        block(*this);
        return;
    }
    m_afterRefreshBlock = std::move(block);
}

} // namespace tovra
