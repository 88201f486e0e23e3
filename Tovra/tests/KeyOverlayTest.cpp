/*
 * Checks when the key labels over a dialog's buttons appear, where they sit and when they are
 * rebuilt. The fixture puts a fake clock into the shared main timers, so the quarter-second wait
 * passes by advancing that clock and draining the main queue. Each test calls show() with the held
 * modifiers, moves time forward and looks at the visible layer. The builds() count tells a layer
 * that was reused from one made anew.
 */
#include "Tovra/Shell/KeyOverlay.h"

#include "Platform/Dispatch/MainQueue.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace tovra {
namespace {

using namespace std::chrono_literals;

// A dialog with two keyed buttons, one nested in a box.
struct Dialog {
    Dialog() {
        auto* layout = new QHBoxLayout(&dialog);
        layout->addWidget(replace);
        auto* box = new QWidget;
        auto* inner = new QHBoxLayout(box);
        // The margins move the nested button away from its box's corner, so a label placed by the
        // button's position in its box would be visibly wrong.
        inner->setContentsMargins(20, 15, 0, 0);
        inner->addWidget(skip);
        layout->addWidget(box);
        dialog.resize(300, 100);
        dialog.show();
    }
    std::vector<KeyOverlayLabel> labels(QString first = "R") { return {{replace, first}, {skip, "Esc"}}; }

    // The layouts make both buttons descendants of the dialog, which deletes them. The raw
    // pointers below do not own them.
    QDialog dialog;
    QPushButton* replace = new QPushButton("Replace");
    QPushButton* skip = new QPushButton("Skip");
};

class KeyOverlayTest : public testing::Test {
protected:
    KeyOverlayTest() { platform::MainTimers::shared().installClock(clock); }
    ~KeyOverlayTest() override {
        // Fires the timers a test left waiting while the overlay still exists and the fake clock
        // is still installed. Left behind, they could reach into the next test.
        clock->advance(10s);
        platform::MainQueue::shared().drain();
        platform::MainTimers::shared().installClock(nullptr);
    }
    void advance(std::chrono::milliseconds by) {
        clock->advance(by);
        // Advancing the clock makes timers due, and draining runs the work they put on the main
        // queue.
        platform::MainQueue::shared().drain();
    }
    static std::vector<std::pair<QString, QPoint>> shownLabels(QWidget* layer) {
        std::vector<std::pair<QString, QPoint>> labels;
        for (auto* label : layer->findChildren<QLabel*>()) {
            // isVisibleTo() asks whether a label would show along with its layer, so hidden labels
            // are left out.
            if (label->isVisibleTo(layer))
                labels.emplace_back(label->text(), label->pos());
        }
        return labels;
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    KeyOverlay overlay;
};

TEST_F(KeyOverlayTest, ShowsAfterAQuarterSecondOfAlt) {
    Dialog d;
    // Released in time: nothing.
    overlay.show(&d.dialog, Qt::AltModifier, d.labels());
    advance(200ms);
    overlay.show(&d.dialog, Qt::NoModifier, {});
    advance(1s);
    EXPECT_FALSE(overlay.visibleLayer());

    // Another modifier with Alt held starts the wait again.
    overlay.show(&d.dialog, Qt::AltModifier, d.labels());
    advance(150ms);
    overlay.show(&d.dialog, Qt::AltModifier | Qt::ShiftModifier, d.labels());
    // 350 ms after Alt went down but 200 after Shift joined it. Still hidden, so the wait began
    // again, and the next 60 ms bring it to 260.
    advance(200ms);
    EXPECT_FALSE(overlay.visibleLayer());
    advance(60ms);
    QWidget* layer = overlay.visibleLayer();
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->parentWidget(), &d.dialog);
    EXPECT_EQ(layer->geometry(), d.dialog.rect());
    EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(layer->focusPolicy(), Qt::NoFocus);
    const auto corner = [&](QWidget* button) {
        // Labels sit 3 pixels up and left of their button. The corner is mapped to the dialog
        // because one button is nested deeper.
        return button->mapTo(&d.dialog, QPoint(0, 0)) - QPoint(3, 3);
    };
    EXPECT_EQ(shownLabels(layer),
              (std::vector<std::pair<QString, QPoint>>{{"R", corner(d.replace)}, {"Esc", corner(d.skip)}}));

    overlay.show(&d.dialog, Qt::NoModifier, {});
    EXPECT_FALSE(overlay.visibleLayer());
    overlay.show(&d.dialog, Qt::AltModifier, d.labels());
    advance(250ms);
    EXPECT_TRUE(overlay.visibleLayer());
    // Showing the same dialog with the same labels again reuses the layer, and waits that were cut
    // short built nothing.
    EXPECT_EQ(overlay.builds(), 1);
}

TEST_F(KeyOverlayTest, EachLiveDialogGetsItsOwnLabels) {
    auto first = std::make_unique<Dialog>();
    overlay.show(&first->dialog, Qt::AltModifier, first->labels("R"));
    advance(250ms);
    ASSERT_TRUE(overlay.visibleLayer());
    EXPECT_EQ(overlay.builds(), 1);
    overlay.show(&first->dialog, Qt::NoModifier, {});

    // Another live dialog gets its own labels, and so does the first one again.
    {
        Dialog other;
        overlay.show(&other.dialog, Qt::AltModifier, other.labels("N"));
        advance(250ms);
        ASSERT_TRUE(overlay.visibleLayer());
        EXPECT_EQ(overlay.visibleLayer()->parentWidget(), &other.dialog);
        EXPECT_EQ(shownLabels(overlay.visibleLayer()).front().first, "N");
        // Goes straight to the other dialog without releasing Alt first. The labels are rebuilt on
        // returning to the first dialog, which makes three builds.
        overlay.show(&first->dialog, Qt::AltModifier, first->labels("R"));
        advance(250ms);
        ASSERT_TRUE(overlay.visibleLayer());
        EXPECT_EQ(shownLabels(overlay.visibleLayer()).front().first, "R");
        EXPECT_EQ(overlay.builds(), 3);
        overlay.show(&first->dialog, Qt::NoModifier, {});
    }

    // The next dialog often takes the freed address; it must not show the old labels.
    first.reset();
    auto second = std::make_unique<Dialog>();
    overlay.show(&second->dialog, Qt::AltModifier, second->labels("O"));
    advance(250ms);
    ASSERT_TRUE(overlay.visibleLayer());
    EXPECT_EQ(overlay.builds(), 4);
    EXPECT_EQ(shownLabels(overlay.visibleLayer()).front().first, "O");

    // A dialog that closes before the wait ends shows nothing; a control gone meanwhile gets no label.
    overlay.show(&second->dialog, Qt::NoModifier, {});
    overlay.show(&second->dialog, Qt::AltModifier, second->labels("O"));
    // Destroyed while the wait is running, so the timer must find no dialog to draw on.
    second.reset();
    advance(1s);
    EXPECT_FALSE(overlay.visibleLayer());

    Dialog third;
    auto labels = third.labels("T");
    // The list was made while the button existed and still names it, so the overlay has to notice
    // that it is gone. One label is left.
    delete third.skip;
    overlay.show(&third.dialog, Qt::AltModifier, labels);
    advance(250ms);
    ASSERT_TRUE(overlay.visibleLayer());
    EXPECT_EQ(shownLabels(overlay.visibleLayer()).size(), 1u);
}

} // namespace
} // namespace tovra
