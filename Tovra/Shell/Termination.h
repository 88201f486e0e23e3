#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace tovra {

// What quitting asks and keeps.
namespace Termination {

// The question while tasks are queued: "Are you sure you want to quit Tovra?" with the singular or
// plural description.
QString questionMessage();
QString questionDescription(std::int64_t taskCount);

// True to quit now: always without queued tasks, otherwise when ask (message, description; the modal
// "Quit"/"Cancel" alert) answers true.
bool shouldTerminate(std::int64_t taskCount,
                     const std::function<bool(const QString& message, const QString& description)>& ask);

// The windows in the order their states are saved: the others in opening order, the key window last, so
// that restoring them in that order leaves it key again.
template <class Window>
std::vector<Window> saveOrder(const std::vector<Window>& windows,
                              const std::function<bool(const Window&)>& isKey) {
    std::vector<Window> ordered;
    std::vector<Window> key;
    for (const auto& window : windows)
        (isKey(window) ? key : ordered).push_back(window);
    ordered.insert(ordered.end(), key.begin(), key.end());
    return ordered;
}

} // namespace Termination

// What a change in the configuration folder asks for.
namespace ConfigurationFolderChange {

enum class Effect { none, reloadConfigurationAndTheme, reloadFavorites };

// conf.nodra or any "*.theme" file: reload both; the favorites file: read the favorites again; anything
// else: nothing. Paths compare as exact bytes.
Effect of(const std::string& path, const std::string& configurationFile, const std::string& favoritesFile);

} // namespace ConfigurationFolderChange

} // namespace tovra
