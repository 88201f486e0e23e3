/*
 * Collects actions and key bindings from the callbacks in Sources into one State and answers
 * lookups from it. The public reads go through state(), which builds lazily; build() fills the
 * list first, then the identifier index, then the hotkey maps, because each stage reads the one
 * before. Results are copied out, so callers hold no reference into a State that a rebuild
 * replaces.
 */
#include "Tovra/Actions/ActionRepositoryImpl.h"

#include "Platform/Log/Log.h"
#include "Tovra/Actions/BaseActionWrapper.h"
#include "Tovra/Config/ConfigurationManager.h"
#include "Tovra/UI/ExtensionLookup.h"

#include <algorithm>

namespace tovra {

ActionRepositoryImpl::ActionRepositoryImpl(Sources sources) : m_sources(std::move(sources)) {}

ActionRepositoryImpl::Sources
ActionRepositoryImpl::standardSources(std::shared_ptr<const ExtensionLookup> extensions,
                                      std::shared_ptr<ConfigurationManager> configuration) {
    Sources sources;
    sources.providers = [extensions] { return extensions->extensionsOf<ActionProvider>(); };
    sources.configuration = configuration;
    // The return type is spelled out because a lambda can't deduce one from a braced list.
    sources.layers = [configuration]() -> std::vector<nodra::ValuePtr> {
        return {configuration->bundledConf(), configuration->conf()};
    };
    return sources;
}

ActionRepositoryImpl::State ActionRepositoryImpl::build() const {
    State state;
    if (m_sources.providers) {
        for (const auto& provider : m_sources.providers()) {
            auto actions = provider->actions();
            state.actions.insert(state.actions.end(), actions.begin(), actions.end());
        }
    }
    // The wrappers come last, so a provider's action with the same identifier takes the index
    // entry and the wrapper stays out of the index.
    for (const auto base : BaseAction::values())
        state.actions.push_back(std::make_shared<BaseActionWrapper>(base));

    // An action adds at most two keys, its identifier and its deprecated one: 100 actions need
    // room for up to 200.
    state.idToAction.reserve(state.actions.size() * 2);
    for (const auto& action : state.actions) {
        const auto id = action->id();
        // The index also holds the deprecated identifiers of earlier actions, so one of those can
        // block a later action's current identifier. The continue skips the later action's
        // deprecated identifier as well.
        if (state.idToAction.contains(id)) {
            platform::logWarning("Duplicating Action identifier: " + id);
            continue;
        }
        state.idToAction.emplace(id, action);
        if (const auto deprecated = action->deprecatedId())
            state.idToAction.try_emplace(*deprecated, action);
    }

    auto maps = KeyBindings::read(m_sources.layers ? m_sources.layers() : std::vector<nodra::ValuePtr>(),
                                  state.idToAction);
    state.hotkeyToAction = std::move(maps.hotkeyToAction);
    state.actionToHotkeys = std::move(maps.actionToHotkeys);
    return state;
}

const ActionRepositoryImpl::State& ActionRepositoryImpl::state() const {
    if (!m_state) {
        std::vector<std::shared_ptr<const Counter>> dependencies;
        if (m_sources.configuration)
            dependencies.push_back(m_sources.configuration);
        // The builder captures this, so the repository must stay at its address after the first
        // read.
        m_state.emplace(std::move(dependencies), [this] { return build(); });
    }
    return m_state->value();
}

std::vector<std::shared_ptr<Action>> ActionRepositoryImpl::actions() const {
    return state().actions;
}

std::shared_ptr<Action> ActionRepositoryImpl::action(const std::string& id) const {
    const auto& map = state().idToAction;
    const auto it = map.find(id);
    return it == map.end() ? nullptr : it->second;
}

std::shared_ptr<Action> ActionRepositoryImpl::action(const Hotkey& hotkey) const {
    const auto& map = state().hotkeyToAction;
    const auto it = map.find(hotkey);
    return it == map.end() ? nullptr : it->second;
}

std::vector<Hotkey> ActionRepositoryImpl::getHotkeys(const Action& action) const {
    const auto& map = state().actionToHotkeys;
    const auto it = map.find(action.id());
    return it == map.end() ? std::vector<Hotkey>() : it->second;
}

// Goes through the index, so if a provider's action has taken the command's identifier, the
// hotkeys are those of that action.
std::vector<Hotkey> ActionRepositoryImpl::getHotkeys(BaseAction base) const {
    const auto registered = action(std::string(base.rawValue()));
    return registered ? getHotkeys(*registered) : std::vector<Hotkey>();
}

bool ActionRepositoryImpl::hasHotkey(BaseAction base, const Hotkey& hotkey) const {
    const auto hotkeys = getHotkeys(base);
    return std::find(hotkeys.begin(), hotkeys.end(), hotkey) != hotkeys.end();
}

} // namespace tovra
