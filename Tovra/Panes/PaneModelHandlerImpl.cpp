/*
 * Passes what a list model reports on to its pane, as status texts, notifications, redraws and
 * updates of the tab, terminal, history and main menu, and calls the pane's ListModelHandlers
 * through callHandlers. The pane is held weakly and locked for each call, so reports that come
 * after it has gone do nothing. The loading indication and the menu refresh run later, in
 * callbacks that reach this object through weak_from_this(), so it has to be owned by a shared_ptr
 * for them to act.
 */
#include "Tovra/Panes/PaneModelHandlerImpl.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/MainTimers.h"
#include "Tovra/FileSystems/FileLocation.h"
#include "Tovra/Panes/PaneHistory.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/UI/ListModelHandler.h"
#include "TovraApi/UI/NotificationMessage.h"
#include "TovraApi/UI/PaneTerminal.h"
#include "TovraApi/UI/StatusText.h"
#include "TovraApi/UI/StatusTextManager.h"

#include <chrono>

namespace tovra {

void PaneModelHandlerImpl::folderLoading(const std::string& name, bool finished) {
    const auto pane = m_pane.lock();
    if (!pane)
        return;
    // The end may come before the delay is over; dropping the stamp then keeps the pending
    // showLoading from acting, so a quick load shows no indication.
    if (finished) {
        pane->statusBar().removeStatusText(loadingStatusId);
        m_loadingStamp.reset();
        pane->showLoadingProgress(false);
        pane->updateQuickSelectIndicator();
        return;
    }
    // Only the latest start may show the indication, and only while its load has not ended.
    auto stamp = std::make_shared<Stamp>();
    m_loadingStamp = stamp;
    // The callback keeps the stamp itself alive, so no later stamp can have its address and pass
    // the pointer comparison by chance.
    platform::runAfter(std::chrono::duration_cast<platform::Clock::duration>(
                           std::chrono::duration<double>(loadingIndicatorDelay)),
                       [weak = weak_from_this(), stamp, name] {
                           if (const auto self = weak.lock())
                               self->showLoading(stamp, name);
                       });
}

void PaneModelHandlerImpl::showLoading(const std::shared_ptr<Stamp>& stamp, const std::string& name) {
    const auto pane = m_pane.lock();
    // The stamps differ when the load has ended (none is held) and when a later start has
    // overtaken it (another is held).
    if (!pane || m_loadingStamp != stamp)
        return;
    pane->statusBar().addStatusText(std::make_shared<StatusText>(
        loadingStatusId, "Loading \"" + name + "\"\u2026", StatusText::Position::exclusive));
    m_loadingStamp.reset();
    pane->showLoadingProgress(true);
    pane->updateQuickSelectIndicator();
}

std::string PaneModelHandlerImpl::tabTitle(const File& folder) {
    return locationName(folder);
}

void PaneModelHandlerImpl::folderApplied(const LoadedFolder& loaded, bool isSameLocation,
                                         std::int64_t count) {
    const auto pane = m_pane.lock();
    if (!pane)
        return;
    pane->resetLazyState(count);
    callHandlers(*pane,
                 isSameLocation ? &ListModelHandler::modelRefreshed : &ListModelHandler::locationChanged);
    // A refresh of the same folder ends here, so the title, terminal, preview and history change
    // only with the location.
    if (isSameLocation)
        return;
    const File& folder = loaded.folder.file;
    const auto& fileSystem = folder.fileSystem();
    pane->setTab(tabTitle(folder), fileSystem && fileSystem->isVirtual());
    // A folder that is not on a local file system leaves the terminal where it was.
    if (fileSystem && fileSystem->isLocal()) {
        if (const auto terminal = pane->paneTerminal())
            terminal->changeFolder(folder);
    }
    pane->reloadPreviewPanel();
    pane->history().visit(folder, true);
}

void PaneModelHandlerImpl::modelChanged(bool cursorChanged, bool contentChanged, bool scrollToTop) {
    const auto pane = m_pane.lock();
    if (!pane)
        return;
    pane->refreshList(contentChanged, cursorChanged, scrollToTop);
    // A cursor move alone is no refresh for the handlers; they hear of it through stateUpdated.
    if (contentChanged)
        callHandlers(*pane, &ListModelHandler::modelRefreshed);
}

void PaneModelHandlerImpl::showCursor() {
    if (const auto pane = m_pane.lock())
        pane->showCursor();
}

void PaneModelHandlerImpl::selectionChanged() {
    if (const auto pane = m_pane.lock())
        pane->redrawSelection();
}

void PaneModelHandlerImpl::stateUpdated() {
    const auto pane = m_pane.lock();
    if (!pane)
        return;
    // Cursor moves come in bursts (a held key, a range selection): the menu is rebuilt once per turn.
    if (!m_menuRefreshQueued) {
        m_menuRefreshQueued = true;
        platform::MainQueue::shared().async([weak = weak_from_this()] {
            const auto self = weak.lock();
            if (!self)
                return;
            // Cleared before the refresh, so an update that arrives while the menu is being
            // rebuilt queues another one.
            self->m_menuRefreshQueued = false;
            if (const auto later = self->m_pane.lock())
                later->refreshMainMenu();
        });
    }
    // Unlike the menu, the handlers are called at once for each update.
    callHandlers(*pane, &ListModelHandler::stateUpdated);
}

void PaneModelHandlerImpl::orderingChanged(const ListOrdering& ordering) {
    if (const auto pane = m_pane.lock())
        pane->setHeaderOrdering(ordering);
}

void PaneModelHandlerImpl::flashQuickSelectField() {
    if (const auto pane = m_pane.lock())
        pane->flashQuickSelectField();
}

void PaneModelHandlerImpl::showFolderLoadingError(const std::string& message) {
    if (const auto pane = m_pane.lock())
        pane->statusBar().showNotification(NotificationMessage(
            loadingErrorId, "Can't load folder: " + message, NotificationMessage::Duration::short_));
}

// For the name x and the message denied this shows: Can't load folder "x": denied. The inherited
// version would put a colon before the name as well.
void PaneModelHandlerImpl::showFolderNotLoaded(const std::string& name, const std::string& message) {
    if (const auto pane = m_pane.lock())
        pane->statusBar().showNotification(
            NotificationMessage(loadingErrorId, "Can't load folder \"" + name + "\": " + message,
                                NotificationMessage::Duration::short_));
}

void PaneModelHandlerImpl::showIncompleteListing(const std::string& message) {
    if (const auto pane = m_pane.lock())
        pane->statusBar().showNotification(NotificationMessage(
            loadingErrorId, "The listing is incomplete: " + message, NotificationMessage::Duration::long_));
}

void PaneModelHandlerImpl::showUnreadableFolder(const std::optional<std::string>& message) {
    const auto pane = m_pane.lock();
    if (!pane)
        return;
    // A status text stays until it is removed by its id, unlike the notifications above, which
    // carry a duration, so a call without a message has to take it away.
    if (!message) {
        pane->statusBar().removeStatusText(unreadableFolderId);
        return;
    }
    // In place of the summary of a list that is not the folder's.
    pane->statusBar().addStatusText(std::make_shared<StatusText>(
        unreadableFolderId, "Can't read this folder: " + *message, StatusText::Position::exclusive));
}

// The member pointer lets one loop serve modelRefreshed, locationChanged and stateUpdated. The
// context is asked for only when there is a handler to use it, and when the pane gives none no
// handler is called.
void PaneModelHandlerImpl::callHandlers(ModelHandlerPane& pane,
                                        void (ListModelHandler::*call)(const ActionContext&)) {
    const auto handlers = pane.listModelHandlers();
    if (handlers.empty())
        return;
    const auto context = pane.handlerContext();
    if (!context)
        return;
    for (const auto& handler : handlers)
        ((*handler).*call)(*context);
}

} // namespace tovra
