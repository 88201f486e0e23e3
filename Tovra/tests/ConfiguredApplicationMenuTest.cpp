#include "Tovra/Shell/ConfiguredApplicationMenu.h"

#include "Tovra/Shell/ApplicationMenu.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/UI/Hotkey.h"
#include "TovraApi/UI/MenuAdditions.h"
#include "TovraApi/tests/ActionTestSupport.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>
#include <map>

namespace tovra::test {
namespace {

class CountingMenuAction final : public Action {
public:
    CountingMenuAction(std::string id, std::string name) : m_id(std::move(id)), m_name(std::move(name)) {}
    std::string id() const override { return m_id; }
    std::string name() const override { return m_name; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext&) const override { ++applied; }
    mutable int applied = 0;

private:
    std::string m_id;
    std::string m_name;
};

// Actions by id, each with at most one hotkey.
class MenuTestRepository final : public ActionRepository {
public:
    void add(const std::string& id, const std::string& name, const char* hotkey = nullptr) {
        byId[id] = std::make_shared<CountingMenuAction>(id, name);
        if (hotkey)
            hotkeys.insert_or_assign(id, *Hotkey::parse(hotkey));
    }
    std::vector<std::shared_ptr<Action>> actions() const override { return {}; }
    std::shared_ptr<Action> action(const std::string& id) const override {
        const auto found = byId.find(id);
        return found == byId.end() ? nullptr : found->second;
    }
    std::shared_ptr<Action> action(const Hotkey&) const override { return nullptr; }
    std::vector<Hotkey> getHotkeys(const Action& action) const override {
        const auto found = hotkeys.find(action.id());
        return found == hotkeys.end() ? std::vector<Hotkey>{} : std::vector<Hotkey>{found->second};
    }
    std::vector<Hotkey> getHotkeys(BaseAction) const override { return {}; }

    std::map<std::string, std::shared_ptr<Action>> byId;
    std::map<std::string, Hotkey> hotkeys;
};

// "Title[a,-,b]" per top-level menu.
std::vector<std::string> menuBarEntries(const QMenuBar& bar) {
    std::vector<std::string> result;
    for (const QAction* item : bar.actions()) {
        std::string text = item->text().toStdString() + "[";
        bool first = true;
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
    const auto repository = std::make_shared<MenuTestRepository>();
    repository->add("x.copy", "Copy", "ctrl+c");
    repository->add("x.copy.all", "Copy All", "ctrl+shift+c");
    repository->add("x.run", "Run", "ctrl+a");
    repository->add("x.go", "Go", "ctrl+f5");
    repository->add("x.new", "New");
    const ActionRepositorySource source = [repository] { return repository; };

    const auto parse = [&](const std::string& text) {
        return parseApplicationMenu(nodra::parse(text, nodra::Options::config)->root(), source);
    };
    EXPECT_FALSE(parseApplicationMenu(nodra::parse("[1]")->root(), source));
    EXPECT_EQ(parse("a: \"x\"\nb: {}")->size(), 0u);

    const auto items = parse(R"(Tools: ["x.copy", "separator", 3, "x.copy.all", "Separator", "x.missing",
                                        "x.run", "x.go"]
                                File: ["x.new"]
                                Empty: []
                                Text: "x.new")");
    ASSERT_TRUE(items);
    auto bar = std::make_unique<QMenuBar>();
    for (const char* title : {"File", "Window", "Help"})
        bar->addMenu(title)->addAction(QString(title).toLower());
    ApplicationMenu::setUpApplicationMenu(
        *bar, *panes.window, [] { return nullptr; }, *items);
    EXPECT_EQ(menuBarEntries(*bar), (std::vector<std::string>{
                                        "File[New,-,file]",
                                        "Tools[Copy,-,Copy All\tCtrl+Shift+C,Run,Go\tCtrl+F5]",
                                        "Empty[]",
                                        "Window[window]",
                                        "Help[help]",
                                    }));

    // Action items carry their action and the tag.
    QMenu* tools = bar->actions()[1]->menu();
    QAction* tagged = MenuAdditions::findItem(*tools, ActionMenuItem::tag);
    ASSERT_TRUE(tagged);
    EXPECT_EQ(tagged->text().toStdString(), "Copy");
    const auto represented = MenuActionMenuItem::of(*tools->actions()[2]);
    ASSERT_TRUE(represented);
    EXPECT_EQ(represented->action, repository->byId["x.copy.all"]);
    EXPECT_TRUE(represented->item);
}

TEST(ConfiguredApplicationMenuTest, ReadsTheConfigurationAtEveryCall) {
    WidgetApplication app;
    std::string text = R"({A: ["x"]})";
    const ConfiguredApplicationMenuItems items([&] { return nodra::parse(text)->root(); },
                                               [] { return nullptr; });
    ASSERT_EQ(items.items().size(), 1u);
    text = R"({A: ["x"], B: []})";
    EXPECT_EQ(items.items().size(), 2u);
    text = "[]";
    EXPECT_TRUE(items.items().empty());
}

} // namespace
} // namespace tovra::test
