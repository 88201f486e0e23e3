/*
 * Drives the sheets for the display mode and the ordering through their own radios, boxes, buttons
 * and key events. A dialog is made from an initial value, a handler for the choice and an overlay
 * lookup, and is then shown over a parent with beginSheet(). OK or Return hands the current mark
 * to the handler and ends the sheet; Cancel or Escape ends it without a call. SheetFixture holds
 * the application, the parent and the recorded results, so each test declares it before its
 * dialogs and it outlives them.
 */
#include "Tovra/Actions/View/ChangeDisplayModeDialog.h"
#include "Tovra/Actions/View/ChangeOrderingDialog.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/FileModel/DateModifiedFileComparator.h"
#include "TovraApi/FileModel/NameFileComparator.h"
#include "TovraApi/FileModel/SizeFileComparator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

namespace tovra {
namespace {

class RecordingOverlay final : public KeyOverlayService {
public:
    // One entry for each call of show(): the modifiers and the keys of the labels, in the order
    // they came.
    std::vector<std::pair<Qt::KeyboardModifiers, QStringList>> calls;

    void show(QWidget*, Qt::KeyboardModifiers modifiers, std::vector<KeyOverlayLabel> labels) override {
        QStringList keys;
        for (const auto& label : labels)
            keys << label.key;
        calls.emplace_back(modifiers, keys);
    }
    void reloadConfiguration() override {}
};

// A comparator of a kind the sheet does not offer.
class OtherComparator final : public FileComparator {
public:
    // Matches none of the comparators behind the radios, so the sheet finds nothing to mark.
    std::string_view id() const override { return "other"; }
    ComparisonResult compare(const FileInfo&, const FileInfo&) const override {
        return ComparisonResult::orderedSame;
    }
};

// The order of the members matters: widgets need a living application, so app is built before
// parent and destroyed after it. The destructor body runs before any member goes, which lets
// deferred deletions finish while the application still exists. The fixture must stay where it was
// built, since lookup captures its address.
struct SheetFixture {
    // Sheets that ended are deleted later: let them go.
    ~SheetFixture() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    test::WidgetApplication app;
    QWidget parent;
    std::shared_ptr<RecordingOverlay> overlay = std::make_shared<RecordingOverlay>();
    DialogKeys::OverlayLookup lookup = [this] { return overlay; };
    std::vector<std::string> handled;
};

TEST(ChangeDisplayModeDialogTest, ShowsTheModeAndReturnsTheChoiceOnce) {
    struct Case {
        const char* mode;
        int checkedRadio; // table, 1, 2, 3 columns
        std::string returned;
    };
    // The last two rows are modes that match no radio exactly. "2columns" and the empty string
    // both mark the table radio, and the handler then receives "table", not the text that was
    // passed in.
    const std::vector<Case> cases{{"2column", 2, "2column"}, {"1column", 1, "1column"},
                                  {"3column", 3, "3column"}, {"table", 0, "table"},
                                  {"2columns", 0, "table"},  {"", 0, "table"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        SheetFixture f;
        const auto dialog = ChangeDisplayModeDialog::make(
            c.mode, [&](const std::string& mode) { f.handled.push_back(mode); }, f.lookup);
        const std::array<QRadioButton*, 4> radios{dialog->tableDisplayMode(), dialog->column1DisplayMode(),
                                                  dialog->column2DisplayMode(), dialog->column3DisplayMode()};
        // Checks all four radios, so a second one marked by mistake fails as well.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(radios[std::size_t(i)]->isChecked(), i == c.checkedRadio);
        dialog->beginSheet(&f.parent);
        ASSERT_TRUE(dialog->window());
        EXPECT_EQ(dialog->window()->titleLabel()->text(), "Change Display Mode");
        EXPECT_EQ(dialog->window()->windowModality(), Qt::WindowModal);
        // The second click arrives after the choice was already made. The handler must still have
        // been called exactly once, as the comparison with a list of one entry shows.
        dialog->okButton()->click();
        dialog->okButton()->click();
        QApplication::processEvents();
        EXPECT_EQ(f.handled, std::vector<std::string>{c.returned});
        EXPECT_FALSE(dialog->window());
    }
}

TEST(ChangeDisplayModeDialogTest, CancelAndAltCallNoHandler) {
    SheetFixture f;
    auto dialog = ChangeDisplayModeDialog::make(
        "table", [&](const std::string& mode) { f.handled.push_back(mode); }, f.lookup);
    std::weak_ptr<ChangeDisplayModeDialog> weak = dialog;
    dialog->beginSheet(&f.parent);
    // Taken before the dialog pointer is reset, because the key events below still need the window
    // as their target.
    auto* sheet = dialog->window();
    dialog.reset(); // the sheet holds the dialog while shown
    ASSERT_FALSE(weak.expired());

    // The press carries no modifier and the release still carries Alt, so the modifiers to show
    // cannot simply be read from the event. The overlay must be given Alt for the press and no
    // modifier for the release.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
    QApplication::sendEvent(sheet, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    QApplication::sendEvent(sheet, &release);
    // An assertion rather than an expectation, because the next lines index the first two calls.
    ASSERT_GE(f.overlay->calls.size(), 2u);
    EXPECT_EQ(f.overlay->calls[0].first, Qt::AltModifier);
    EXPECT_EQ(f.overlay->calls[0].second, QStringList{"Esc"});
    EXPECT_EQ(f.overlay->calls[1].first, Qt::NoModifier);

    weak.lock()->cancelButton()->click();
    QApplication::processEvents();
    // Processing events does not by itself deliver deferred deletions outside an event loop, so
    // they are sent explicitly. Only then can the sheet's hold on the dialog be gone and the weak
    // pointer expire.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.handled.empty());
    EXPECT_TRUE(weak.expired());
}

// Return chooses (from OK or from a radio that has the focus), Escape cancels.
TEST(ChangeDisplayModeDialogTest, ReturnChoosesAndEscapeCancels) {
    // The expected list is empty for Escape: the sheet ends as in the other rows, but no mode is
    // handed over.
    const struct {
        const char* what;
        int key;
        bool fromRadio;
        std::vector<std::string> handled;
    } cases[] = {
        {"Return on OK", Qt::Key_Return, false, {"2column"}},
        {"Return on a radio", Qt::Key_Return, true, {"2column"}},
        {"Enter on a radio", Qt::Key_Enter, true, {"2column"}},
        {"Escape", Qt::Key_Escape, true, {}},
    };
    for (const auto& c : cases) {
        SheetFixture f;
        const auto dialog = ChangeDisplayModeDialog::make(
            "table", [&](const std::string& mode) { f.handled.push_back(mode); }, f.lookup);
        dialog->beginSheet(&f.parent);
        ASSERT_TRUE(dialog->window());
        // The sheet was opened with "table", so getting "2column" back proves that the present
        // mark is returned and not the initial mode.
        dialog->column2DisplayMode()->setChecked(true);
        // The cast gives both branches a common type, as a radio button pointer and a push button
        // pointer do not convert to each other.
        QWidget* target =
            c.fromRadio ? static_cast<QWidget*>(dialog->column2DisplayMode()) : dialog->okButton();
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QApplication::processEvents();
        EXPECT_EQ(f.handled, c.handled) << c.what;
        EXPECT_FALSE(dialog->window()) << c.what << ": the sheet ended";
    }
}

// Keys reach whatever has the focus, as typing does: arrows move the focus (and the mark) through the sheet,
// Space marks, and Return then chooses what is marked wherever the focus went; it never cancels.
TEST(ChangeSheetsTest, ReturnChoosesTheMarkWhereverTheArrowsTookTheFocus) {
    // The last key of each sequence is the one that chooses; those before it only move the focus
    // or the mark.
    const std::vector<std::vector<int>> sequences = {
        {Qt::Key_Down, Qt::Key_Return},
        {Qt::Key_Down, Qt::Key_Down, Qt::Key_Space, Qt::Key_Return},
        {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Space, Qt::Key_Return},
        {Qt::Key_Up, Qt::Key_Up, Qt::Key_Space, Qt::Key_Enter},
        {Qt::Key_Tab, Qt::Key_Down, Qt::Key_Return},
    };
    // Looks up the focus again for every key, since the key before may have moved it, and falls
    // back to the window when nothing has it. The release goes to the widget that got the press,
    // even if the press moved the focus, because Space clicks a button only when both reach it.
    const auto type = [](QWidget& window, const std::vector<int>& keys) {
        for (const int key : keys) {
            QWidget* focus = window.focusWidget() ? window.focusWidget() : &window;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "");
            QApplication::sendEvent(focus, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "");
            QApplication::sendEvent(focus, &release);
            QApplication::processEvents();
        }
    };
    for (std::size_t i = 0; i < sequences.size(); ++i) {
        SCOPED_TRACE("sequence " + std::to_string(i));
        {
            SheetFixture f;
            std::vector<std::string> chosen;
            const auto dialog = ChangeDisplayModeDialog::make(
                "table", [&](const std::string& mode) { chosen.push_back(mode); }, f.lookup);
            dialog->beginSheet(&f.parent);
            ASSERT_TRUE(dialog->window());
            QPointer<SheetWindow> window = dialog->window();
            std::string marked;
            auto keys = sequences[i];
            // The choosing key is held back so that the mark can be read while the sheet is still
            // open. In the first sequence Down is typed, the mark is read, and Return alone must
            // then deliver that same mark. The expected value comes from the dialog, so the test
            // does not depend on which radio the arrows reach.
            keys.pop_back();
            type(*window, keys);
            marked = dialog->selectedDisplayMode();
            type(*window, {sequences[i].back()});
            EXPECT_EQ(chosen, std::vector<std::string>{marked}) << "display mode";
            EXPECT_FALSE(dialog->window());
        }
        {
            SheetFixture f;
            std::vector<std::string> chosen;
            const auto dialog = ChangeOrderingDialog::make(
                ListOrdering(NameFileComparator::instance(), true, true),
                [&](const ListOrdering& ordering) { chosen.emplace_back(ordering.comparator->id()); },
                f.lookup);
            dialog->beginSheet(&f.parent);
            ASSERT_TRUE(dialog->window());
            // The same split for the ordering sheet, which starts with the name comparator marked.
            auto keys = sequences[i];
            keys.pop_back();
            type(*dialog->window(), keys);
            const std::string marked(dialog->selectedOrdering().comparator->id());
            type(*dialog->window(), {sequences[i].back()});
            EXPECT_EQ(chosen, std::vector<std::string>{marked}) << "ordering";
            EXPECT_FALSE(dialog->window());
        }
    }
}

TEST(ChangeOrderingDialogTest, ShowsTheOrderingAndReturnsItUnchanged) {
    SheetFixture f;
    std::optional<ListOrdering> chosen;
    const auto dialog = ChangeOrderingDialog::make(
        ListOrdering(SizeFileComparator::instance(), false, false),
        [&](const ListOrdering& ordering) { chosen = ordering; }, f.lookup);
    // Index 2 is the radio for size; the other five must be clear.
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(dialog->orderings()[i]->isChecked(), i == 2);
    EXPECT_FALSE(dialog->isAscending()->isChecked());
    EXPECT_FALSE(dialog->foldersOnTop()->isChecked());
    dialog->beginSheet(&f.parent);
    EXPECT_EQ(dialog->window()->titleLabel()->text(), "Change Ordering");
    EXPECT_TRUE(dialog->okButton()->isEnabled());
    // With a valid ordering marked, the focus starts on OK, so Return can confirm at once.
    EXPECT_EQ(dialog->window()->focusWidget(), dialog->okButton());
    dialog->okButton()->click();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->comparator->id(), "size");
    EXPECT_FALSE(chosen->isAscending);
    EXPECT_FALSE(chosen->showFoldersOnTop);

    // Another radio and both boxes.
    chosen.reset();
    const auto second = ChangeOrderingDialog::make(
        ListOrdering(NameFileComparator::instance(), true, true),
        [&](const ListOrdering& ordering) { chosen = ordering; }, f.lookup);
    second->beginSheet(&f.parent);
    second->orderings()[4]->click();
    // The ordering began ascending with folders on top. This click turns ascending off and the
    // folders box is not touched, hence false and true in the result.
    second->isAscending()->click();
    second->okButton()->click();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->comparator->id(), DateModifiedFileComparator::instance()->id());
    EXPECT_FALSE(chosen->isAscending);
    EXPECT_TRUE(chosen->showFoldersOnTop);
}

TEST(ChangeOrderingDialogTest, AnUnknownComparatorNeedsAChoiceBeforeOk) {
    SheetFixture f;
    int calls = 0;
    const auto dialog = ChangeOrderingDialog::make(
        ListOrdering(std::make_shared<OtherComparator>(), true, true), [&](const ListOrdering&) { ++calls; },
        f.lookup);
    for (auto* radio : dialog->orderings())
        EXPECT_FALSE(radio->isChecked());
    EXPECT_FALSE(dialog->okButton()->isEnabled());
    dialog->beginSheet(&f.parent);
    // OK is disabled while nothing is marked, so the focus starts on Cancel instead.
    EXPECT_EQ(dialog->window()->focusWidget(), dialog->cancelButton());
    dialog->okButton()->click();
    // A click on a disabled button does nothing, but this direct call goes past the button. The
    // dialog itself has to refuse while no comparator is chosen.
    dialog->onOkClick();
    EXPECT_EQ(calls, 0);
    dialog->orderings()[0]->click();
    EXPECT_TRUE(dialog->okButton()->isEnabled());

    dialog->cancelButton()->click();
    // By now a radio is marked, so only the ended sheet can hold the call back: after Cancel the
    // handler must stay silent.
    dialog->onOkClick();
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace tovra
