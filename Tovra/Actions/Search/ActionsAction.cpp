/*
 * Builds the searchable list of actions and runs the chosen one. Opening the picker computes the
 * initial rows from the last stored query, and later queries reach the same
 * makeActionSearchBarItems through the provider. The delegate stores the choice in TovraState,
 * where the next opening reads it back to restore the query and the selected row. The window is
 * held weakly between choice and run, and modifiers are read through a function, so rows can
 * change their text while shown.
 */
#include "Tovra/Actions/Search/ActionsAction.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/Popups/SearchBarWindowController.h"
#include "Tovra/Popups/SimpleSearchBarPresentation.h"
#include "Tovra/State/LastActionInfo.h"
#include "Tovra/State/TovraState.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/UI/WindowContext.h"

#include <QGuiApplication>
#include <algorithm>
#include <memory>
#include <optional>

namespace tovra {

// Modifiers are read on each call, so the same row gives "Open" or, with Alt down, "Open
// (core.open)". With an empty reader the plain name is used.
std::string ActionSearchBarItem::itemText() const {
    if (m_modifiers && (m_modifiers() & Qt::AltModifier))
        return m_action->name() + " (" + m_action->id() + ")";
    return m_action->name();
}

// Sorts before ranking, so the ranking starts from name order. Uppercase ASCII sorts first: "Zip"
// comes before "copy".
SearchBarItems makeActionSearchBarItems(std::string_view query, const ActionRepository& repository,
                                        const ActionsModifierReader& modifiers) {
    std::vector<std::shared_ptr<Action>> actions;
    for (auto& action : repository.actions())
        if (action->displayInActionsPanel())
            actions.push_back(std::move(action));
    // std::string compares bytes, which for UTF-8 orders as code points do.
    std::stable_sort(actions.begin(), actions.end(),
                     [](const auto& a, const auto& b) { return a->name() < b->name(); });
    // Filtering reads every item's title, and asking for the modifiers is a round trip to the display
    // server: the pass asks once. The rows shown afterwards ask again, so that Alt shows the ids.
    struct PassModifiers {
        // While filtering is true, the first answer of read is kept in held and reused; afterwards
        // held is ignored.
        ActionsModifierReader read;
        bool filtering = true;
        std::optional<Qt::KeyboardModifiers> held;
    };
    // Shared, because the rows keep the reader after this function has returned and must still see
    // filtering change.
    const auto pass = std::make_shared<PassModifiers>(PassModifiers{modifiers, true, std::nullopt});
    ActionsModifierReader itemModifiers;
    // Without a reader itemModifiers stays empty, which itemText checks for; a wrapper around an
    // empty function would throw when called.
    if (modifiers)
        itemModifiers = [pass] {
            if (!pass->filtering)
                return pass->read();
            if (!pass->held)
                pass->held = pass->read();
            return *pass->held;
        };
    FilterableItems items;
    items.reserve(actions.size());
    for (auto& action : actions) {
        // Must precede the push below, which moves the action away.
        const auto hotkeys = repository.getHotkeys(*action);
        std::optional<std::string> hotkeyText;
        if (!hotkeys.empty())
            hotkeyText = hotkeys.front().description();
        items.push_back(
            std::make_shared<ActionSearchBarItem>(std::move(action), std::move(hotkeyText), itemModifiers));
    }
    auto ranked = filterSearchBarItemsWithLayoutFallback(query, items);
    // Set only after ranking is done: earlier, each title read would query the display again;
    // never, and the rows would be stuck with the modifiers held during ranking.
    pass->filtering = false;
    return ranked;
}

void ActionsSearchBarItemProvider::provide(const SearchBarQuery& query,
                                           const std::shared_ptr<SearchBarItemCollector>& collector) {
    const auto repository = m_repository ? m_repository() : nullptr;
    // A missing repository still delivers an empty list, so the collector gets an answer either
    // way.
    collector->collect(
        repository ? makeActionSearchBarItems(query.text, *repository, m_modifiers) : SearchBarItems{}, true);
}

SearchBarChosenResult ActionsSearchBarDelegate::choose(const std::shared_ptr<SearchBarItem>& item,
                                                       const SearchBarQuery& query) {
    // A row of another type gives null here and is ignored, leaving the bar as it is.
    const auto* actionItem = dynamic_cast<const ActionSearchBarItem*>(item.get());
    if (!actionItem)
        return SearchBarChosenResult::doNothing;
    // Captures the action, the query text and the weak window by value, since the turn runs after
    // choose has returned. The choice is stored before the window is locked, so it is remembered
    // even if the window is gone.
    platform::MainQueue::shared().async(
        [action = actionItem->action(), text = query.text, window = m_context.window] {
            TovraState::lastActionInfo().setValue(TovraState::LastActionInfo{action->id(), text});
            if (const auto target = window.lock())
                target->run(action);
        });
    return SearchBarChosenResult::close;
}

ActionsAction::Environment ActionsAction::Environment::standard() {
    return {[]() -> std::shared_ptr<ActionRepository> {
                // Gives null before the global context is set, which callers treat as having no
                // actions.
                if (!Internal::isGlobalContextSet())
                    return nullptr;
                return globalContext()->actionRepository();
            },
            [] { return QGuiApplication::queryKeyboardModifiers(); }};
}

void ActionsAction::apply(const ActionContext& context) const {
    if (!context.window)
        return;
    auto provider =
        std::make_shared<ActionsSearchBarItemProvider>(m_environment.repository, m_environment.modifiers);
    auto presentation = std::make_shared<SimpleSearchBarPresentation>(makeSearchBarTextAttributes(false));
    auto delegate = std::make_shared<ActionsSearchBarDelegate>(context.toWeak());
    const auto repository = m_environment.repository ? m_environment.repository() : nullptr;
    SearchBarDefaults defaults;
    if (const auto last = TovraState::lastActionInfo().value())
        defaults.query.text = last->query;
    // Uses the restored query, so the rows shown at opening match the text in the field and the
    // index found below refers to this ranked list.
    if (repository)
        defaults.items = makeActionSearchBarItems(defaults.query.text, *repository, m_environment.modifiers);
    if (const auto last = TovraState::lastActionInfo().value()) {
        const auto found = std::find_if(defaults.items.begin(), defaults.items.end(), [&](const auto& item) {
            const auto* actionItem = dynamic_cast<const ActionSearchBarItem*>(item.get());
            return actionItem && actionItem->action()->id() == last->actionId;
        });
        // A match in third place gives index 2. If the last action is no longer listed,
        // selectedIndex keeps its default.
        if (found != defaults.items.end())
            defaults.selectedIndex = int(found - defaults.items.begin());
    }
    showSearchBar("Search Action", false, std::move(provider), std::move(presentation), std::move(delegate),
                  std::move(defaults), *context.window);
}

} // namespace tovra
