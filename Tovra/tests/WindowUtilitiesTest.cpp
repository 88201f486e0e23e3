/*
 * Exercises simple windows, sheets, pinned controllers and two geometry helpers. Much of it is
 * about lifetime: a window is shown and closed, then weak pointers, QPointers and the retainer's
 * count tell whether the window and its controller are gone. Widgets go by deferred deletion, so
 * flushDeletes() has to run between closing and checking. The fixture supplies the application and
 * the retainer; the centring test is plain arithmetic and uses neither.
 */
#include "Tovra/Shell/AbstractSimpleViewController.h"
#include "Tovra/Shell/NodraEditorHelpViewController.h"
#include "Tovra/Shell/WindowGeometry.h"
#include "Tovra/Tasks/ProgressDialog.h"
#include "Tovra/UI/PinnedWindowController.h"
#include "Tovra/UI/RetainerService.h"
#include "Tovra/UI/SheetWindow.h"
#include "Tovra/tests/WidgetApplication.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

namespace tovra::test {

class WindowUtilitiesTest : public testing::Test {
protected:
    // Runs what deleteLater() left.
    static void flushDeletes() {
        // processEvents() called outside an event loop does not deliver deferred deletes, so they
        // are sent explicitly first. The null receiver means those of all objects.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    struct KeyCase {
        const char* what;
        Qt::KeyboardModifiers modifiers;
        int key;
        bool closes;
    };

    // Shows the controller's window, lets go of the controller and sends the key to the window (or to the
    // view, whose unhandled keys go up to the window): the window, the controller and what the retainer
    // holds go together, or all stay.
    void expectKey(std::shared_ptr<AbstractSimpleViewController> controller, bool toView, const KeyCase& c) {
        // Neither this weak pointer nor the QPointers below keep anything alive; they only tell
        // afterwards what has been destroyed.
        std::weak_ptr<AbstractSimpleViewController> watched = controller;
        controller->show();
        QPointer<QWidget> window = controller->window();
        QPointer<QWidget> view = controller->view();
        // From here only the retainer keeps the controller alive. Callers must give up their own
        // reference too, by a temporary or std::move, or the controller could not expire.
        controller.reset();
        ASSERT_TRUE(window) << c.what;
        ASSERT_EQ(retainer->count(), 2u) << c.what; // the controller and its window

        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        QApplication::sendEvent(toView ? view.data() : window.data(), &press);
        flushDeletes();

        EXPECT_EQ(window.isNull(), c.closes) << c.what;
        EXPECT_EQ(watched.expired(), c.closes) << c.what;
        // A count of 1 fails in both cases: it would mean that only one of the pair was released.
        EXPECT_EQ(retainer->count(), c.closes ? 0u : 2u) << c.what;
        // The cases of a test share one retainer, so a window that rightly stayed open is closed
        // here; otherwise the next case would not start from an empty retainer and its count of 2
        // would fail.
        if (window)
            window->close();
        flushDeletes();
    }

    // Declared before the retainer, so it is built first and destroyed last: widgets the retainer
    // still holds never outlive the application.
    WidgetApplication app;
    // googletest makes a new fixture for each test, so the counts start at zero.
    std::shared_ptr<RetainerService> retainer = std::make_shared<RetainerService>();
};

class SimplePanel final : public AbstractSimpleViewController {
public:
    explicit SimplePanel(std::shared_ptr<RetainerService> retainer)
        : AbstractSimpleViewController(makeView(), "Panel", std::move(retainer)) {}

private:
    // Static because it runs while the base class's argument is evaluated, before any part of the
    // panel is constructed.
    static QWidget* makeView() {
        auto* view = new QLabel("content");
        view->resize(240, 120);
        return view;
    }
};

// Shift or Alt beside Ctrl must prevent the close, but the keypad flag must not: Qt uses it to
// tell where a key sits, not that a modifier is held.
TEST_F(WindowUtilitiesTest, OnlyCtrlWClosesASimpleWindow) {
    const KeyCase cases[] = {
        {"Ctrl+W", Qt::ControlModifier, Qt::Key_W, true},
        {"Ctrl+W on the keypad", Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_W, true},
        {"Ctrl+Shift+W", Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_W, false},
        {"Ctrl+Alt+W", Qt::ControlModifier | Qt::AltModifier, Qt::Key_W, false},
        {"Alt+W", Qt::AltModifier, Qt::Key_W, false},
        {"Super+W", Qt::MetaModifier, Qt::Key_W, false},
        {"W", Qt::NoModifier, Qt::Key_W, false},
        {"Ctrl+Q", Qt::ControlModifier, Qt::Key_Q, false},
    };
    // Each case gets a new panel, since a closing key destroys it.
    for (const auto& c : cases)
        expectKey(std::make_shared<SimplePanel>(retainer), false, c);
}

TEST_F(WindowUtilitiesTest, ClosingASimpleWindowLetsTheRetainerForgetBoth) {
    auto panel = std::make_shared<SimplePanel>(retainer);
    std::weak_ptr<AbstractSimpleViewController> watched = panel;
    panel->show();
    QPointer<QWidget> window = panel->window();
    EXPECT_EQ(window->windowTitle(), "Panel");
    // The window takes its size from the view, which makeView() sets to 240 by 120.
    EXPECT_EQ(window->size(), QSize(240, 120));
    EXPECT_TRUE(retainer->isRetained(panel.get()));
    panel.reset();
    EXPECT_FALSE(watched.expired()); // the retainer holds it

    window->close();
    flushDeletes();
    EXPECT_TRUE(watched.expired());
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(retainer->count(), 0u);
}

TEST_F(WindowUtilitiesTest, ASheetIsItsContentUnderATitleAndASeparator) {
    auto* content = new QWidget;
    content->resize(320, 120);
    SheetWindow sheet("Display Mode", content);

    // The title's height depends on the font in use, so it is asked for rather than written down.
    const int titleHeight = sheet.titleLabel()->sizeHint().height();
    // The 21 is 10 above the title, 10 below it and 1 for the separator. With a title 17 high the
    // sheet would be 120 + 17 + 21 = 158 high.
    EXPECT_EQ(sheet.height(), 120 + titleHeight + 21);
    EXPECT_EQ(sheet.width(), 320);
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    EXPECT_TRUE(sheet.titleLabel()->font().bold());
    EXPECT_EQ(sheet.titleLabel()->font().pixelSize(), 14);
    EXPECT_EQ(sheet.titleLabel()->text(), "Display Mode");

    sheet.show();
    EXPECT_EQ(sheet.titleLabel()->y(), 10);
    EXPECT_EQ(sheet.separator()->geometry(), QRect(0, 10 + titleHeight + 10, 320, 1));
    EXPECT_EQ(content->geometry(), QRect(0, titleHeight + 21, 320, 120));
}

TEST_F(WindowUtilitiesTest, TheProgressDialogIsASheet) {
    const auto dialog = ProgressDialog::make(nullptr, "Copying");
    dialog->show();
    const auto* sheet = qobject_cast<SheetWindow*>(dialog->window());
    // The cast gives null for any other kind of window, so the test has to stop here before sheet
    // is used.
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->titleLabel(), dialog->titleLabel());
    EXPECT_EQ(sheet->titleLabel()->text(), "Copying");
    dialog->close();
}

TEST_F(WindowUtilitiesTest, ARadiusOfZeroKeepsItsCornerSharp) {
    const QRectF rect(0, 0, 100, 50);
    // Sharp at the top left, rounded elsewhere.
    const QPainterPath path = roundedRectPath(rect, 0, 10, 10, 10);
    // The probes lie half a unit inside each corner. With a radius of 10 the arc's centre is 9.5
    // away on both axes, about 13.4 in all, so a rounded corner leaves the probe outside and a
    // sharp one keeps it inside.
    EXPECT_TRUE(path.contains(QPointF(0.5, 0.5)));
    EXPECT_FALSE(path.contains(QPointF(99.5, 0.5)));
    EXPECT_FALSE(path.contains(QPointF(0.5, 49.5)));
    EXPECT_FALSE(path.contains(QPointF(99.5, 49.5)));
    EXPECT_TRUE(path.contains(QPointF(50, 25)));
    EXPECT_EQ(path.boundingRect(), rect);

    // A negative radius counts as zero; both bottom corners are probed for it.
    const QPainterPath square = roundedRectPath(rect, 0, 0, -1, 0);
    EXPECT_TRUE(square.contains(QPointF(99.5, 49.5)));
    EXPECT_TRUE(square.contains(QPointF(0.5, 49.5)));

    // Each rounded corner ends a radius away from its corner point.
    const QPainterPath round = roundedRectPath(rect, 10, 0, 0, 0);
    // The path starts on the left edge, 10 below the corner. The curve then takes three elements:
    // control points at 1 and 2, its end at 3, which is 10 along the top edge.
    EXPECT_EQ(QPointF(round.elementAt(0)), QPointF(0, 10));
    EXPECT_EQ(round.elementAt(1).type, QPainterPath::CurveToElement);
    EXPECT_EQ(QPointF(round.elementAt(1)), QPointF(0, 0));
    EXPECT_EQ(QPointF(round.elementAt(3)), QPointF(10, 0));
}

TEST(WindowGeometryTest, CentringAddsTheScreensOrigin) {
    // Half of what the window leaves free, plus the screen's origin: (1440 - 400) / 2 = 520 and
    // (900 - 300) / 2 = 300. The third screen lies left of the main one, so its x comes out
    // negative: -1280 + 440 = -840.
    EXPECT_EQ(centeredOrigin(QRect(0, 0, 1440, 900), QSize(400, 300)), QPoint(520, 300));
    EXPECT_EQ(centeredOrigin(QRect(1440, 0, 1920, 1080), QSize(400, 300)), QPoint(1440 + 760, 390));
    EXPECT_EQ(centeredOrigin(QRect(-1280, 200, 1280, 1024), QSize(400, 300)), QPoint(-1280 + 440, 200 + 362));
}

TEST_F(WindowUtilitiesTest, APinnedControllerLivesUntilItsWindowCloses) {
    // The count is static and so shared by the whole process; the test compares with its value at
    // the start, not with zero.
    const std::size_t before = PinnedWindowController::pinnedCount();
    auto* window = new QWidget;
    QPointer<PinnedWindowController> controller = PinnedWindowController::make(window);
    QPointer<QWidget> watchedWindow = window;
    EXPECT_TRUE(PinnedWindowController::isPinned(controller));
    EXPECT_EQ(PinnedWindowController::pinnedCount(), before + 1);

    window->show();
    flushDeletes();
    EXPECT_TRUE(controller); // nothing else holds it

    window->close();
    flushDeletes();
    EXPECT_TRUE(controller.isNull());
    EXPECT_TRUE(watchedWindow.isNull());
    EXPECT_EQ(PinnedWindowController::pinnedCount(), before);
}

TEST_F(WindowUtilitiesTest, TheEditorHelpClosesOnReturnEnterEscapeAndCtrlW) {
    const KeyCase cases[] = {
        {"Return", Qt::NoModifier, Qt::Key_Return, true},
        {"keypad Enter", Qt::KeypadModifier, Qt::Key_Enter, true},
        {"Escape", Qt::NoModifier, Qt::Key_Escape, true},
        {"Ctrl+W", Qt::ControlModifier, Qt::Key_W, true},
        {"A", Qt::NoModifier, Qt::Key_A, false},
        {"Tab", Qt::NoModifier, Qt::Key_Tab, false},
    };
    for (const auto& c : cases) {
        auto help = std::make_shared<NodraEditorHelpViewController>(retainer);
        // expectKey() shows the controller again and still expects a count of 2, so a second
        // show() must not retain anything twice.
        help->show();
        ASSERT_TRUE(help->window()) << c.what;
        EXPECT_EQ(help->window()->windowTitle(), "Editor Help");
        expectKey(std::move(help), true, c);
    }

    auto help = std::make_shared<NodraEditorHelpViewController>(retainer);
    help->show();
    QPointer<QWidget> window = help->window();
    // help still owns the controller here, so only the window is expected to go.
    help->closeButton()->click();
    flushDeletes();
    EXPECT_TRUE(window.isNull()) << "the Close button";
}

} // namespace tovra::test
