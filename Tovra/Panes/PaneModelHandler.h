#pragma once

#include "Tovra/Panes/LoadedFolder.h"
#include "TovraApi/FileModel/ListOrdering.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tovra {

// A pane's listener on its list model: everything the model tells the pane, on the main thread.
class PaneModelHandler {
public:
    virtual ~PaneModelHandler() = default;

    // A load or refresh started (finished false) or ended (true).
    virtual void folderLoading(const std::string& name, bool finished) = 0;
    // A loaded folder was applied; count is the number of entries, not rows.
    virtual void folderApplied(const LoadedFolder& folder, bool isSameLocation, std::int64_t count) = 0;
    virtual void modelChanged(bool cursorChanged, bool contentChanged, bool scrollToTop) = 0;
    // Scroll the cursor row into view and redraw.
    virtual void showCursor() = 0;
    virtual void selectionChanged() = 0;
    // Cursor or selection changed.
    virtual void stateUpdated() = 0;
    virtual void orderingChanged(const ListOrdering& ordering) = 0;
    // Show briefly that the quick select matches nothing.
    virtual void flashQuickSelectField() = 0;
    // Show "Can't load folder: " followed by message.
    virtual void showFolderLoadingError(const std::string& message) = 0;
    // A folder other than the one shown could not be loaded: the error names it.
    virtual void showFolderNotLoaded(const std::string& name, const std::string& message) {
        showFolderLoadingError("\"" + name + "\": " + message);
    }
    // The folder was shown with the entries read before its listing ended early (a damaged archive): show
    // "The listing is incomplete: " followed by message.
    virtual void showIncompleteListing(const std::string& message) { showFolderLoadingError(message); }
    // The folder shown could not be listed (message says why), or was listed (none): a pane says so for as
    // long as it shows that folder, so that it never passes for an empty one.
    virtual void showUnreadableFolder(const std::optional<std::string>& message) { (void)message; }
};

} // namespace tovra
