#include "Tovra/Panes/BreadcrumbsScrollView.h"
#include "Tovra/Panes/BreadcrumbsViewDelegateImpl.h"
#include "Tovra/tests/ChromeConfiguration.h"
#include "Tovra/tests/ChromeTestSupport.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/tests/ActionTestSupport.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace tovra {
namespace {

using test::TestFileSystem;

// Logs loads as "path name".
class LoadingModel final : public MutableListModel {
public:
    std::vector<std::string> loads;
    std::optional<FileInfo> folderInfo() const override { return std::nullopt; }
    void load(const std::shared_ptr<FilePointer>& ptr, const std::optional<std::string>& name) override {
        // A missing name is written as "-", so it can be told apart from a name that was passed:
        // "/home -" against "/home a".
        loads.push_back(ptr->path().rawValue() + " " + name.value_or("-"));
    }
    using MutableListModel::load;
};

class LoadingPane final : public PaneContext {
public:
    std::string id() const override { return "pane"; }
    std::shared_ptr<WindowContext> windowContext() const override { return window.lock(); }
    std::shared_ptr<MutableListModel> model() const override { return list; }
    std::shared_ptr<PaneView> view() const override { return nullptr; }
    std::shared_ptr<DisposableContainer> disposable() const override { return nullptr; }

    // Weak, so the pane doesn't keep its window alive; windowContext() returns null once the
    // window is gone.
    std::weak_ptr<WindowContext> window;
    std::shared_ptr<LoadingModel> list = std::make_shared<LoadingModel>();
};

class FakeBreadcrumbsPane final : public BreadcrumbsPane {
public:
    std::shared_ptr<PaneContext> paneContext() const override { return context; }
    QWidget* listView() const override { return list; }

    // Tests reset this to act out a controller whose pane has gone while the controller itself
    // still exists.
    std::shared_ptr<PaneContext> context;
    // Not owned; it points to a widget that belongs to the fixture's window.
    QWidget* list = nullptr;
};

// A pane's top: the breadcrumbs over a file list, and a field that has the keyboard at first.
class BreadcrumbsDelegateTest : public test::ChromeTest {
protected:
    void SetUp() override {
        ChromeTest::SetUp();
        TestFileSystem::Options options;
        options.isLocal = true;
        disk = TestFileSystem::make(options);
        disk->addFolder("/home/a");
        pane->window = window;
        host->context = pane;

        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        breadcrumbs = new BreadcrumbsView(configuration, nullptr);
        field = new QLineEdit;
        list = new QLineEdit;
        layout->addWidget(breadcrumbs);
        layout->addWidget(field);
        layout->addWidget(list);
        host->list = list;
        breadcrumbs->setDelegate(std::make_shared<BreadcrumbsViewDelegateImpl>(host));
        breadcrumbs->setFile(disk->file("/home/a"));
        window_->show();
        // A widget reports focus only while its window is active, so the window is shown and
        // activated before the field takes the focus, and the pending events are run before a test
        // looks.
        QApplication::setActiveWindow(window_.get());
        field->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override {
        // Deletes the child widgets too, and does so before the base fixture winds down rather
        // than later, when the members are destroyed.
        window_.reset();
        ChromeTest::TearDown();
    }

    // A click in the middle of the piece.
    void clickPiece(std::size_t index, Qt::KeyboardModifiers modifiers = {}) {
        // Each earlier piece counts as its measured name plus 20, so index 1 clicks at the first
        // name's width + 20 + 12. The index must lie within chunks(), since nothing checks it.
        double x = 0;
        const auto& style = breadcrumbs->style();
        for (std::size_t i = 0; i < index; ++i)
            x += style.measure(QString::fromStdString(breadcrumbs->chunks()[i]->name)) + 20;
        // Press and release go straight to the view's handler at the same point, bypassing Qt's
        // event delivery, so Qt's own focus-on-click plays no part in the focus checks.
        for (const auto kind : {InputEventKind::mouseDown, InputEventKind::mouseUp}) {
            InputEvent event;
            event.kind = kind;
            event.position = QPointF(x + 12, breadcrumbs->height() / 2.0);
            event.modifiers = modifiers;
            event.clickCount = 1;
            breadcrumbs->handleMouseEvent(event);
        }
    }

    std::shared_ptr<test::ChromeConfiguration> configuration = std::make_shared<test::ChromeConfiguration>();
    std::shared_ptr<TestFileSystem> disk;
    std::shared_ptr<test::FakeWindow> window = test::FakeWindow::make();
    std::shared_ptr<LoadingPane> pane = std::make_shared<LoadingPane>();
    std::shared_ptr<FakeBreadcrumbsPane> host = std::make_shared<FakeBreadcrumbsPane>();
    std::unique_ptr<QWidget> window_;
    // This and the two fields after it are owned by window_ through its layout and are valid only
    // until TearDown resets it.
    BreadcrumbsView* breadcrumbs = nullptr;
    QLineEdit* field = nullptr;
    QLineEdit* list = nullptr;
};

TEST_F(BreadcrumbsDelegateTest, AClickLoadsThePieceAndFocusesTheList) {
    // Without this check, the list having the focus at the end would not prove that the click
    // moved it.
    ASSERT_TRUE(field->hasFocus());
    clickPiece(1);
    EXPECT_EQ(pane->list->loads, std::vector<std::string>{"/home a"});
    EXPECT_TRUE(list->hasFocus());
    EXPECT_TRUE(window->tabManager->opened.empty());
}

TEST_F(BreadcrumbsDelegateTest, ACtrlClickOpensATabBesideThePaneAndLeavesThePane) {
    // With Ctrl held the tab manager gets the request; the model sees no load and the keyboard
    // stays in the field.
    clickPiece(0, Qt::ControlModifier);
    EXPECT_EQ(window->tabManager->opened, std::vector<std::string>{"pane|home|1,1,1"});
    EXPECT_TRUE(pane->list->loads.empty());
    EXPECT_TRUE(field->hasFocus());
}

TEST_F(BreadcrumbsDelegateTest, NothingOpensOnceThePaneIsGone) {
    auto delegate = std::make_shared<BreadcrumbsViewDelegateImpl>(host);
    EXPECT_EQ(delegate->paneForEject(), pane);

    // Without its pane controller neither a tab nor a load.
    host->context.reset();
    delegate->open(disk->file("/home"), "a", true);
    delegate->open(disk->file("/home"), "a", false);
    EXPECT_EQ(delegate->paneForEject(), nullptr);

    // The fixture's reference to the controller goes as well, and the delegate must still take
    // calls quietly.
    host.reset();
    delegate->open(disk->file("/home"), "a", false);
    EXPECT_EQ(delegate->paneForEject(), nullptr);

    EXPECT_TRUE(pane->list->loads.empty());
    EXPECT_TRUE(window->tabManager->opened.empty());
    EXPECT_TRUE(field->hasFocus());
}

// A 1,000 px strip in a 200 px view.
struct Strip {
    BreadcrumbsScrollView view;
    explicit Strip(std::shared_ptr<Configuration> configuration) : view(std::move(configuration)) {
        auto* content = new QWidget;
        content->setFixedSize(1000, 20);
        // The view takes ownership of the content. It can then scroll sideways from 0 to 800, the
        // 1,000 px of content less the 200 px shown, and not at all vertically.
        view.setWidget(content);
        view.resize(200, 20);
        view.show();
        QApplication::processEvents();
    }
    void wheel(QPoint angle, QPoint pixels = {}) {
        const QPointF at(100, 10);
        QWheelEvent event(at, view.mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Wheel events for a scroll area arrive at its viewport. sendEvent delivers at once, so
        // the scroll position can be read right after the call.
        QCoreApplication::sendEvent(view.viewport(), &event);
    }
    int x() const { return view.horizontalScrollBar()->value(); }
    int y() const { return view.verticalScrollBar()->value(); }
};

TEST_F(BreadcrumbsDelegateTest, AVerticalWheelTurnScrollsSideways) {
    Strip strip(configuration);
    EXPECT_FALSE(strip.view.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(strip.view.verticalScrollBar()->isVisible());
    EXPECT_EQ(strip.view.viewport()->size(), strip.view.size()) << "no room is kept for a scroll bar";

    // Turning the wheel towards oneself goes on along the path, away goes back.
    strip.wheel(QPoint(0, -120));
    // Kept as the yardstick for the later turns, so that the test doesn't depend on how many
    // pixels one turn scrolls.
    const int turned = strip.x();
    EXPECT_GT(turned, 0);
    strip.wheel(QPoint(0, 120));
    EXPECT_EQ(strip.x(), 0);

    // A sideways or diagonal swipe scrolls by its own horizontal share, whichever share is larger.
    strip.wheel(QPoint(-120, 0));
    EXPECT_EQ(strip.x(), turned);
    strip.wheel(QPoint(120, 0));
    EXPECT_EQ(strip.x(), 0);
    // The vertical share is twice the horizontal one, yet the result must equal the plain -120
    // turn; adding the shares or taking the larger would scroll further.
    strip.wheel(QPoint(-120, -240), QPoint(-12, -24));
    EXPECT_EQ(strip.x(), turned);
    EXPECT_EQ(strip.y(), 0);
}

TEST_F(BreadcrumbsDelegateTest, TheBackgroundAndSeparatorsTakeTheThemeOnReload) {
    Strip strip(configuration);
    // takeWidget hands ownership back, hence the delete. With the content gone, the view's own
    // background shows at the pixel sampled below.
    delete strip.view.takeWidget();
    BreadcrumbsSeparatorView below(configuration);
    StatusBarSeparatorView statusTop(configuration);

    // Set after the three views exist, so they can get these colours only by reloading. The
    // colours differ, so a view that read the wrong key would fail.
    configuration->setTheme("breadcrumbs: {background: #112233}\n"
                            "base: {separator: #445566}\n"
                            "statusBar: {separator: #778899}");
    for (ConfigurationListener* listener :
         std::initializer_list<ConfigurationListener*>{&strip.view, &below, &statusTop})
        listener->reloadConfiguration();

    const QImage image = strip.view.grab().toImage();
    EXPECT_EQ(image.pixelColor(100, 10), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(below.separatorColor(), QColor(0x44, 0x55, 0x66));
    EXPECT_EQ(statusTop.separatorColor(), QColor(0x77, 0x88, 0x99));
}

} // namespace
} // namespace tovra
