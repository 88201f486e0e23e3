#pragma once

#include "TovraApi/FileModel/File.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovra {

class PaneContext;
class WindowContext;

// When pane's list shows folder: puts the cursor on nameToSelect, refreshing the list with that name when
// it is not listed (a file just made); without a name refreshes the list forcibly. Main thread.
void refreshPaneShowingFolder(PaneContext& pane, const File& folder,
                              const std::optional<std::string>& nameToSelect);

// Refreshes forcibly every pane of window that shows a folder holding one of files (each folder once).
void refreshPanesShowingParents(const WindowContext& window, const std::vector<File>& files);

// The same for a window held weakly (a completion that outlived its window does nothing); the window is
// taken anew for each folder.
void refreshPanesShowingParents(const std::vector<File>& files, const std::weak_ptr<WindowContext>& window);

// Applies refreshPaneShowingFolder to every pane of window.
void refreshPanesShowingFolder(const WindowContext& window, const File& folder,
                               const std::optional<std::string>& nameToSelect);

} // namespace tovra
