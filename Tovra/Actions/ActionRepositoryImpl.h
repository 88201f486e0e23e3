#pragma once

#include "Nodra/Nodra.h"
#include "Tovra/Actions/KeyBindings.h"
#include "TovraApi/UI/ActionProvider.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/Util/CachedValue.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovra {

class ConfigurationManager;
class ExtensionLookup;

// The application's action repository: every provider's actions, then one wrapper per primitive list
// command, indexed by identifier and deprecated identifier, with the key bindings of both configuration
// layers. Rebuilt on the first read after the configuration's counter moved; main thread only.
//
// The first action to claim an identifier keeps it: a later action with a taken identifier is logged
// ("Duplicating Action identifier: …") and dropped, and a deprecated identifier already taken is passed
// over quietly. actions() still lists every collected action.
class ActionRepositoryImpl final : public ActionRepository {
public:
    struct Sources {
        // The action providers in registry order (core components first).
        std::function<std::vector<std::shared_ptr<ActionProvider>>()> providers;
        // Rebuilds follow this counter.
        std::shared_ptr<const Counter> configuration;
        // The parsed configuration layers: the default one, then the user's.
        std::function<std::vector<nodra::ValuePtr>()> layers;
    };

    explicit ActionRepositoryImpl(Sources sources);

    // The providers registered as extensions, the manager's counter and its two documents.
    static Sources standardSources(std::shared_ptr<const ExtensionLookup> extensions,
                                   std::shared_ptr<ConfigurationManager> configuration);

    std::vector<std::shared_ptr<Action>> actions() const override;
    std::shared_ptr<Action> action(const std::string& id) const override;
    std::shared_ptr<Action> action(const Hotkey& hotkey) const override;
    std::vector<Hotkey> getHotkeys(const Action& action) const override;
    std::vector<Hotkey> getHotkeys(BaseAction base) const override;

    using ActionRepository::getHotkey;
    // True when the hotkey is one of the base action's hotkeys.
    bool hasHotkey(BaseAction base, const Hotkey& hotkey) const;

private:
    struct State {
        std::vector<std::shared_ptr<Action>> actions;
        KeyBindings::IdToAction idToAction;
        KeyBindings::ActionToHotkeys actionToHotkeys;
        KeyBindings::HotkeyToAction hotkeyToAction;
    };

    const State& state() const;
    State build() const;

    Sources m_sources;
    mutable std::optional<CachedValue<State>> m_state;
};

} // namespace tovra
