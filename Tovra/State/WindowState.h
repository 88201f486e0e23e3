#pragma once

#include "Tovra/State/SavedPaneState.h"

#include <map>

namespace tovra {

// The saved state of one main window: frame, full-screen mode, split position and the tabs of each side.
//
// Dictionary form: "x", "y", "width", "height", "isFullScreen", "separatorPosition", "activePosition"
// ("left"/"right"), "panes" ("left"/"right" → pane dictionaries in tab order) and "activeTabs"
// ("left"/"right" → index). Older form still read: "panes" as one flat array whose panes carry their side.
class TovraState::WindowState {
public:
    // -1: no position or size was saved.
    double x = -1;
    double y = -1;
    double width = -1;
    double height = -1;
    bool isFullScreen = false;
    // Width of the left side as a percentage of the split view.
    std::int64_t separatorPosition = 50;
    TabPosition activePosition = TabPosition::left;
    std::map<TabPosition, std::vector<PaneState>> panes;
    // The current tab of each side.
    std::map<TabPosition, std::int64_t> activeTabs;

    // Never fails: every field has a default. Panes without an id are dropped.
    static WindowState fromDictionary(const Dictionary& dictionary, const StateContext& context);
    // Two panes ("left" and "right") showing pointer, with the configured table defaults.
    static WindowState withPointer(std::shared_ptr<const FilePointer> pointer, const StateContext& context);
    // A window at the default location.
    static WindowState makeDefault(const StateContext& context);
    Dictionary toDictionary() const;
};

} // namespace tovra
