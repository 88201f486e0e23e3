/*
 * Builds a pane from a saved record and then relays between its parts: the list model, the view
 * controller, the window and the embedded terminal. make() wires the parts and starts the first
 * load. From then on the model reports through a handler into the ModelHandlerPane methods, which
 * pass the news to the view controller, the window or the preview panel. Terminal events arrive
 * through the delegate methods and can run an action, load a folder or close the terminal.
 * saveState() turns the pane into a record again. The window is held weakly, so it is locked at
 * each use and may be gone.
 */
#include "Tovra/Panes/PaneControllerImpl.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/Config/ActionBehaviorConfiguration.h"
#include "Tovra/Config/FilesConfiguration.h"
#include "Tovra/Config/QuickSelectConfiguration.h"
#include "Tovra/Config/TableConfiguration.h"
#include "Tovra/ListView/DisplayModeFactoryService.h"
#include "Tovra/ListView/PreviewPanel.h"
#include "Tovra/ListView/TableColumn.h"
#include "Tovra/ListView/TableColumnText.h"
#include "Tovra/Operations/CopyTask.h"
#include "Tovra/Panes/FavoritesService.h"
#include "Tovra/Panes/GlobalFilter.h"
#include "Tovra/Panes/IconCacheImpl.h"
#include "Tovra/Panes/MutableListModelImpl.h"
#include "Tovra/Panes/PaneRefresh.h"
#include "Tovra/Panes/PaneViewControllerImpl.h"
#include "Tovra/Panes/PaneViewImpl.h"
#include "Tovra/Panes/QuickSelectStateImpl.h"
#include "Tovra/Panes/SubmitFileTask.h"
#include "Tovra/Panes/TerminalManager.h"
#include "Tovra/Panes/ViewFolderWrites.h"
#include "Tovra/UI/ExtensionLookup.h"
#include "Tovra/UI/WindowController.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/LazyDataProvider.h"
#include "TovraApi/FileModel/ResolvedFilePointer.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/Tasks/AsyncTaskQueue.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/UI/KeyPress.h"
#include "TovraApi/UI/ListModelHandler.h"
#include "TovraApi/UI/PaneTerminal.h"
#include "TovraApi/UI/PaneTerminalProvider.h"
#include "TovraApi/UI/TabManager.h"
#include "TovraApi/UI/TerminalAction.h"
#include "TovraApi/UI/WeakActionContext.h"
#include "TovraApi/Util/Fatal.h"
#include "TovraApi/Util/MutableDisposableContainer.h"

namespace tovra {

namespace {

// Finds a registered service or falls back to a default-constructed one, so the result is never
// null. The fallback is not registered anywhere: two calls without a service give two separate
// objects.
template <class S> std::shared_ptr<const S> serviceOr(const GlobalContext& context) {
    if (auto service = context.template findService<const S>())
        return service;
    return std::make_shared<const S>();
}

} // namespace

PaneControllerImpl::Environment
PaneControllerImpl::Environment::fromGlobalContext(const GlobalContext& context,
                                                   std::shared_ptr<const ExtensionLookup> extensions) {
    // The icons field stays null here, and make() replaces it with the shared cache. favorites may
    // stay null too, when no such service is registered; displayModes and columns cannot.
    Environment environment;
    environment.configuration = context.configuration();
    environment.actions = context.actionRepository();
    environment.extensions = std::move(extensions);
    environment.displayModes = serviceOr<DisplayModeFactoryService>(context);
    environment.columns = serviceOr<TableColumnManager>(context);
    environment.taskQueue = context.taskQueue();
    environment.metrics = context.metrics();
    environment.favorites = context.findService<FavoritesService>();
    return environment;
}

std::shared_ptr<PaneControllerImpl> PaneControllerImpl::make(TovraState::PaneState saved,
                                                             const std::shared_ptr<WindowController>& window,
                                                             const std::shared_ptr<FilePointer>& folder,
                                                             const std::optional<std::string>& nameToSelect,
                                                             const Environment& environment) {
    // An environment filled by hand may leave these two null, so the standard objects are supplied
    // here as well, although fromGlobalContext() already sets both.
    const auto displayModes = environment.displayModes ? environment.displayModes
                                                       : std::make_shared<const DisplayModeFactoryService>();
    const auto columns =
        environment.columns ? environment.columns : std::make_shared<const TableColumnManager>();
    auto factory = displayModes->factory(saved.displayMode);

    // The parts need each other, which fixes the order: the view needs the model, the model needs
    // its handler, and the handler needs the pane. The pane is therefore made first with a null
    // view, which is filled in once the model exists.
    auto viewController = std::make_shared<PaneViewControllerImpl>(environment.configuration);
    auto pane = std::make_shared<PaneControllerImpl>(saved.id, window, viewController, nullptr,
                                                     std::make_unique<PaneHistoryImpl>(saved.recentLocations),
                                                     environment);

    // The handler gets a weak pointer because the pane reaches the model through its view and
    // state. A strong one would close a cycle, and the pane would never be freed.
    auto handler = std::make_shared<PaneModelHandlerImpl>(std::weak_ptr<ModelHandlerPane>(pane));
    MutableListModelImpl::Options options;
    options.quickSelect = std::make_unique<QuickSelectStateImpl>(environment.configuration);
    auto model = std::make_shared<MutableListModelImpl>(std::move(handler), std::move(options));
    pane->m_view = std::make_shared<PaneViewImpl>(viewController, model);
    // A shown preview panel that this pane's list controls follows the cursor.
    model->setPreviewHook([weak = std::weak_ptr<PaneViewControllerImpl>(viewController)](std::int64_t index) {
        const auto view = weak.lock();
        if (!view || !PreviewPanel::exists())
            return;
        PreviewPanel& panel = PreviewPanel::shared();
        // The panel is shared by the whole application, so the list view must match its
        // controller. Testing controller() for null first keeps a panel without a controller from
        // matching a null list view.
        if (panel.isVisible() && panel.controller() && panel.controller() == view->listView())
            panel.setCurrentIndex(index);
    });

    LazyPaneStateManagerImpl::Environment lazy;
    lazy.icons = environment.icons ? environment.icons : IconCacheImpl::shared();
    if (environment.extensions)
        lazy.providers = environment.extensions->extensionsOf<LazyDataProvider>();
    auto state = std::make_shared<PaneStateImpl>(model, factory, std::move(lazy));
    // Results of lazy loading can come in after the view controller is gone; the weak pointer then
    // turns the callback into a no-op. It also keeps the state from holding the view controller
    // alive.
    state->lazyState().setResultApplied([weak = std::weak_ptr<PaneViewControllerImpl>(viewController)] {
        if (const auto view = weak.lock()) {
            view->redrawList();
            view->updateQuickSelectIndicator();
        }
    });
    // This has to come before anything that calls state(), which stops the process while m_state
    // is null.
    pane->setState(state);

    viewController->setUp(pane);
    // Columns, the hidden-file flag and the ordering are set before load() below, so the first
    // listing starts out with the saved settings.
    state->setColumns(parseTableColumns(saved.columns, *columns));
    model->setShowHiddenFiles(saved.showHiddenFiles);
    model->setOrdering(ListOrdering(columns->ordering(saved.orderingColumn), saved.orderingIsAscending,
                                    saved.orderingShowFoldersOnTop));
    // The same factory goes to the state and to the view controller. saveState() reads its id back
    // from the state, so the two must agree.
    viewController->setDisplayModeFactory(factory);

    // Without a folder the pane stays empty until something loads one.
    if (folder)
        model->load(folder, nameToSelect);
    // The terminal's folder comes from the folder pointer and not from the model, whose load may
    // still be running. When deserialize() yields nothing, the pane opens without a terminal.
    if (folder && folder->isLocal()) {
        if (const auto file = folder->deserialize())
            pane->restoreTerminal(saved, *file);
    }
    return pane;
}

// Several methods call shared_from_this(), so the pane must be owned by a shared_ptr before they
// are used; make() sees to that.
PaneControllerImpl::PaneControllerImpl(std::string id, std::weak_ptr<WindowController> window,
                                       std::shared_ptr<PaneViewController> viewController,
                                       std::shared_ptr<PaneView> view, std::unique_ptr<PaneHistory> history,
                                       Environment environment)
    : m_id(std::move(id)), m_window(std::move(window)), m_viewController(std::move(viewController)),
      m_view(std::move(view)), m_history(std::move(history)), m_environment(std::move(environment)),
      m_disposable(std::make_shared<MutableDisposableContainer>()) {}

PaneControllerImpl::~PaneControllerImpl() = default;

std::shared_ptr<WindowContext> PaneControllerImpl::windowContext() const {
    // A script may keep the window after it closed; the pane is in it no longer.
    auto window = m_window.lock();
    // windowController() has no such check: it still returns a closed window for as long as
    // something keeps it alive.
    return window && !window->isClosed() ? window : nullptr;
}

// Uses the aliasing constructor of shared_ptr: the result points at the model but shares the
// pane's reference count.
std::shared_ptr<MutableListModel> PaneControllerImpl::model() const {
    // The model lives as long as the pane; holders of the model keep the pane.
    return std::shared_ptr<MutableListModel>(shared_from_this(), &state().model());
}

std::shared_ptr<DisposableContainer> PaneControllerImpl::disposable() const {
    return m_disposable;
}

PaneState& PaneControllerImpl::state() const {
    if (!m_state)
        fatalError("PaneControllerImpl: the pane state was read before the pane was built");
    return *m_state;
}

void PaneControllerImpl::restoreTerminal(const TovraState::PaneState& saved, const File& folder) {
    if (!saved.isTerminalVisible || !folder.fileSystem()->isLocal())
        return;
    if (!m_environment.extensions)
        return;
    const auto providers = m_environment.extensions->extensionsOf<PaneTerminalProvider>();
    if (providers.empty())
        return;
    auto self = std::static_pointer_cast<PaneControllerImpl>(shared_from_this());
    auto terminal = providers.front()->makeTerminal(self, folder.path());
    if (!terminal)
        return;
    m_isTerminalShown = true;
    m_terminal = std::move(terminal);
    // The pane owns the terminal, so the terminal is given a weak pointer back; a strong one would
    // keep both alive forever. The early returns above leave a new pane with no terminal and the
    // shown flag false.
    m_terminal->setDelegate(std::weak_ptr<PaneTerminalDelegate>(self));
}

void PaneControllerImpl::reloadConfiguration() {
    auto* model = dynamic_cast<MutableListModelImpl*>(&state().model());
    if (!model)
        fatalError("PaneControllerImpl: the pane's list model is not a MutableListModelImpl");
    const Configuration& configuration = *m_environment.configuration;

    // Starts from the model's current settings so that the fields not assigned below keep their
    // values. A fresh ListModelConfiguration would reset them.
    ListModelConfiguration settings = model->configuration();
    const auto patterns = configuration[FilesConfiguration::globalFilterName()];
    const bool alwaysShowFolders = configuration[FilesConfiguration::globalFilterAlwaysShowFolders()];
    settings.globalFilter = makeGlobalFilter(patterns, alwaysShowFolders);
    settings.isCircular = configuration[TableConfiguration::circularSelection()];
    settings.useFileWatcher = configuration[FilesConfiguration::fileWatcher()];
    settings.showGoUpFolder = configuration[TableConfiguration::showGoUpFolder()];
    settings.selectGoUpFolderOnEnter = configuration[TableConfiguration::selectGoUpFolderOnEnter()];
    settings.filterQuickSelectMatchedItems = configuration[QuickSelectConfiguration::filterMatchedItems()];
    settings.maxItemCount = configuration[TableConfiguration::maxItemCount()];

    // The settings go in before the refresh, so the refreshed list already follows them. A hidden
    // terminal is told as well, since the test below looks at m_terminal and not at the shown
    // flag.
    model->setConfiguration(std::move(settings));
    model->refresh(true, std::nullopt);
    m_viewController->reloadConfiguration();
    if (m_terminal)
        m_terminal->reloadConfiguration();
}

TovraState::PaneState PaneControllerImpl::saveState() const {
    const MutableListModel& model = state().model();
    TovraState::PaneState saved;
    saved.id = m_id;
    if (const auto folder = model.folder())
        saved.ptr = std::make_shared<ResolvedFilePointer>(*folder);
    else if (const auto* impl = dynamic_cast<const MutableListModelImpl*>(&model))
        saved.ptr = impl->requestedLocation(); // still loading: where it goes
    // Once the window is gone, the position keeps the default of a new record.
    if (const auto window = m_window.lock()) {
        if (const auto tabs = window->tabs())
            saved.position = tabs->getPosition(*this);
    }
    saved.showHiddenFiles = model.showHiddenFiles();
    saved.columns = formatTableColumns(state().columns());
    // The comparator is stored by its id, which make() uses to look it up again. Without a
    // comparator, orderingColumn keeps its default.
    const ListOrdering ordering = model.ordering();
    if (ordering.comparator)
        saved.orderingColumn = std::string(ordering.comparator->id());
    saved.orderingIsAscending = ordering.isAscending;
    saved.orderingShowFoldersOnTop = ordering.showFoldersOnTop;
    if (const auto& factory = state().displayModeFactory())
        saved.displayMode = factory->id();
    // The record holds bare paths, and PaneHistoryImpl resolves them against the local file system
    // on restore. A path from another file system would come back as a different, local folder, so
    // such items are left out.
    for (const File& item : m_history->items()) {
        if (item.fileSystem()->isLocal())
            saved.recentLocations.push_back(item.path());
    }
    // The flag decides, not m_terminal: a hidden terminal is saved as not visible, and
    // restoreTerminal() will not re-create it.
    saved.isTerminalVisible = m_isTerminalShown;
    if (const auto current = model.currentFileInfo())
        saved.nameToSelect = current->path().name();
    return saved;
}

// Without a task queue the condition is already true, so refuseWritingIntoView() is not called and
// the drop ends silently.
void PaneControllerImpl::dropFiles(const std::vector<File>& files, const File& target, CopyMode mode) {
    if (!m_environment.taskQueue || refuseWritingIntoView(target, mode == CopyMode::copy ? "copy" : "move"))
        return;
    const WeakActionContext context(m_window.lock(), shared_from_this(), nullptr);
    std::vector<CopyEntry> entries;
    entries.reserve(files.size());
    for (const File& file : files)
        entries.push_back(CopyEntry::intoFolder(file, target));
    auto [task, initial] = CopyTask::make(std::move(entries), mode);
    std::optional<std::string> sound;
    if (m_environment.configuration)
        sound = (*m_environment.configuration)[ActionBehaviorConfiguration::copyCompletionSound()];
    // The completion lambda owns copies of files, target and mode, because it may run after this
    // method has returned and its reference parameters are gone. Moving /a/x into /b refreshes the
    // panes showing /a and then those showing /b; a copy leaves /a as it was, so only /b is
    // refreshed.
    submitFileTask(*m_environment.taskQueue, std::move(task), std::move(initial),
                   {AsyncTaskRunOption::notification(std::move(sound))}, context,
                   [files, target, mode](WindowContext& window, const std::monostate&) {
                       if (mode == CopyMode::move)
                           refreshPanesShowingParents(window, files);
                       refreshPanesShowingFolder(window, target, std::nullopt);
                   });
}

// --- ModelHandlerPane

StatusTextManager& PaneControllerImpl::statusBar() {
    return m_viewController->statusBar();
}

void PaneControllerImpl::showLoadingProgress(bool shown) {
    m_viewController->showProgress(shown);
}

void PaneControllerImpl::updateQuickSelectIndicator() {
    m_viewController->updateQuickSelectIndicator();
}

void PaneControllerImpl::refreshList(bool itemsChanged, bool cursorChanged, bool resetScroll) {
    m_viewController->modelChanged(itemsChanged, cursorChanged, resetScroll);
    // A shown preview follows the row under the cursor, also where another file took the row's place.
    if ((itemsChanged || cursorChanged) && PreviewPanel::exists()) {
        PreviewPanel& panel = PreviewPanel::shared();
        // The model exists before make() calls setState(), so m_state is tested directly here.
        // Calling state() instead would stop the process on a report that came that early.
        if (panel.isVisible() && panel.controller() && panel.controller() == m_viewController->listView())
            if (m_state)
                panel.setCurrentIndex(m_state->model().currentIndex());
    }
}

// Reports a cursor change alone, with no item change and no scroll reset. Unlike refreshList(), it
// leaves the preview panel alone.
void PaneControllerImpl::showCursor() {
    m_viewController->modelChanged(false, true, false);
}

void PaneControllerImpl::redrawSelection() {
    m_viewController->redrawList();
}

void PaneControllerImpl::flashQuickSelectField() {
    m_viewController->flashQuickSelectField();
}

void PaneControllerImpl::setHeaderOrdering(const ListOrdering& ordering) {
    m_viewController->setHeaderOrdering(ordering);
}

void PaneControllerImpl::resetLazyState(std::int64_t count) {
    // A negative count is raised to 0 before the cast. Otherwise -1 would become the largest
    // std::size_t value and ask for that many entries.
    state().lazyState().resetState(std::size_t(std::max<std::int64_t>(count, 0)));
}

void PaneControllerImpl::refreshMainMenu() {
    if (const auto window = m_window.lock())
        window->refreshMainMenu();
}

// With the window gone there is no tab left to update, and the title is dropped.
void PaneControllerImpl::setTab(const std::string& title, bool isVirtual) {
    if (const auto window = m_window.lock())
        window->updatePaneTab(*this, title, isVirtual);
}

void PaneControllerImpl::reloadPreviewPanel() {
    if (!PreviewPanel::exists())
        return;
    PreviewPanel& panel = PreviewPanel::shared();
    if (panel.isVisible() && panel.controller() && panel.controller() == m_viewController->listView())
        panel.reload();
}

std::vector<std::shared_ptr<ListModelHandler>> PaneControllerImpl::listModelHandlers() const {
    if (!m_environment.extensions)
        return {};
    return m_environment.extensions->extensionsOf<ListModelHandler>();
}

std::optional<ActionContext> PaneControllerImpl::handlerContext() const {
    const auto window = m_window.lock();
    if (!window)
        return std::nullopt;
    // In a const method shared_from_this() yields a pointer to a const pane, while the context
    // needs a mutable one, hence the cast.
    return ActionContext(window, std::const_pointer_cast<PaneContext>(shared_from_this()), nullptr);
}

// --- PaneTerminalDelegate

void PaneControllerImpl::keyDown(const QKeyEvent& event) {
    const auto hotkey = Hotkey::fromKeyPress(KeyPress::from(event));
    if (!hotkey || !m_environment.actions)
        return;
    // A null action fails the cast below just as a list action does, so one test covers both.
    const auto action = m_environment.actions->action(*hotkey);
    // Only terminal actions run from inside the terminal: list keys belong to the shell there.
    if (!std::dynamic_pointer_cast<TerminalAction>(action))
        return;
    const auto window = m_window.lock();
    if (!window)
        return;
    const ActionContext context(window, shared_from_this(), nullptr);
    window->run(action, context);
}

// Makes the list follow the terminal into its new folder, with no name given for the cursor.
void PaneControllerImpl::terminalChangedFolder(const File& folder) {
    state().model().load(std::make_shared<ResolvedFilePointer>(folder), std::nullopt);
}

void PaneControllerImpl::terminalClosed() {
    // The queued task holds a strong pointer, so the pane outlives the wait even if everyone else
    // drops it. The terminal fields have no lock; they are changed in closeTerminal(), on the main
    // thread.
    platform::runOnMainThread(
        [self = std::static_pointer_cast<PaneControllerImpl>(shared_from_this())] { self->closeTerminal(); });
}

void PaneControllerImpl::closeTerminal() {
    // The window may have closed while the report was on its way; its terminal area went with it.
    if (const auto window = m_window.lock()) {
        const auto terminals = window->terminalManager();
        if (!terminals)
            fatalError("PaneControllerImpl: the pane's window has no terminal manager");
        // The terminal area is hidden while m_terminal and the shown flag still hold their old
        // values. Clearing both afterwards puts the pane in the state without a terminal, also
        // when the window is gone.
        terminals->hideTerminal(true);
    }
    m_terminal = nullptr;
    m_isTerminalShown = false;
}

} // namespace tovra
