/*
 * Checks the menu that offers a pane's folder and the folders above it. Each test builds a fixture
 * whose pane shows /home/me/Projects, hands a context made from that pane to the action, and reads
 * the resulting menu back as plain strings. Choosing an item is checked through the loads that the
 * pane's list recorded. Further cases cover a folder inside an archive, a pane without a folder,
 * and a pane that is gone by the time an item is chosen.
 */
#include "Tovra/Actions/Navigation/HierarchyAction.h"

#include "Tovra/Popups/SmartMenu.h"
#include "Tovra/tests/RecordingPane.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace tovra {
namespace {

using test::RecordingPane;
using test::TestFileSystem;

// Title and key of every item after the filter item; a separator reads "-".
std::vector<std::string> entries(const SmartMenu& menu) {
    std::vector<std::string> result;
    for (const QAction* item : menu.customItems()) {
        if (item->isSeparator()) {
            result.push_back("-");
            continue;
        }
        std::string entry = SmartMenu::plainTitle(*item).toStdString();
        if (!item->shortcut().isEmpty())
            entry += " [" + item->shortcut().toString().toStdString() + "]";
        result.push_back(entry);
    }
    return result;
}

// Members are built in the order of declaration, so app exists before the file system and the pane
// and outlives both. The constructor body runs after all three and can already use them.
struct HierarchyFixture {
    HierarchyFixture() {
        fileSystem->addFolder("/home/me/Projects/src");
        fileSystem->addFolder("/docs/inner");
        pane->list->shown = fileSystem->file("/home/me/Projects");
    }
    ActionContext context(ActionArgs::Map args = {}) const {
        return ActionContext(nullptr, pane, nullptr, std::move(args));
    }

    test::WidgetApplication app;
    std::shared_ptr<TestFileSystem> fileSystem = TestFileSystem::make();
    std::shared_ptr<RecordingPane> pane = std::make_shared<RecordingPane>();
};

TEST(HierarchyActionTest, ItemsFromTheFolderUpToTheRoot) {
    HierarchyFixture f;
    const auto& action = *HierarchyAction::shared();
    EXPECT_EQ(action.id(), "core.hierarchy");
    EXPECT_EQ(action.name(), "Hierarchy");
    ASSERT_TRUE(action.isApplicable(f.context()));

    const auto menu = HierarchyAction::makeMenu(f.context());
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), "Hierarchy");
    EXPECT_EQ(entries(*menu), (std::vector<std::string>{"-", "Projects [1]", "me [2]", "home [3]", "/ [4]"}));

    f.pane->list->shown = f.fileSystem->file("/");
    EXPECT_EQ(entries(*HierarchyAction::makeMenu(f.context())), (std::vector<std::string>{"-", "/ [1]"}));

    // "src" wins over the pane's folder.
    const auto fromSource = HierarchyAction::makeMenu(
        f.context({{"src", ActionArgs::Map{{"path", std::string("/home/me/Projects/src")},
                                           {"fs", std::string("active")}}}}));
    EXPECT_EQ(entries(*fromSource).at(1), "src [1]");
    // The separator plus src, Projects, me, home and / make six entries.
    EXPECT_EQ(entries(*fromSource).size(), 6u);
}

TEST(HierarchyActionTest, ArchiveFoldersGoOnAboveTheArchiveFile) {
    HierarchyFixture f;
    auto outer = TestFileSystem::make();
    outer->addFile("/home/me/a.zip");
    // Gives the archive's root a place to go on from. The numbering runs through the second
    // separator, and a.zip shows in the title of the root rather than as an item: after "/
    // (a.zip)" at 2 comes the folder that holds it, me, at 3.
    f.fileSystem->setParent(outer->file("/home/me/a.zip"));
    f.pane->list->shown = f.fileSystem->file("/docs");
    EXPECT_EQ(
        entries(*HierarchyAction::makeMenu(f.context())),
        (std::vector<std::string>{"-", "docs [1]", "/ (a.zip) [2]", "-", "me [3]", "home [4]", "/ [5]"}));
}

TEST(HierarchyActionTest, NoFolderIsNotApplicableAndShowsNothing) {
    HierarchyFixture f;
    f.pane->list->shown.reset();
    EXPECT_FALSE(HierarchyAction::shared()->isApplicable(f.context()));
    HierarchyAction::shared()->apply(f.context());
    EXPECT_TRUE(f.pane->paneView->menus.empty());
}

TEST(HierarchyActionTest, TypedLettersPickAParentThatLoadsIntoThePane) {
    HierarchyFixture f;
    HierarchyAction::shared()->apply(f.context());
    ASSERT_EQ(f.pane->paneView->menus.size(), 1u);
    auto* menu = dynamic_cast<SmartMenu*>(f.pane->paneView->menus.front().get());
    ASSERT_TRUE(menu);
    // The events carry a text and no usable key code, so the menu has to go by the text. Both
    // letters must count together: "o" also occurs in Projects, while "ho" occurs in home alone.
    for (const char* letter : {"h", "o"}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, letter);
        QApplication::sendEvent(menu, &press);
    }
    ASSERT_TRUE(menu->activeAction());
    EXPECT_EQ(SmartMenu::plainTitle(*menu->activeAction()), "home");
    menu->activeAction()->trigger();
    EXPECT_EQ(f.pane->list->loads, (std::vector<std::string>{"/home"}));
}

TEST(HierarchyActionTest, AChoiceAfterThePaneClosedDoesNothing) {
    HierarchyFixture f;
    auto menu = HierarchyAction::makeMenu(f.context());
    // This copy keeps the list readable once the pane has been released.
    const auto list = f.pane->list;
    f.pane.reset();
    // Index 0 is the separator, so this is the item for Projects.
    menu->customItems().at(1)->trigger();
    EXPECT_TRUE(list->loads.empty());
}

} // namespace
} // namespace tovra
