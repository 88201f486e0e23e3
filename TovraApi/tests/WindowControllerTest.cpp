/*
 * Tests the UI layer, mostly the lifetime of window controllers. A registry shared by the whole
 * process owns each controller made with create or getOrCreate until its window closes or is
 * deleted; the controller in turn owns the window. Closing takes the controller out of the
 * registry at once, while the final release may need posted events to run, so tests deliver those
 * by hand before they look at weak pointers. The remaining tests cover menus, key and mouse event
 * helpers, the terminal provider's extension type and the search query.
 */
#include "TovraApi/Configuration/ConfigurationListener.h"
#include "TovraApi/UI/ApplicationMenuManager.h"
#include "TovraApi/UI/CustomMenu.h"
#include "TovraApi/UI/EventAdditions.h"
#include "TovraApi/UI/MenuAdditions.h"
#include "TovraApi/UI/PaneTerminal.h"
#include "TovraApi/UI/PaneTerminalDelegate.h"
#include "TovraApi/UI/PaneTerminalProvider.h"
#include "TovraApi/UI/SearchBarDelegate.h"
#include "TovraApi/UI/SearchBarItemProvider.h"
#include "TovraApi/UI/SearchBarPresentation.h"
#include "TovraApi/UI/TovraWindowController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <gtest/gtest.h>

namespace tovra {
namespace {

// Together with DerivedController this gives two related classes, to show that the lookup compares
// the exact class and not the inheritance.
class BaseController : public TovraWindowController {};
class DerivedController final : public BaseController {};
class ListeningController final : public TovraWindowController, public ConfigurationListener {
public:
    void reloadConfiguration() override { ++reloads; }
    int reloads = 0;
};

// Each test starts with an empty registry: the controllers it left are closed.
class WindowControllerTest : public testing::Test {
protected:
    // A controller leaves the registry through its window's close, so one without a window is
    // first given one. The posted events are then delivered, so that nothing left over from this
    // test runs in the next.
    void TearDown() override {
        for (const auto& controller : TovraWindowController::registeredControllers()) {
            if (!controller->window())
                controller->setWindow(std::make_unique<QWidget>());
            controller->window()->close();
        }
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(TovraWindowController::registeredControllers().empty());
    }
};

TEST_F(WindowControllerTest, GetOrCreateFindsTheOpenControllerOfExactlyThatClass) {
    const auto first = TovraWindowController::getOrCreate<BaseController>();
    first->setWindow(std::make_unique<QWidget>());
    first->window()->show();
    EXPECT_EQ(TovraWindowController::getOrCreate<BaseController>(), first);

    // The open BaseController must not be returned here, since it is not a DerivedController; a
    // second controller is made.
    const auto derived = TovraWindowController::getOrCreate<DerivedController>();
    EXPECT_NE(std::static_pointer_cast<TovraWindowController>(derived),
              std::static_pointer_cast<TovraWindowController>(first)); // a Base does not count as a Derived

    std::weak_ptr<BaseController> gone = first;
    first->window()->close();
    // Asked before any posted event runs, so the close alone must already have hidden the first
    // controller from the lookup.
    EXPECT_NE(TovraWindowController::getOrCreate<BaseController>(), first); // closed: a new one
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(gone.expired()); // still held by this test
}

TEST_F(WindowControllerTest, ClosingTheLastOwnersWindowReleasesTheController) {
    std::weak_ptr<BaseController> weak;
    {
        // The inner scope drops the test's own reference, leaving the registry as the owner.
        const auto controller = TovraWindowController::create<BaseController>();
        controller->setWindow(std::make_unique<QWidget>());
        weak = controller;
    }
    ASSERT_FALSE(weak.expired()); // the registry owns it
    // The temporary from lock() keeps the controller alive until close() has returned; only then
    // can the posted events release the last reference.
    weak.lock()->window()->close();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(weak.expired());
}

// A window that refuses to close while `refuse` is set.
class StubbornWindow final : public QWidget {
public:
    bool refuse = true;

protected:
    // A close event that is not accepted makes QWidget::close() return false and leaves the window
    // visible.
    void closeEvent(QCloseEvent* event) override { event->setAccepted(!refuse); }
};

TEST_F(WindowControllerTest, ARefusedCloseKeepsTheControllerRegistered) {
    const auto controller = TovraWindowController::getOrCreate<BaseController>();
    auto window = std::make_unique<StubbornWindow>();
    // Taken before the move, because the controller owns the window afterwards; the pointer is
    // good only while that window lives.
    StubbornWindow* stubborn = window.get();
    controller->setWindow(std::move(window));
    stubborn->show();

    EXPECT_FALSE(stubborn->close());
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(stubborn->isVisible());
    EXPECT_EQ(TovraWindowController::getOrCreate<BaseController>(), controller); // not a second one
    EXPECT_EQ(TovraWindowController::registeredControllers().size(), 1u);

    stubborn->refuse = false;
    // The same window can close after an earlier refusal, and the registry is empty without
    // waiting for posted events.
    EXPECT_TRUE(stubborn->close());
    EXPECT_TRUE(TovraWindowController::registeredControllers().empty());
}

// Qt deletes such a window itself once it has closed; the controller must not delete it a second time,
// whoever lets go of the controller last and whenever.
TEST_F(WindowControllerTest, AWindowThatDeletesItselfOnCloseHasOneOwner) {
    const auto deletingWindow = [] {
        auto window = std::make_unique<QWidget>();
        // With this attribute Qt schedules a deferred delete after an accepted close, so the
        // window dies later than close() returns.
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    };
    // Outside a running event loop a plain sendPostedEvents() may hold deferred deletes back, so
    // they are asked for by type. The first call lets the other posted events go before them.
    const auto flush = [] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    // The test keeps the controller past the window's deletion.
    auto kept = TovraWindowController::create<BaseController>();
    kept->setWindow(deletingWindow());
    // A QPointer becomes null when its widget is destroyed, so it can be checked after the
    // deletion where a raw pointer would dangle.
    QPointer<QWidget> window = kept->window();
    window->show();
    window->close();
    flush();
    EXPECT_TRUE(window.isNull());
    // The controller must have given up its window by now; otherwise the reset below would delete
    // it again.
    EXPECT_EQ(kept->window(), nullptr);
    EXPECT_TRUE(TovraWindowController::registeredControllers().empty());
    kept.reset();

    // The registry is the last owner: the controller goes with the close.
    std::weak_ptr<BaseController> weak;
    {
        const auto controller = TovraWindowController::create<BaseController>();
        controller->setWindow(deletingWindow());
        weak = controller;
    }
    window = weak.lock()->window();
    window->show();
    window->close();
    flush();
    // Both have to be gone, whichever of the two was released first.
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(window.isNull());

    // A controller that goes while its window is still open deletes the window.
    auto loose = std::make_shared<BaseController>();
    // Made with make_shared and not through create, so the registry holds no reference and the
    // reset destroys the controller at once.
    loose->setWindow(deletingWindow());
    window = loose->window();
    window->show();
    loose.reset();
    // Checked before the flush: the window goes together with the controller and not through a
    // deferred delete. The flush afterwards shows that no leftover event touches it.
    EXPECT_TRUE(window.isNull());
    flush();
}

TEST_F(WindowControllerTest, DeletingTheWindowOrReplacingIt) {
    const auto controller = TovraWindowController::create<BaseController>();
    controller->setWindow(std::make_unique<QWidget>());
    QPointer<QWidget> first = controller->window();
    // A new window replaces the old one, which goes; the controller stays registered.
    controller->setWindow(std::make_unique<QWidget>());
    // Replacing deletes the old window immediately, but must not count as a close, or the
    // controller would leave the registry.
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(TovraWindowController::registeredControllers().size(), 1u);
    // A window deleted without closing (its parent went) takes the controller out of the registry.
    delete controller->window();
    // The controller has to notice a deletion that it did not start, or it would keep a dangling
    // pointer and delete the window again later.
    EXPECT_EQ(controller->window(), nullptr);
    EXPECT_TRUE(TovraWindowController::registeredControllers().empty());
}

TEST_F(WindowControllerTest, ReloadReachesOnlyConfigurationListeners) {
    const auto listening = TovraWindowController::create<ListeningController>();
    // Held by the registry alone and not a ConfigurationListener, so the reload has to pass over
    // it.
    TovraWindowController::create<BaseController>();
    TovraWindowController::reloadConfiguration();
    EXPECT_EQ(listening->reloads, 1);
}

TEST_F(WindowControllerTest, ActivationShowsTheGenericMenuOnce) {
    int made = 0;
    ApplicationMenuManager::registerMenu("GenericMenu", [&made] {
        ++made;
        return std::make_unique<QMenuBar>();
    });
    // Other tests may have left factories behind; this test installs its own for both kinds.
    ApplicationMenuManager::registerMenu("MainMenu", [] { return std::make_unique<QMenuBar>(); });
    // Starts from the main menu, so that the activation below has to switch the kind and cannot
    // pass by finding the generic menu already current.
    ApplicationMenuManager::showMenu(ApplicationMenuManager::MenuKind::main(), {}, {});
    const auto controller = TovraWindowController::create<BaseController>();
    controller->setWindow(std::make_unique<QWidget>());
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(controller->window(), &activate);
    // A second activation finds the generic menu in place, so the factory must not run again and
    // made stays 1.
    QCoreApplication::sendEvent(controller->window(), &activate);
    EXPECT_TRUE(ApplicationMenuManager::applicationMenu());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(ApplicationMenuManager::currentKind(), ApplicationMenuManager::MenuKind::generic());
    // The factory captures the local counter by reference, so it must be replaced before the test
    // returns.
    ApplicationMenuManager::registerMenu("GenericMenu", {});
    ApplicationMenuManager::registerMenu("MainMenu", {});
}

class FilterMenu final : public QMenu, public CustomMenu {
public:
    // The header is an ordinary action of the menu, but customItems leaves it out, so it must
    // receive no key.
    FilterMenu() { header = addAction("filter"); }
    QList<QAction*> customItems() const override {
        auto items = actions();
        items.removeOne(header);
        return items;
    }
    QAction* header;
};

TEST(MenuAdditionsTest, KeyEquivalentsGoToTheFirstTwelvePlainEntries) {
    FilterMenu menu;
    QAction* keyed = menu.addAction("keyed");
    keyed->setShortcut(QKeySequence("Ctrl+K"));
    menu.addSeparator();
    for (int index = 0; index < 15; ++index)
        menu.addAction(QString::number(index));
    // Separators and entries with their own shortcut use up no key: "keyed" keeps Ctrl+K and the
    // entry "0" gets the first key, "1".
    MenuAdditions::addKeyEquivalents(menu);
    EXPECT_TRUE(menu.header->shortcut().isEmpty()); // not one of the custom items
    EXPECT_EQ(keyed->shortcut(), QKeySequence("Ctrl+K"));
    const auto items = menu.actions();
    // Twelve keys for fifteen entries, so the last three stay without one. The entries start at
    // index 3, after the header, "keyed" and the separator.
    const char* expected[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "=", "", "", ""};
    for (int index = 0; index < 15; ++index)
        EXPECT_EQ(items[3 + index]->shortcut().toString(), expected[index]) << index;
}

TEST(MenuAdditionsTest, ItemsSeparatorsAndTags) {
    QMenu menu;
    // An empty menu gets no separator, as it would have nothing above it.
    MenuAdditions::addSeparatorIfNeeded(menu);
    EXPECT_TRUE(menu.actions().isEmpty());
    int chosen = 0;
    QAction* item = MenuAdditions::addItem(menu, "Run", QIcon(), [&chosen] { ++chosen; });
    item->trigger();
    EXPECT_EQ(chosen, 1);
    MenuAdditions::addSeparatorIfNeeded(menu);
    MenuAdditions::addSeparatorIfNeeded(menu);
    // The item and one separator: the second call finds a separator at the end and adds nothing.
    EXPECT_EQ(menu.actions().size(), 2);

    QMenu submenu;
    QAction* inner = submenu.addAction("inner");
    MenuAdditions::setTag(*inner, 7);
    MenuAdditions::addSubmenu(menu, "More", &submenu);
    QAction* later = menu.addAction("later");
    MenuAdditions::setTag(*later, 7);
    // Both items carry tag 7. The search goes into a submenu when it reaches it, so "inner" is
    // found before "later", which stands after the submenu.
    EXPECT_EQ(MenuAdditions::findItem(menu, 7), inner); // the submenu's item comes first
    EXPECT_EQ(MenuAdditions::findItem(menu, 8), nullptr);
}

TEST(EventAdditionsTest, ModifiersAndMouseButtons) {
    // Qt sets the keypad flag for where a key sits, so it must not count as a held modifier.
    const QKeyEvent keypadOnly(QEvent::KeyPress, Qt::Key_A, Qt::KeypadModifier);
    EXPECT_FALSE(EventAdditions::hasModifiers(keypadOnly));
    const QKeyEvent superShift(QEvent::KeyPress, Qt::Key_A, Qt::MetaModifier | Qt::ShiftModifier);
    // Qt's Meta modifier is read as command and must not show up as control as well.
    EXPECT_TRUE(EventAdditions::hasCommand(superShift));
    EXPECT_TRUE(EventAdditions::hasShift(superShift));
    EXPECT_FALSE(EventAdditions::hasControl(superShift));
    EXPECT_FALSE(EventAdditions::hasOption(superShift));

    const auto press = [](Qt::MouseButton button) {
        return QMouseEvent(QEvent::MouseButtonPress, QPointF(), QPointF(), button, button, Qt::NoModifier);
    };
    EXPECT_EQ(EventAdditions::mouseButton(press(Qt::ForwardButton)), MouseButton::forward);
    // A Qt button without a counterpart in MouseButton gives nullopt, not a nearby value.
    EXPECT_EQ(EventAdditions::mouseButton(press(Qt::ExtraButton3)), std::nullopt);
    EXPECT_EQ(mouseButtonFromRawValue(4), MouseButton::forward);
    // Raw values on either side of the known ones, 5 and -1, are rejected and not cast to the
    // enum.
    EXPECT_EQ(mouseButtonFromRawValue(5), std::nullopt);
    EXPECT_EQ(mouseButtonFromRawValue(-1), std::nullopt);
}

class NoTerminals final : public PaneTerminalProvider {
public:
    std::shared_ptr<PaneTerminal> makeTerminal(const std::shared_ptr<PaneContext>&, const Path&) override {
        return nullptr;
    }
};

TEST(PaneTerminalProviderTest, ProvidersShareOneExtensionPoint) {
    // A provider that does not override extensionType reports the interface's type and not its own
    // class, so different providers register under one point.
    EXPECT_EQ(NoTerminals().extensionType(), extensionTypeOf<PaneTerminalProvider>());
}

class Token final : public SearchBarPredicate {
public:
    std::string predicateText() const override { return "kind:folder"; }
};

TEST(SearchBarQueryTest, EmptyOnlyWithoutTextAndTokens) {
    EXPECT_TRUE(SearchBarQuery::empty().isEmpty());
    // A token alone makes the query non-empty, even when its text is "".
    EXPECT_FALSE((SearchBarQuery{"", {std::make_shared<Token>()}}).isEmpty());
    EXPECT_FALSE((SearchBarQuery{"a", {}}).isEmpty());
}

} // namespace
} // namespace tovra
