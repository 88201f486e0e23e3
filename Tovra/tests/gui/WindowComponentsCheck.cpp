// A main window's menu bar, a sheet and a small self-kept window on a real X server: a click opens the
// "Window" menu and runs its item in the front window, Ctrl+W typed into the small window closes it and the
// retainer lets it go, and a sheet opens over the window.
#include "GuiCheck.h"
#include "Tovra/Shell/AbstractSimpleViewController.h"
#include "Tovra/Shell/ApplicationMenu.h"
#include "Tovra/UI/RetainerService.h"
#include "Tovra/UI/SheetWindow.h"
#include "Tovra/tests/ActionsByIdRepository.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/tests/ActionTestSupport.h"

#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>
#include <map>

namespace tovra::gui {
namespace {

class HelpPanel final : public AbstractSimpleViewController {
public:
    explicit HelpPanel(std::shared_ptr<RetainerService> retainer)
        : AbstractSimpleViewController(makeView(), "Help", std::move(retainer)) {}

private:
    static QWidget* makeView() {
        auto* view = new QLabel("Ctrl+W closes this window");
        view->setAlignment(Qt::AlignCenter);
        view->resize(300, 120);
        return view;
    }
};

TEST(WindowComponentsCheck, MenuBarSheetAndSimpleWindow) {
    test::TwoPaneWindow panes;
    const auto repository = std::make_shared<test::ActionsByIdRepository>();
    const auto swap = std::make_shared<test::TestAction>("core.pane.swap", "Swap Panes");
    const auto next = std::make_shared<test::TestAction>("core.tab.next", "Activate Next Tab", false);
    repository->byId = {{"core.pane.swap", swap}, {"core.tab.next", next}};

    QMainWindow window;
    window.setWindowTitle("Tovra");
    window.setGeometry(60, 60, 640, 400);
    window.setCentralWidget(new QLabel("panes"));
    MainWindowMenu menu(
        panes.window, repository, [&panes] { return panes.window; }, nullptr);
    window.setMenuBar(menu.menuBar());
    ASSERT_TRUE(showAndActivate(window));
    menu.windowBecameKey();

    QMenuBar* bar = window.menuBar();
    QAction* windowMenu = bar->actions()[4];
    ASSERT_EQ(windowMenu->text(), "Window");
    ASSERT_TRUE(waitFor([&] { return !bar->actionGeometry(windowMenu).isEmpty(); }));
    ASSERT_TRUE(clickAt(*bar, bar->actionGeometry(windowMenu).center()));
    QMenu* opened = windowMenu->menu();
    ASSERT_TRUE(waitFor([&] { return opened->isVisible(); }));
    // The inapplicable action is shown disabled, the other enabled.
    const auto items = opened->actions();
    ASSERT_EQ(items.size(), 3); // next, separator, swap
    EXPECT_FALSE(items[0]->isEnabled());
    EXPECT_TRUE(items[2]->isEnabled());
    saveScreenshot("window-menu.png");
    ASSERT_TRUE(clickAt(*opened, opened->actionGeometry(items[2]).center()));
    EXPECT_TRUE(waitFor([&] { return panes.window->runs == 1; }));

    // A sheet over the window.
    auto* content = new QLabel("Sheet content");
    content->setAlignment(Qt::AlignCenter);
    content->resize(360, 140);
    auto* sheet = new SheetWindow("Display Mode", content, &window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    ASSERT_TRUE(waitFor([&] { return sheet->isVisible(); }));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(QFileInfo(saveScreenshot("sheet.png")).size() > 0);
    sheet->close();

    // A small window nobody holds but the retainer; Ctrl+W closes it.
    const auto retainer = std::make_shared<RetainerService>();
    auto panel = std::make_shared<HelpPanel>(retainer);
    std::weak_ptr<AbstractSimpleViewController> watched = panel;
    panel->show();
    QPointer<QWidget> small = panel->window();
    panel.reset();
    ASSERT_TRUE(small);
    ASSERT_TRUE(showAndActivate(*small));
    saveScreenshot("simple-window.png");
    ASSERT_TRUE(pressKeys({"ctrl+shift+w"}));
    EXPECT_TRUE(small && small->isVisible());
    ASSERT_TRUE(pressKeys({"ctrl+w"}));
    EXPECT_TRUE(waitFor([&] { return small.isNull(); }));
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(retainer->count(), 0u);
}

} // namespace
} // namespace tovra::gui
