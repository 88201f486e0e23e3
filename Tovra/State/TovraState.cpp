/*
 * Binds each persisted entry's key, default and conversions in a function-local static, so an
 * entry is built on first use and the returned reference stays the same from then on. Reading
 * stored windows needs a StateContext installed beforehand; the function that serializes them
 * takes none.
 */
#include "Tovra/State/TovraState.h"

#include "Tovra/State/LastActionInfo.h"
#include "Tovra/State/WindowState.h"

namespace tovra {

const UserDefault<bool>& TovraState::launchedBefore() {
    static const UserDefault<bool> entry("core.launchedBefore", false);
    return entry;
}

const UserDefault<std::int64_t>& TovraState::supportPromptLaunches() {
    static const UserDefault<std::int64_t> entry("core.patreonLaunches", 0);
    return entry;
}

const UserDefault<bool>& TovraState::isBetaUser() {
    static const UserDefault<bool> entry("core.isBetaUser", false);
    return entry;
}

const MappedUserDefault<std::vector<std::string>, std::optional<TovraState::LastActionInfo>>&
TovraState::lastActionInfo() {
    static const MappedUserDefault<std::vector<std::string>, std::optional<LastActionInfo>> entry(
        "core.lastActionInfo", std::nullopt, LastActionInfo::toStored, LastActionInfo::fromStored);
    return entry;
}

const UserDefault<double>& TovraState::terminalHeight() {
    static const UserDefault<double> entry("core.terminalHeight", 0);
    return entry;
}

const MappedUserDefault<std::vector<TovraState::Dictionary>, std::vector<TovraState::WindowState>>&
TovraState::windowConfiguration() {
    static const MappedUserDefault<std::vector<Dictionary>, std::vector<WindowState>> entry(
        "core.windowConfiguration", {},
        [](const std::vector<WindowState>& windows) {
            std::vector<Dictionary> stored;
            for (const auto& window : windows)
                stored.push_back(window.toDictionary());
            return stored;
        },
        [](const std::vector<Dictionary>& stored) {
            // Fetched once, so every window of one read is decoded with the same context. It comes
            // before the loop, so even a stored empty array needs an installed context; with the
            // key absent this function doesn't run and the default, no windows, is returned.
            const auto context = StateContext::current();
            std::vector<WindowState> windows;
            for (const auto& dictionary : stored)
                windows.push_back(WindowState::fromDictionary(dictionary, context));
            return windows;
        });
    return entry;
}

// The pointers refer to function-local statics, so they outlive the returned list. An entry
// missing here is left alone by resetAll().
std::vector<const UserDefaultProtocol*> TovraState::all() {
    return {&launchedBefore(), &lastActionInfo(), &terminalHeight(), &windowConfiguration(),
            &supportPromptLaunches()};
}

// Each removal locks the store separately, so another thread may see some entries already reset
// and others not yet.
void TovraState::resetAll() {
    for (const auto* entry : all())
        entry->reset();
}

} // namespace tovra
