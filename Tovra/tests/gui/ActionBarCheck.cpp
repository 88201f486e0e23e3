// The action bar and the key overlay on a real X server: clicks on buttons run their actions, Alt held over
// a dialog shows its key labels and releasing Alt hides them.
#include "GuiCheck.h"
#include "Tovra/Actions/ActionRepositoryImpl.h"
#include "Tovra/Config/ConfigurationManager.h"
#include "Tovra/ListView/ActionBarView.h"
#include "Tovra/Shell/ExtensionList.h"
#include "Tovra/Shell/KeyOverlay.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/tests/ActionTestSupport.h"

#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace tovra::gui {
namespace {

class ListProvider final : public ActionProvider {
public:
    // Returns the list as it is at the time of the call, so the test can fill it after making the
    // provider.
    std::vector<std::shared_ptr<Action>> actions() const override { return list; }
    std::vector<std::shared_ptr<Action>> list;
};

TEST(ActionBarCheck, ClicksRunTheButtonsActions) {
    test::TempFolder user;
    // The order in actionBar fixes the button indices used below: 0 is rename, 1 is copy, 2 is
    // move.
    user.write("conf.nodra", R"(setup { actionBar: ["x.rename", { id: "x.copy", backgroundColor: #2E7D32,
    textColor: #FFFFFF }, "x.move"] }
keyBindings { "F2": "x.rename", "F5": "x.copy" })");
    const auto configuration = std::make_shared<ConfigurationManager>(
        ConfigurationManager::Locations{Path::get(user.path()), Path::get(TOVRA_RESOURCE_FOLDER)},
        [](auto&&...) {});
    configuration->reload();
    configuration->reloadTheme();
    // The ids have to equal those in the configuration above, as they are what ties a button to
    // its action.
    const auto rename = std::make_shared<test::TestAction>("x.rename", "Rename");
    const auto copy = std::make_shared<test::TestAction>("x.copy", "Copy");
    const auto move = std::make_shared<test::TestAction>("x.move", "Move");
    const auto provider = std::make_shared<ListProvider>();
    provider->list = {rename, copy, move};
    const auto extensions = std::make_shared<ExtensionList>();
    extensions->add(provider);
    const auto repository = std::make_shared<ActionRepositoryImpl>(
        ActionRepositoryImpl::standardSources(extensions, configuration));
    test::TwoPaneWindow window;

    QWidget frame;
    frame.setWindowTitle("Action bar");
    frame.setGeometry(100, 100, 480, 120);
    auto* layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the spare height and pushes the bar to the bottom. With no margins the bar
    // spans the frame's whole width, the 480 waited for below.
    layout->addStretch();
    auto* bar = new ActionBarView({configuration, repository, [&] { return window.window; }});
    layout->addWidget(bar);
    bar->reloadConfiguration();
    ASSERT_TRUE(showAndActivate(frame));
    // The button centres are computed from the bar's size, so no click may come before the layout
    // has set it.
    ASSERT_TRUE(waitFor([&] { return bar->width() == 480 && bar->height() > 0; }));

    // The 3 is the number of configured buttons and has to change with them. The rectangle is
    // worked out anew on each call from the bar's present size.
    const auto centre = [&](int index) {
        return ActionBarView::buttonRect(index, 3, QSizeF(bar->size())).center().toPoint();
    };
    ASSERT_TRUE(clickAt(*bar, centre(1)));
    EXPECT_TRUE(waitFor([&] { return copy->record->applied == 1; }));

    // Pressed on one button and released on another: nothing runs.
    ASSERT_TRUE(moveTo(*bar, centre(0)));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    // Input travels through the X server and arrives later, so the test waits for the press to
    // register before it moves on.
    EXPECT_TRUE(waitFor([&] { return bar->activeItemIndex() == 0; }));
    saveScreenshot("action-bar-pressed.png");
    ASSERT_TRUE(moveTo(*bar, centre(2)));
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    // An index of -1 means that no button is pressed any more. Waiting for it shows that the
    // release has been handled; without that, the zero counts below could merely be early.
    EXPECT_TRUE(waitFor([&] { return bar->activeItemIndex() == -1; }));
    EXPECT_EQ(rename->record->applied + move->record->applied, 0);

    // The pointer rests on the third button already.
    ASSERT_TRUE(xdotool({"click", "1"}));
    EXPECT_TRUE(waitFor([&] { return move->record->applied == 1; }));
    // One run for copy and one for move; the press that was dragged away adds none.
    EXPECT_EQ(window.window->runs, 2);
    EXPECT_TRUE(QFileInfo(saveScreenshot("action-bar.png")).size() > 0);
}

// A dialog that tells the overlay of every modifier change, as the conflict dialogs do.
class KeyedDialog final : public QDialog {
public:
    // The overlay is kept by reference and has to outlive the dialog, so the test declares it
    // first.
    explicit KeyedDialog(KeyOverlayService& overlay) : m_overlay(overlay) {
        setWindowTitle("Key overlay");
        auto* layout = new QHBoxLayout(this);
        for (const auto& [text, key] :
             std::vector<std::pair<QString, QString>>{{"Replace", "R"}, {"Skip", "S"}, {"Cancel", "Esc"}}) {
            auto* button = new QPushButton(text);
            layout->addWidget(button);
            m_labels.push_back({button, key});
        }
    }

protected:
    // QDialog's own handler is not called, so Escape and Return do not close this dialog.
    void keyPressEvent(QKeyEvent* event) override { modifiersChanged(event); }
    void keyReleaseEvent(QKeyEvent* event) override { modifiersChanged(event); }

private:
    void modifiersChanged(QKeyEvent* event) {
        // A modifier's own press or release is reported with the modifiers before it.
        auto modifiers = event->modifiers();
        // On Alt's press modifiers() still lacks Alt, and on its release still has it. Taken as
        // they are, they would tell the overlay the opposite of what just happened.
        if (event->key() == Qt::Key_Alt)
            modifiers.setFlag(Qt::AltModifier, event->type() == QEvent::KeyPress);
        m_overlay.show(this, modifiers, m_labels);
    }

    KeyOverlayService& m_overlay;
    std::vector<KeyOverlayLabel> m_labels;
};

TEST(ActionBarCheck, AltHeldOverADialogShowsItsKeys) {
    installPoster();
    KeyOverlay overlay;
    KeyedDialog dialog(overlay);
    dialog.setGeometry(150, 150, 420, 90);
    ASSERT_TRUE(showAndActivate(dialog));

    ASSERT_TRUE(xdotool({"keydown", "alt"}));
    EXPECT_TRUE(waitFor([&] { return overlay.visibleLayer() != nullptr; }));
    EXPECT_TRUE(QFileInfo(saveScreenshot("key-overlay.png")).size() > 0);
    // The labels must not take the activation from the dialog, as it is the dialog that has to
    // receive the release of Alt.
    EXPECT_TRUE(dialog.isActiveWindow());
    ASSERT_TRUE(xdotool({"keyup", "alt"}));
    EXPECT_TRUE(waitFor([&] { return overlay.visibleLayer() == nullptr; }));
    // One hold of Alt builds the labels once; hiding them on release must not build them again.
    EXPECT_EQ(overlay.builds(), 1);
}

} // namespace
} // namespace tovra::gui
