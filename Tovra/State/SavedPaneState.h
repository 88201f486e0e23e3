#pragma once

#include "Tovra/State/StateContext.h"
#include "Tovra/State/TovraState.h"
#include "TovraApi/FileModel/FilePointer.h"
#include "TovraApi/UI/TabPosition.h"

#include <memory>

namespace tovra {

// The saved state of one pane (one tab): its folder, list settings, recent folders and terminal.
//
// Dictionary form: "id", "showHiddenFiles", "columns", "orderingColumn", "orderingIsAscending",
// "orderingShowFoldersOnTop", "displayMode", "recentLocalDirectories" (path texts), "isTerminalVisible",
// "nameToSelect" ("" for none) and, when the pointer can be stored, "fileSystemProviderId", "fileData"
// and "filePath". The side is not written: it is the key of the window's "panes" entry that holds the
// pane. Older forms still read: "localDirectoryAbsolutePath" in place of the three pointer keys, and
// "position" (true for left).
class TovraState::PaneState {
public:
    std::string id;
    // Filled only from the older form; otherwise left.
    TabPosition position = TabPosition::left;
    // The folder the pane showed.
    std::shared_ptr<const FilePointer> ptr;
    bool showHiddenFiles = false;
    std::string columns;
    std::string orderingColumn;
    bool orderingIsAscending = true;
    bool orderingShowFoldersOnTop = true;
    std::string displayMode = "table";
    std::vector<Path> recentLocations;
    bool isTerminalVisible = false;
    std::optional<std::string> nameToSelect;

    // Every key is read only as its own type; a missing key or one of another type takes its default
    // (the configured table defaults for "columns" and "orderingColumn", the default location for the
    // pointer). Nothing without a text "id".
    static std::optional<PaneState> fromDictionary(const Dictionary& dictionary, const StateContext& context);
    // A pane at the default location with every other field at its default.
    static PaneState make(std::string id, TabPosition position, const StateContext& context);
    Dictionary toDictionary() const;

    // ptr, or the default location when there is none.
    std::shared_ptr<const FilePointer> resolvedPointer(const StateContext& context) const;
    // The configured "behavior.files.defaultLocation" on the local file system.
    static std::shared_ptr<const FilePointer> defaultLocation(const StateContext& context);
};

} // namespace tovra
