#pragma once

#include "Tovra/Panes/PaneModelHandler.h"
#include "TovraApi/UI/ActionContext.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovra {

class ListModelHandler;
class PaneHistory;
class PaneTerminal;
class StatusTextManager;

// What a pane's model handler changes on its pane. The pane controller implements it. Main thread only.
class ModelHandlerPane {
public:
    virtual ~ModelHandlerPane() = default;

    virtual StatusTextManager& statusBar() = 0;
    // Shows the progress bar with its indeterminate animation running, or hides it.
    virtual void showLoadingProgress(bool shown) = 0;
    virtual void updateQuickSelectIndicator() = 0;
    // The list view follows a new model state.
    virtual void refreshList(bool itemsChanged, bool cursorChanged, bool resetScroll) = 0;
    // Scrolls the cursor row into view and redraws it.
    virtual void showCursor() = 0;
    virtual void redrawSelection() = 0;
    // Fades the quick-select field to the theme's "no results" colour and back.
    virtual void flashQuickSelectField() = 0;
    virtual void setHeaderOrdering(const ListOrdering& ordering) = 0;
    // Forgets the lazily loaded row data; the list now has count entries.
    virtual void resetLazyState(std::int64_t count) = 0;
    virtual void refreshMainMenu() = 0;
    // The pane's tab, when its window has one for it, takes the title and the virtual flag and is redrawn.
    virtual void setTab(const std::string& title, bool isVirtual) = 0;
    // Null without an embedded terminal.
    virtual std::shared_ptr<PaneTerminal> paneTerminal() const = 0;
    // The preview panel, when it is shown, shows the new folder's files.
    virtual void reloadPreviewPanel() = 0;
    virtual PaneHistory& history() = 0;
    // The list-model handlers of the application and its plug-ins, in registration order.
    virtual std::vector<std::shared_ptr<ListModelHandler>> listModelHandlers() const = 0;
    // The pane's window with this pane active and no inactive pane; none once the window has gone.
    virtual std::optional<ActionContext> handlerContext() const = 0;
};

// Turns what a pane's list model reports into effects on the pane: a loading indication shown only for
// loads that last, the error notification, the tab title and history of a new folder, the terminal's
// folder, the header's ordering, one main-menu refresh per event-loop turn, and the list-model handlers'
// calls. Holds its pane weakly; once it is gone, reports change nothing. Main thread only.
class PaneModelHandlerImpl final : public PaneModelHandler,
                                   public std::enable_shared_from_this<PaneModelHandlerImpl> {
public:
    static constexpr double loadingIndicatorDelay = 0.35;
    static constexpr const char* loadingStatusId = "core.folder.loading";
    static constexpr const char* loadingErrorId = "core.cant.load.folder.notification";
    static constexpr const char* unreadableFolderId = "core.folder.unreadable";

    explicit PaneModelHandlerImpl(std::weak_ptr<ModelHandlerPane> pane) : m_pane(std::move(pane)) {}

    void folderLoading(const std::string& name, bool finished) override;
    void folderApplied(const LoadedFolder& folder, bool isSameLocation, std::int64_t count) override;
    void modelChanged(bool cursorChanged, bool contentChanged, bool scrollToTop) override;
    void showCursor() override;
    void selectionChanged() override;
    void stateUpdated() override;
    void orderingChanged(const ListOrdering& ordering) override;
    void flashQuickSelectField() override;
    void showFolderLoadingError(const std::string& message) override;
    void showFolderNotLoaded(const std::string& name, const std::string& message) override;
    void showIncompleteListing(const std::string& message) override;
    void showUnreadableFolder(const std::optional<std::string>& message) override;

    // The tab title of a folder: its name, or at the root of a file system inside a file (an archive)
    // that file's name.
    static std::string tabTitle(const File& folder);

private:
    struct Stamp {};

    void showLoading(const std::shared_ptr<Stamp>& stamp, const std::string& name);
    void callHandlers(ModelHandlerPane& pane, void (ListModelHandler::*call)(const ActionContext&));

    std::weak_ptr<ModelHandlerPane> m_pane;
    std::shared_ptr<Stamp> m_loadingStamp;
    bool m_menuRefreshQueued = false;
};

} // namespace tovra
