#pragma once

#include "Tovra/State/UserDefault.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovra {

// The application's state that outlives a run, kept in the standard user-defaults store: the open windows
// and their panes, the terminal height, the last action chosen in the actions search bar, and a few
// counters and flags. Every entry is read from the store and written to it at once; nothing is cached.
//
// The records' dictionary forms are a stored format: later versions read what earlier ones wrote.
class TovraState {
public:
    TovraState() = delete;

    struct LastActionInfo;
    class PaneState;
    class WindowState;
    using Dictionary = DefaultsValue::Dictionary;

    // "core.launchedBefore", false.
    static const UserDefault<bool>& launchedBefore();
    // "core.patreonLaunches", 0: launches counted for the support prompt.
    static const UserDefault<std::int64_t>& supportPromptLaunches();
    // "core.isBetaUser", false. Not reset by resetAll().
    static const UserDefault<bool>& isBetaUser();
    // "core.lastActionInfo": [actionId, query]; an empty array when absent. Any other form reads as absent.
    static const MappedUserDefault<std::vector<std::string>, std::optional<LastActionInfo>>& lastActionInfo();
    // "core.terminalHeight", 0 (points).
    static const UserDefault<double>& terminalHeight();
    // "core.windowConfiguration": the window dictionaries in order, read with StateContext::current().
    // Writers synchronize the store right after writing.
    static const MappedUserDefault<std::vector<Dictionary>, std::vector<WindowState>>& windowConfiguration();

    // The entries resetAll() removes, in order: launchedBefore, lastActionInfo, terminalHeight,
    // windowConfiguration, supportPromptLaunches.
    static std::vector<const UserDefaultProtocol*> all();
    static void resetAll();
};

} // namespace tovra
