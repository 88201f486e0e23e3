/*
 * Checks how menus described in configuration text end up in a Qt menu bar. The parsed text goes
 * through parseApplicationMenu with a source for the action repository, the resulting groups are
 * merged by ApplicationMenu::setUpApplicationMenu, and the bar is then flattened to strings for
 * comparison. The repository is the application's own implementation, fed with stub actions and
 * one layer of key bindings, so identifier lookup and hotkey texts take their normal path. A
 * second test covers the object that parses its configuration again whenever its items are
 * requested.
 */
#include "Tovra/Shell/ConfiguredApplicationMenu.h"

#include "Tovra/Actions/ActionRepositoryImpl.h"
#include "Tovra/Shell/ApplicationMenu.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/UI/ActionProvider.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/UI/Hotkey.h"
#include "TovraApi/UI/MenuAdditions.h"
#include "TovraApi/Util/SimpleCounter.h"
#include "TovraApi/tests/ActionTestSupport.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace tovra::test {
namespace {

class MenuTestAction final : public Action {
public:
    MenuTestAction(std::string id, std::string name, std::optional<std::string> deprecated = std::nullopt)
        : m_id(std::move(id)), m_name(std::move(name)), m_deprecated(std::move(deprecated)) {}
    std::string id() const override { return m_id; }
    std::optional<std::string> deprecatedId() const override { return m_deprecated; }
    std::string name() const override { return m_name; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext&) const override {}

private:
    std::string m_id;
    std::string m_name;
    std::optional<std::string> m_deprecated;
};

class MenuTestProvider final : public ActionProvider {
public:
    std::vector<std::shared_ptr<Action>> actions() const override { return list; }
    std::vector<std::shared_ptr<Action>> list;
};

// The application's repository over a list of actions and the key bindings of one configuration layer.
std::shared_ptr<ActionRepository> menuTestRepository(std::vector<std::shared_ptr<Action>> actions,
                                                     const std::string& keyBindings) {
    auto provider = std::make_shared<MenuTestProvider>();
    provider->list = std::move(actions);
    ActionRepositoryImpl::Sources sources;
    // The lambda shares ownership of the provider, so the stub actions live on after this function
    // for as long as the repository keeps its sources.
    sources.providers = [provider] { return std::vector<std::shared_ptr<ActionProvider>>{provider}; };
    sources.configuration = std::make_shared<SimpleCounter>();
    // The init-capture stores the value returned by root(), because the parse result itself is a
    // temporary that ends with this statement.
    sources.layers = [layer = nodra::parse(keyBindings, nodra::Options::config)->root()] {
        return std::vector<nodra::ValuePtr>{layer};
    };
    return std::make_shared<ActionRepositoryImpl>(std::move(sources));
}

// "Title[a,-,b]" per top-level menu.
std::vector<std::string> menuBarEntries(const QMenuBar& bar) {
    std::vector<std::string> result;
    for (const QAction* item : bar.actions()) {
        std::string text = item->text().toStdString() + "[";
        bool first = true;
        // Precondition: each top-level entry has a menu, even an empty one, which gives "Title[]".
        for (const QAction* child : item->menu()->actions()) {
            text +=
                (first ? "" : ",") + (child->isSeparator() ? std::string("-") : child->text().toStdString());
            first = false;
        }
        result.push_back(text + "]");
    }
    return result;
}

TEST(ConfiguredApplicationMenuTest, ParsedGroupsMergeIntoTheMenuBarWithTheirHotkeys) {
    WidgetApplication app;
    TwoPaneWindow panes;
    const auto copyAll = std::make_shared<MenuTestAction>("x.copy.all", "Copy All", "x.old.copy.all");
    const auto repository = menuTestRepository(
        {std::make_shared<MenuTestAction>("x.copy", "Copy"), copyAll,
         std::make_shared<MenuTestAction>("x.run", "Run"), std::make_shared<MenuTestAction>("x.go", "Go"),
         std::make_shared<MenuTestAction>("x.new", "New"),
         std::make_shared<MenuTestAction>("x.and", "A & B")},
        R"(keyBindings { "Ctrl+C": "x.copy", "Ctrl+Shift+C": "x.copy.all", "Ctrl+A": "x.run", "Ctrl+F5": "x.go" })");
    const ActionRepositorySource source = [repository] { return repository; };

    const auto parse = [&](const std::string& text) {
        return parseApplicationMenu(nodra::parse(text, nodra::Options::config)->root(), source);
    };
    // An array as root is no menu description and gives a false result, while an object whose
    // values are not lists is accepted and yields zero groups.
    EXPECT_FALSE(parseApplicationMenu(nodra::parse("[1]")->root(), source));
    EXPECT_EQ(parse("a: \"x\"\nb: {}")->size(), 0u);

    // The deprecated identifier finds its action.
    const auto items = parse(R"(Tools: ["x.copy", "separator", 3, "x.old.copy.all", "Separator", "x.missing",
                                        "x.run", "x.go"]
                                File: ["x.new"]
                                Empty: []
                                "Q & A": ["x.and"]
                                Text: "x.new")");
    // Dropped without failing the parse: the number 3, the unknown "x.missing" and "Separator", as
    // only the lower-case word makes a divider. "Text" holds a string rather than a list and so
    // gets no menu, whereas "Empty" does.
    ASSERT_TRUE(items);
    auto bar = std::make_unique<QMenuBar>();
    for (const char* title : {"File", "Window", "Help"})
        bar->addMenu(title)->addAction(QString(title).toLower());
    ApplicationMenu::setUpApplicationMenu(
        *bar, *panes.window, [] { return nullptr; }, *items);
    // File exists already, so New goes in front of its own entry with a divider between; the other
    // groups become new menus ahead of Window. Copy and Run are bound to Ctrl+C and Ctrl+A yet
    // show no hotkey, while Ctrl+Shift+C and Ctrl+F5 appear after a tab.
    EXPECT_EQ(menuBarEntries(*bar), (std::vector<std::string>{
                                        "File[New,-,file]",
                                        "Tools[Copy,-,Copy All\tCtrl+Shift+C,Run,Go\tCtrl+F5]",
                                        "Empty[]",
                                        // "&" shown as itself, not as a mnemonic.
                                        "Q && A[A && B]",
                                        "Window[window]",
                                        "Help[help]",
                                    }));

    // Action items carry their action and the tag.
    QMenu* tools = bar->actions()[1]->menu();
    QAction* tagged = MenuAdditions::findItem(*tools, ActionMenuItem::tag);
    ASSERT_TRUE(tagged);
    EXPECT_EQ(tagged->text().toStdString(), "Copy");
    // Index 2 is Copy All, after Copy and the divider; comparing with copyAll checks that the
    // deprecated id led to the very same action object.
    const auto represented = MenuActionMenuItem::of(*tools->actions()[2]);
    ASSERT_TRUE(represented);
    EXPECT_EQ(represented->action, copyAll);
    EXPECT_TRUE(represented->item);
}

TEST(ConfiguredApplicationMenuTest, ReadsTheConfigurationAtEveryCall) {
    WidgetApplication app;
    std::string text = R"({A: ["x"]})";
    // The lambda captures text by reference, so each assignment below is what the next items()
    // call parses. No repository is available here, yet the groups still count: {A: ["x"]} gives
    // one.
    const ConfiguredApplicationMenuItems items([&] { return nodra::parse(text)->root(); },
                                               [] { return nullptr; });
    ASSERT_EQ(items.items().size(), 1u);
    text = R"({A: ["x"], B: []})";
    EXPECT_EQ(items.items().size(), 2u);
    // An array root has no groups, and this comes out as an empty list rather than the previous
    // two groups.
    text = "[]";
    EXPECT_TRUE(items.items().empty());
}

} // namespace
} // namespace tovra::test
