/*
 * Checks how an action repository is built from providers and key-binding layers: who gets an
 * identifier, which action a hotkey reaches, which hotkeys an action reports and what arguments a
 * binding carries. Apart from the last, the tests make a Repository, whose sources hand out
 * in-memory providers and layers parsed from text, and whose counter signals a changed
 * configuration. The fixture catches the log meanwhile, since duplicate identifiers must be
 * reported while unusable bindings are skipped in silence. The last test uses the shipped
 * configuration and the application's own provider instead.
 */
#include "Ostrel/values/LuaValues.h"
#include "Platform/Log/Log.h"
#include "Tovra/Actions/ActionRepositoryImpl.h"
#include "Tovra/Actions/BaseActionWrapper.h"
#include "Tovra/Actions/CoreActionProvider.h"
#include "Tovra/Config/ConfigurationManager.h"
#include "Tovra/Shell/ExtensionList.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/tests/ActionTestSupport.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

using test::TestAction;

// Plays the configuration's change counter. It moves only when a test sets value, so a test
// decides when the repository may notice new layers.
class TestCounter final : public Counter {
public:
    std::int64_t counter() const override { return value; }
    std::int64_t value = 0;
};

// Returns its actions in the order given, which matters because the first registration of an
// identifier wins.
class ListProvider final : public ActionProvider {
public:
    explicit ListProvider(std::vector<std::shared_ptr<Action>> actions) : list(std::move(actions)) {}
    std::vector<std::shared_ptr<Action>> actions() const override { return list; }
    std::vector<std::shared_ptr<Action>> list;
};

// An action with a deprecated identifier, named after where it came from.
class LegacyAction final : public Action {
public:
    // The name is what tells two actions with the same identifier apart in the lookups.
    LegacyAction(std::string id, std::optional<std::string> deprecated, std::string name)
        : m_id(std::move(id)), m_deprecated(std::move(deprecated)), m_name(std::move(name)) {}
    std::string id() const override { return m_id; }
    std::optional<std::string> deprecatedId() const override { return m_deprecated; }
    std::string name() const override { return m_name; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext&) const override {}

private:
    std::string m_id;
    std::optional<std::string> m_deprecated;
    std::string m_name;
};

nodra::ValuePtr parse(const std::string& text) {
    return nodra::parse(text, nodra::Options::config)->root();
}

// Dereferences the parse result unchecked, so it may be given only texts that are valid hotkeys.
Hotkey hotkey(std::string_view text) {
    return *Hotkey::parse(text);
}

// A repository over providers in order and two configuration layers given as text.
struct Repository {
    explicit Repository(std::vector<std::vector<std::shared_ptr<Action>>> providerActions,
                        std::string defaults = {}, std::string user = {}) {
        for (auto& actions : providerActions)
            providers.push_back(std::make_shared<ListProvider>(std::move(actions)));
        // Set before the repository exists, so that it finds them whether it reads at once or at
        // the first lookup.
        setLayers(std::move(defaults), std::move(user));
        ActionRepositoryImpl::Sources sources;
        // This lambda and the one for layers capture this, so a Repository must stay where it was
        // made: in a copied or moved one they would still read the old object.
        sources.providers = [this] { return providers; };
        sources.configuration = counter;
        sources.layers = [this] { return layers; };
        repository = std::make_shared<ActionRepositoryImpl>(std::move(sources));
    }
    // Leaves the counter alone on purpose: a test that wants the new layers noticed has to move it
    // as well. The defaults come first, and the user layer is applied over them.
    void setLayers(std::string defaults, std::string user) { layers = {parse(defaults), parse(user)}; }
    // Gives the identifier of the action found, not the text written in the binding, so a binding
    // by deprecated identifier answers with the current one. An unbound hotkey gives "".
    std::string boundId(std::string_view text) const {
        const auto action = repository->action(hotkey(text));
        return action ? action->id() : "";
    }
    // Keeps the repository's order. An unknown identifier gives an empty list, just as an action
    // without hotkeys does.
    std::vector<std::string> hotkeysOf(const std::string& id) const {
        std::vector<std::string> texts;
        if (const auto action = repository->action(id)) {
            for (const auto& key : repository->getHotkeys(*action))
                texts.push_back(key.description());
        }
        return texts;
    }

    std::vector<std::shared_ptr<ActionProvider>> providers;
    std::vector<nodra::ValuePtr> layers;
    std::shared_ptr<TestCounter> counter = std::make_shared<TestCounter>();
    // Declared last, so this reference is dropped before the providers, layers and counter that
    // the sources read.
    std::shared_ptr<ActionRepositoryImpl> repository;
};

class ActionRepositoryTest : public testing::Test {
protected:
    // Members are initialised in the order of their declaration: log is declared before
    // m_previous, so the sink exists by the time it is installed here.
    ActionRepositoryTest() : m_previous(platform::setLogSink(log)) {}
    // Without this, messages of later tests would still go to this test's sink.
    ~ActionRepositoryTest() override { platform::setLogSink(m_previous); }
    std::shared_ptr<platform::CapturingLogSink> log = std::make_shared<platform::CapturingLogSink>();

private:
    std::shared_ptr<platform::LogSink> m_previous;
};

std::shared_ptr<Action> legacy(std::string id, std::optional<std::string> deprecated, std::string name) {
    return std::make_shared<LegacyAction>(std::move(id), std::move(deprecated), std::move(name));
}

// Identifiers and deprecated identifiers share one lookup, and whoever registers a name first
// keeps it. A second action with a taken identifier is logged and can't be found by it; a
// deprecated identifier that is already taken is passed over without a message.
TEST_F(ActionRepositoryTest, FirstRegistrationOfAnIdentifierWins) {
    struct Case {
        const char* what;
        std::vector<std::vector<std::shared_ptr<Action>>> providers;
        std::map<std::string, std::string> lookups; // identifier → name of the action found ("" none)
        std::vector<std::string> logLines;
    };
    // In the second case the first action holds both x.new and x.old, so the later x.old is the
    // duplicate and both lookups give A. In the third B loses only its deprecated name x.a and is
    // still found as x.b. The last case shows that base actions register after the providers': the
    // custom action wins and the base one is reported.
    const std::vector<Case> cases{
        {"two providers, one identifier",
         {{legacy("x.a", std::nullopt, "first")}, {legacy("x.a", std::nullopt, "second")}},
         {{"x.a", "first"}},
         {"Duplicating Action identifier: x.a"}},
        {"a later identifier equal to an earlier deprecated one",
         {{legacy("x.new", "x.old", "A"), legacy("x.old", std::nullopt, "B")}},
         {{"x.old", "A"}, {"x.new", "A"}},
         {"Duplicating Action identifier: x.old"}},
        {"a later deprecated identifier equal to an earlier identifier",
         {{legacy("x.a", std::nullopt, "A"), legacy("x.b", "x.a", "B")}},
         {{"x.a", "A"}, {"x.b", "B"}},
         {}},
        {"a dropped duplicate does not register its deprecated identifier",
         {{legacy("x.a", std::nullopt, "A"), legacy("x.a", "x.gone", "B")}},
         {{"x.gone", ""}},
         {"Duplicating Action identifier: x.a"}},
        {"a provider's action over a base action's identifier",
         {{legacy("core.move.down", std::nullopt, "custom")}},
         {{"core.move.down", "custom"}},
         {"Duplicating Action identifier: core.move.down"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One sink serves all the cases; without clearing, the messages of earlier ones would
        // count too.
        log->clear();
        // actions() lists dropped duplicates as well: two providers with one x.a each give
        // BaseAction::count + 2, although only the first can be looked up.
        std::size_t total = BaseAction::count;
        for (const auto& actions : c.providers)
            total += actions.size();
        Repository r(c.providers);
        EXPECT_EQ(r.repository->actions().size(), total);
        for (const auto& [id, name] : c.lookups) {
            const auto action = r.repository->action(id);
            EXPECT_EQ(action ? action->name() : "", name) << id;
        }
        // Compares the whole log, so a message too many fails the case just as a missing one does.
        EXPECT_EQ(log->texts(), c.logLines);
    }
}

// One layer has no keyBindings and the other has a text in its place. Both count as no bindings,
// without a message, and there are no built-in hotkeys to fall back on.
TEST_F(ActionRepositoryTest, WithoutKeyBindingsNothingIsBound) {
    Repository r({{std::make_shared<TestAction>("x.a", "A")}}, "behavior { theme: \"Dark\" }",
                 "keyBindings: \"not an object\"");
    for (const auto* text : {"Down", "Return", "Ctrl+A", "Tab", "a"})
        EXPECT_EQ(r.repository->action(hotkey(text)), nullptr) << text;
    // The list includes the base actions, so these too are shown to have no hotkeys of their own.
    for (const auto& action : r.repository->actions())
        EXPECT_TRUE(r.repository->getHotkeys(*action).empty()) << action->id();
    EXPECT_TRUE(log->texts().empty());
}

TEST_F(ActionRepositoryTest, BaseActionsAnswerTheirHotkeys) {
    Repository r(
        {{legacy("core.select", std::nullopt, "own select")}},
        R"(keyBindings { "Down": "core.move.down", "Ctrl+Space": "core.select", "J": "core.move.down" })");
    // The answers are dropped: the loop only shows that each base action can be asked, bound or
    // not.
    for (const auto base : BaseAction::values())
        r.repository->getHotkeys(base);
    // Hotkeys come back in the order of their bindings, Down before J.
    EXPECT_EQ(r.repository->getHotkeys(BaseAction::Case::moveDown),
              (std::vector<Hotkey>{hotkey("Down"), hotkey("J")}));
    // Bound as "J" and asked as "j": letter case makes no difference to a hotkey.
    EXPECT_TRUE(r.repository->hasHotkey(BaseAction::Case::moveDown, hotkey("j")));
    EXPECT_FALSE(r.repository->hasHotkey(BaseAction::Case::moveUp, hotkey("Down")));
    // The provider's action holds the identifier, and its hotkeys are the base action's.
    EXPECT_EQ(r.repository->action(hotkey("Ctrl+Space"))->name(), "own select");
    EXPECT_EQ(r.repository->getHotkeys(BaseAction::Case::select), std::vector<Hotkey>{hotkey("Ctrl+Space")});
}

// The repository keeps what it built until the counter differs. New layers alone change nothing,
// so the second lookup of F5 still gives x.a; once the counter goes from 0 to 1 the next lookup
// gives x.b.
TEST_F(ActionRepositoryTest, RebuildsOnlyAfterTheConfigurationCounterMoves) {
    const auto a = std::make_shared<TestAction>("x.a", "A");
    const auto b = std::make_shared<TestAction>("x.b", "B");
    Repository r({{a, b}}, R"(keyBindings { "F5": "x.a" })");
    EXPECT_EQ(r.boundId("F5"), "x.a");
    r.setLayers(R"(keyBindings { "F5": "x.a" })", R"(keyBindings { "F5": "x.b" })");
    EXPECT_EQ(r.boundId("F5"), "x.a");
    r.counter->value = 1;
    EXPECT_EQ(r.boundId("F5"), "x.b");
    // The lists of hotkeys are rebuilt together with the lookup, so x.a no longer reports the key
    // it lost.
    EXPECT_EQ(r.hotkeysOf("x.a"), std::vector<std::string>{});
    EXPECT_EQ(r.hotkeysOf("x.b"), std::vector<std::string>{"F5"});
}

TEST_F(ActionRepositoryTest, BaseActionWrappers) {
    Repository r({});
    for (const auto base : BaseAction::values()) {
        // With no providers, what is found under a base action's raw value is the repository's own
        // wrapper.
        const auto action = r.repository->action(std::string(base.rawValue()));
        ASSERT_TRUE(action);
        // Of the base actions only select may appear in the actions panel; a new one that should
        // appear there has to be added here.
        EXPECT_EQ(action->displayInActionsPanel(), base == BaseAction::Case::select) << action->id();
    }

    // Applying hands the command to the active pane's view when that view performs base actions.
    struct PerformingView final : public PaneView, public BaseActionPerformer {
        QWidget* containerView() const override { return nullptr; }
        QWidget* listView() const override { return nullptr; }
        void ensureCurrentItemVisible() override {}
        std::optional<ostrel::Rect> currentItemRect() const override { return std::nullopt; }
        void popUpMenu(QMenu*) override {}
        void showNotification(const NotificationMessage&) override {}
        void addStatusText(const std::shared_ptr<StatusText>&) override {}
        void removeStatusText(const std::string&) override {}
        // Records the raw values in call order, so the test sees both which commands arrived and
        // in what sequence.
        void performBaseAction(BaseAction base) override { performed.emplace_back(base.rawValue()); }
        std::vector<std::string> performed;
    };
    // Offers nothing but its view: the other answers are null, so a wrapper that began to need the
    // pane's model or window would fail here.
    struct Pane final : public PaneContext {
        std::string id() const override { return "p"; }
        std::shared_ptr<WindowContext> windowContext() const override { return nullptr; }
        std::shared_ptr<MutableListModel> model() const override { return nullptr; }
        std::shared_ptr<PaneView> view() const override { return paneView; }
        std::shared_ptr<DisposableContainer> disposable() const override { return nullptr; }
        std::shared_ptr<PaneView> paneView;
    };
    test::TwoPaneWindow window;
    r.repository->action("core.move.up")->apply(window.context()); // a plain view: nothing happens
    const auto view = std::make_shared<PerformingView>();
    const auto pane = std::make_shared<Pane>();
    pane->paneView = view;
    r.repository->action("core.move.up")->apply(ActionContext(window.window, pane, nullptr));
    r.repository->action("core.select")->apply(ActionContext(window.window, pane, nullptr));
    EXPECT_EQ(view->performed, (std::vector<std::string>{"core.move.up", "core.select"}));
}

} // namespace
} // namespace tovra

namespace tovra {
namespace {

// Layers are read in order, defaults before user, and the members of each in order. A usable entry
// replaces what its hotkey had before and null removes it; anything unusable (a number, a boolean,
// an array, an object without a text id, an unknown identifier) leaves the earlier binding
// standing.
TEST_F(ActionRepositoryTest, KeyBindingLayers) {
    struct Case {
        const char* what;
        std::string defaults;
        std::string user;
        std::string hotkey;
        std::string boundId; // "" when unbound
        // Only plain bindings are listed. F2 bound to x.a with mode "newTab" still reaches x.a,
        // yet the list stays empty; with mode null no argument is left, so F2 is listed.
        std::vector<std::string> hotkeysOfA;
        std::vector<std::string> hotkeysOfB;
    };
    // Hotkeys are compared after parsing, so "ctrl+x" in the user layer unbinds "Ctrl+X" of the
    // defaults. A hotkey belongs to one action at a time: with F4 and F5 on x.a, a later "f4" for
    // x.b leaves x.a with F5 alone and gives F4 to x.b.
    const std::vector<Case> cases{
        {"null in the user layer unbinds",
         R"(keyBindings { "Ctrl+X": "x.a" })",
         R"(keyBindings { "ctrl+x": null })",
         "Ctrl+X",
         "",
         {},
         {}},
        {"the user layer rebinds",
         R"(keyBindings { "Ctrl+X": "x.a" })",
         R"(keyBindings { "Ctrl+X": "x.b" })",
         "Ctrl+X",
         "x.b",
         {},
         {"Ctrl+X"}},
        {"the same binding in both layers is listed once",
         R"(keyBindings { "Ctrl+X": "x.a" })",
         R"(keyBindings { "Ctrl+X": "x.a" })",
         "Ctrl+X",
         "x.a",
         {"Ctrl+X"},
         {}},
        {"an object whose only argument is null is a plain binding",
         "",
         R"(keyBindings { "F2": { id: "x.a", mode: null } })",
         "F2",
         "x.a",
         {"F2"},
         {}},
        {"a binding with arguments is not listed",
         "",
         R"(keyBindings { "F2": { id: "x.a", mode: "newTab" } })",
         "F2",
         "x.a",
         {},
         {}},
        {"an unknown identifier keeps the earlier binding",
         R"(keyBindings { "F2": "x.a" })",
         R"(keyBindings { "F2": "x.none" })",
         "F2",
         "x.a",
         {"F2"},
         {}},
        {"a number and a boolean are skipped",
         R"(keyBindings { "F2": "x.a" })",
         R"(keyBindings { "F2": 1, "f2": true })",
         "F2",
         "x.a",
         {"F2"},
         {}},
        {"an array is skipped",
         R"(keyBindings { "F2": "x.a" })",
         R"(keyBindings { "F2": ["x.b"] })",
         "F2",
         "x.a",
         {"F2"},
         {}},
        {"objects without a text id are skipped",
         R"(keyBindings { "F2": "x.a" })",
         R"(keyBindings { "F2": { id: 3 }, "f2": { name: "x.b" } })",
         "F2",
         "x.a",
         {"F2"},
         {}},
        {"an empty hotkey text is skipped and the next member read",
         "",
         R"(keyBindings { "": "x.a", "F3": "x.b" })",
         "F3",
         "x.b",
         {},
         {"F3"}},
        {"two texts of one hotkey: the later wins",
         "",
         R"(keyBindings { "Ctrl+Shift+K": "x.a", "shift+CTRL+k": "x.b" })",
         "Ctrl+Shift+K",
         "x.b",
         {},
         {"Ctrl+Shift+K"}},
        {"a deprecated identifier binds its action",
         "",
         R"(keyBindings { "F4": "x.old.b" })",
         "F4",
         "x.b",
         {},
         {"F4"}},
        {"a hotkey listed for another action moves",
         "",
         R"(keyBindings { "F4": "x.a", "F5": "x.a", "f4": "x.b" })",
         "F4",
         "x.b",
         {"F5"},
         {"F4"}},
        {"a layer whose keyBindings is no object adds nothing",
         R"(keyBindings { "F4": "x.a" })",
         R"(keyBindings: ["F4"])",
         "F4",
         "x.a",
         {"F4"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // x.b carries the deprecated identifier that one of the cases binds by.
        Repository r({{legacy("x.a", std::nullopt, "A"), legacy("x.b", "x.old.b", "B")}}, c.defaults, c.user);
        EXPECT_EQ(r.boundId(c.hotkey), c.boundId);
        EXPECT_EQ(r.hotkeysOf("x.a"), c.hotkeysOfA);
        EXPECT_EQ(r.hotkeysOf("x.b"), c.hotkeysOfB);
    }
    // Checked once for all the cases, since the log is not cleared between them: no skipped entry
    // may leave a message.
    EXPECT_TRUE(log->texts().empty());
}

TEST_F(ActionRepositoryTest, ArgumentsOfABindingReachTheAction) {
    const auto action = std::make_shared<TestAction>("x.a", "A");
    // One member for each kind of value a binding can carry, with nulls at the top level, in a
    // list and in a nested object, because they are not treated alike.
    Repository r({{action}}, "",
                 R"(keyBindings { "F2": { id: "x.a", mode: "newTab", count: 3, ratio: 0.5, on: true,
                    color: #FF8000, list: [1, null, "b"], place: { path: "/tmp", fs: null }, gone: null } })");
    // The lookup gives a wrapper around the registered action here, because the binding has
    // arguments that are not null. The wrapper answers with the action's identifier and name.
    const auto bound = std::dynamic_pointer_cast<ActionWithArguments>(r.repository->action(hotkey("F2")));
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound->id(), "x.a");
    EXPECT_EQ(bound->name(), "A");
    EXPECT_EQ(bound->deprecatedId(), std::nullopt);
    EXPECT_TRUE(bound->displayInActionsPanel());

    // The binding's value wins over the context's; the context's other arguments stay.
    test::TwoPaneWindow window;
    bound->apply(window.context({{"mode", "samePane"}, {"src", "/etc"}}));
    // Has to hold before the first recorded context is read below.
    ASSERT_EQ(action->record->applied, 1);
    const auto& args = action->record->contexts.front().args;
    // Both sides set mode: the binding's "newTab" replaces the context's "samePane", while src,
    // which only the context has, comes through.
    EXPECT_EQ(args["mode"]->as<std::string>(), "newTab");
    EXPECT_EQ(args["src"]->as<std::string>(), "/etc");
    // Whole numbers arrive as 64-bit integers and 0.5 as a double, so an action must ask for the
    // matching type.
    EXPECT_EQ(args["count"]->as<std::int64_t>(), 3);
    EXPECT_EQ(args["ratio"]->as<double>(), 0.5);
    EXPECT_EQ(args["on"]->as<bool>(), true);
    // A null at the top level of the binding reads as an argument that was not given, unlike the
    // nulls inside list and place, which are kept.
    EXPECT_FALSE(args["gone"]);
    const auto color = args["color"]->as<ColorArgument>();
    ASSERT_TRUE(color);
    // FF, 80 and 00 in hexadecimal are 255, 128 and 0.
    EXPECT_EQ(color->color, QColor(255, 128, 0));
    const auto list = args["list"]->as<std::vector<ostrel::AnyLuaValue>>();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[0].as<std::int64_t>(), 1);
    EXPECT_TRUE((*list)[1].isNull());
    EXPECT_EQ((*list)[2].as<std::string>(), "b");
    // An object keeps its order as a list of name/value pairs, nulls included; it is no map.
    const auto place = args["place"]->as<std::vector<ostrel::AnyLuaValue>>();
    ASSERT_TRUE(place);
    ASSERT_EQ(place->size(), 2u);
    // Each pair is itself a list of two values, the name first.
    const auto first = (*place)[0].as<std::vector<ostrel::AnyLuaValue>>();
    const auto second = (*place)[1].as<std::vector<ostrel::AnyLuaValue>>();
    ASSERT_TRUE(first && second);
    EXPECT_EQ((*first)[0].as<std::string>(), "path");
    EXPECT_EQ((*first)[1].as<std::string>(), "/tmp");
    EXPECT_EQ((*second)[0].as<std::string>(), "fs");
    EXPECT_TRUE((*second)[1].isNull());
    EXPECT_FALSE(args["place"]->as<ActionArgs::Map>());
}

// The shipped configuration with the application's provider: every binding names a registered action,
// or (actions still to come) leaves its hotkey unbound without a word.
TEST_F(ActionRepositoryTest, ShippedBindingsNameKnownActionsOrAreSkippedQuietly) {
    // Nothing is written to this folder, so the bindings come from the shipped files alone.
    test::TempFolder user;
    ConfigurationManager::Locations locations{Path::get(user.path()), Path::get(TOVRA_RESOURCE_FOLDER)};
    const auto configuration = std::make_shared<ConfigurationManager>(locations, [](auto&&...) {});
    configuration->reload();
    auto extensions = std::make_shared<ExtensionList>();
    extensions->add(std::make_shared<CoreActionProvider>());
    ActionRepositoryImpl repository(ActionRepositoryImpl::standardSources(extensions, configuration));

    const auto bindings = configuration->bundledConf()->value("keyBindings")->asObject();
    ASSERT_TRUE(bindings);
    int bound = 0;
    for (const auto& [text, value] : *bindings) {
        SCOPED_TRACE(text);
        // Each shipped binding must be a plain text: one with arguments, or a null, would stop the
        // test here.
        const auto id = value->asString();
        ASSERT_TRUE(id);
        // The result is dereferenced unchecked, so each shipped hotkey text has to be one that
        // parses.
        const auto action = repository.action(*Hotkey::parse(text));
        if (repository.action(*id)) {
            ASSERT_TRUE(action);
            // Compares with the identifier as written, so a shipped binding by deprecated
            // identifier fails, and so does a hotkey that a later shipped binding gives to another
            // action.
            EXPECT_EQ(action->id(), *id);
            ++bound;
        } else {
            EXPECT_FALSE(action);
        }
    }
    // Unregistered identifiers pass the loop quietly; this floor keeps the test from passing when
    // hardly any action is registered.
    EXPECT_GE(bound, 20);
    // The loop would accept these as unbound if their actions went missing, so here they are
    // required by name.
    for (const auto& [text, id] : std::vector<std::pair<std::string, std::string>>{
             {"Down", "core.move.down"},
             {"Up", "core.move.up"},
             {"Home", "core.move.home"},
             {"End", "core.move.end"},
             {"PageUp", "core.move.page.up"},
             {"PageDown", "core.move.page.down"},
             {"Return", "core.open"},
             {"Tab", "core.change.current.pane"},
             {"Ctrl+Shift+O", "core.ext.terminal.open"},
         }) {
        const auto action = repository.action(*Hotkey::parse(text));
        ASSERT_TRUE(action) << text;
        EXPECT_EQ(action->id(), id);
    }
    // Covers the building of the repository too: the shipped set may hold neither duplicate
    // identifiers nor bindings that cause a message.
    EXPECT_TRUE(log->texts().empty());
}

} // namespace
} // namespace tovra
