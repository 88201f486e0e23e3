#include "Tovra/Panes/PaneControllerImpl.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/Config/FilesConfiguration.h"
#include "Tovra/Config/TableConfiguration.h"
#include "Tovra/Panes/GlobalFilter.h"
#include "Tovra/Panes/MutableListModelImpl.h"
#include "Tovra/Panes/PaneViewController.h"
#include "Tovra/Panes/QuickSelectConfiguration.h"
#include "Tovra/Panes/TerminalManager.h"
#include "Tovra/Shell/ExtensionLookup.h"
#include "Tovra/Shell/WindowController.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/ResolvedFilePointer.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/UI/KeyPress.h"
#include "TovraApi/UI/PaneTerminal.h"
#include "TovraApi/UI/PaneTerminalProvider.h"
#include "TovraApi/UI/TabManager.h"
#include "TovraApi/UI/TerminalAction.h"
#include "TovraApi/Util/Fatal.h"
#include "TovraApi/Util/MutableDisposableContainer.h"

namespace tovra {

PaneControllerImpl::PaneControllerImpl(std::string id, std::weak_ptr<WindowController> window,
                                       std::shared_ptr<PaneViewController> viewController,
                                       std::shared_ptr<PaneView> view, std::unique_ptr<PaneHistory> history,
                                       Environment environment)
    : m_id(std::move(id)), m_window(std::move(window)), m_viewController(std::move(viewController)),
      m_view(std::move(view)), m_history(std::move(history)), m_environment(std::move(environment)),
      m_disposable(std::make_shared<MutableDisposableContainer>()) {}

PaneControllerImpl::~PaneControllerImpl() = default;

std::shared_ptr<WindowContext> PaneControllerImpl::windowContext() const {
    return m_window.lock();
}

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
    m_terminal->setDelegate(std::weak_ptr<PaneTerminalDelegate>(self));
}

void PaneControllerImpl::reloadConfiguration() {
    auto* model = dynamic_cast<MutableListModelImpl*>(&state().model());
    if (!model)
        fatalError("PaneControllerImpl: the pane's list model is not a MutableListModelImpl");
    const Configuration& configuration = *m_environment.configuration;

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

    model->setConfiguration(std::move(settings));
    model->refresh(true, std::nullopt);
    m_viewController->applyTheme();
    if (m_terminal)
        m_terminal->reloadConfiguration();
}

TovraState::PaneState PaneControllerImpl::saveState() const {
    const MutableListModel& model = state().model();
    TovraState::PaneState saved;
    saved.id = m_id;
    if (const auto folder = model.folder())
        saved.ptr = std::make_shared<ResolvedFilePointer>(*folder);
    if (const auto window = m_window.lock()) {
        if (const auto tabs = window->tabs())
            saved.position = tabs->getPosition(*this);
    }
    saved.showHiddenFiles = model.showHiddenFiles();
    if (m_environment.formatColumns)
        saved.columns = m_environment.formatColumns(state().columns());
    const ListOrdering ordering = model.ordering();
    if (ordering.comparator)
        saved.orderingColumn = std::string(ordering.comparator->id());
    saved.orderingIsAscending = ordering.isAscending;
    saved.orderingShowFoldersOnTop = ordering.showFoldersOnTop;
    if (const auto& factory = state().displayModeFactory())
        saved.displayMode = factory->id();
    for (const File& item : m_history->items()) {
        if (item.fileSystem()->isLocal())
            saved.recentLocations.push_back(item.path());
    }
    saved.isTerminalVisible = m_isTerminalShown;
    if (const auto current = model.currentFileInfo())
        saved.nameToSelect = current->path().name();
    return saved;
}

void PaneControllerImpl::keyDown(const QKeyEvent& event) {
    const auto hotkey = Hotkey::fromKeyPress(KeyPress::from(event));
    if (!hotkey || !m_environment.actions)
        return;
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

void PaneControllerImpl::terminalChangedFolder(const File& folder) {
    state().model().load(std::make_shared<ResolvedFilePointer>(folder), std::nullopt);
}

void PaneControllerImpl::terminalClosed() {
    if (platform::MainQueue::isMainThread()) {
        closeTerminal();
        return;
    }
    platform::mainQueue().async(
        [self = std::static_pointer_cast<PaneControllerImpl>(shared_from_this())] { self->closeTerminal(); });
}

void PaneControllerImpl::closeTerminal() {
    // The window may have closed while the report was on its way; its terminal area went with it.
    if (const auto window = m_window.lock()) {
        const auto terminals = window->terminalManager();
        if (!terminals)
            fatalError("PaneControllerImpl: the pane's window has no terminal manager");
        terminals->hideTerminal(true);
    }
    m_terminal = nullptr;
    m_isTerminalShown = false;
}

} // namespace tovra
