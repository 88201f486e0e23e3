#pragma once

#include "Tovra/Popups/ItemMatcher.h"
#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/SearchBarDelegate.h"
#include "TovraApi/UI/SearchBarItemProvider.h"
#include "TovraApi/UI/SimpleSearchBarItem.h"
#include "TovraApi/UI/TerminalAction.h"
#include "TovraApi/UI/WeakActionContext.h"

#include <Qt>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tovra {

class ActionRepository;

// Reads the keyboard modifiers held now.
using ActionsModifierReader = std::function<Qt::KeyboardModifiers()>;

// A row of the actions picker: the action's name (with its id while Alt is held) and its first hotkey.
class ActionSearchBarItem final : public SimpleSearchBarItem, public FilterableSearchBarItem {
public:
    ActionSearchBarItem(std::shared_ptr<Action> action, std::optional<std::string> hotkeyText,
                        ActionsModifierReader modifiers)
        : m_action(std::move(action)), m_hotkeyText(std::move(hotkeyText)),
          m_modifiers(std::move(modifiers)) {}

    const std::shared_ptr<Action>& action() const { return m_action; }
    // "Name", or "Name (id)" while Alt is held.
    std::string itemText() const override;
    std::optional<std::string> hint() const override { return m_hotkeyText; }
    std::string filterName() const override { return m_action->name(); }
    std::string filterKey() const override { return m_action->id(); }

private:
    std::shared_ptr<Action> m_action;
    std::optional<std::string> m_hotkeyText;
    ActionsModifierReader m_modifiers;
};

// The panel actions of the repository sorted by name (code points, stable), ranked against the query,
// with the Russian-layout retry. The ranking reads the modifiers at most once; the items read them anew
// each time afterwards.
SearchBarItems makeActionSearchBarItems(std::string_view query, const ActionRepository& repository,
                                        const ActionsModifierReader& modifiers);

// Delivers the ranked actions at once, on the calling thread; never completes.
class ActionsSearchBarItemProvider final : public SearchBarItemProvider {
public:
    using RepositoryGetter = std::function<std::shared_ptr<ActionRepository>()>;
    ActionsSearchBarItemProvider(RepositoryGetter repository, ActionsModifierReader modifiers)
        : m_repository(std::move(repository)), m_modifiers(std::move(modifiers)) {}

    void provide(const SearchBarQuery& query,
                 const std::shared_ptr<SearchBarItemCollector>& collector) override;
    std::optional<SearchBarQuery> completedQuery(const SearchBarItem&, const SearchBarQuery&) override {
        return std::nullopt;
    }

private:
    RepositoryGetter m_repository;
    ActionsModifierReader m_modifiers;
};

// Runs the chosen action a main-queue turn later in the window's context of that moment, after storing it
// and the shown query as the last action; a window gone by then runs nothing.
class ActionsSearchBarDelegate final : public SearchBarDelegate {
public:
    explicit ActionsSearchBarDelegate(WeakActionContext context) : m_context(std::move(context)) {}

    void searchBarClosed() override {}
    void selectionChanged(const std::shared_ptr<SearchBarItem>&) override {}
    SearchBarChosenResult choose(const std::shared_ptr<SearchBarItem>& item,
                                 const SearchBarQuery& query) override;

private:
    WeakActionContext m_context;
};

// "core.actions": the searchable list of panel actions over the window, reopening on the last choice.
class ActionsAction final : public TerminalAction {
public:
    struct Environment {
        ActionsSearchBarItemProvider::RepositoryGetter repository;
        ActionsModifierReader modifiers;
        // The global context's repository and the keyboard's modifiers.
        static Environment standard();
    };

    explicit ActionsAction(Environment environment) : m_environment(std::move(environment)) {}

    std::string id() const override { return "core.actions"; }
    std::string name() const override { return "Actions"; }
    std::string menuName() const override { return "Actions\u2026"; }
    bool displayInActionsPanel() const override { return false; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

private:
    Environment m_environment;
};

} // namespace tovra
