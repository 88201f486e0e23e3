// A whole pane over a temporary folder, clicked with the real pointer through xdotool: Shift-click adds a
// range, Ctrl-click toggles a row, a double click opens, a middle click opens a folder in a background tab
// and a right click asks for the context menu. The modifiers are the X server's, read when the press
// arrives.
#include "CheckFramework.h"
#include "GuiCheck.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/ListView/ListView.h"
#include "Tovra/Panes/MutableListModelImpl.h"
#include "Tovra/Panes/PaneControllerImpl.h"
#include "Tovra/Panes/PaneViewControllerImpl.h"
#include "Tovra/tests/ActionsByIdRepository.h"
#include "Tovra/tests/ListViewFixtures.h"
#include "Tovra/tests/PaneFakes.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/FileModel/ResolvedFilePointer.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/TovraApiManager.h"
#include "TovraApi/UI/PaneContext.h"

#include <QFile>
#include <QPoint>
#include <QVBoxLayout>
#include <filesystem>
#include <gtest/gtest.h>

namespace tovra::gui {
namespace {

// Drives a complete pane controller, with its real list model and a fake window, and compares the
// cursor, the selection and the actions asked for after each click. What was asked for is recorded
// twice: the fake window keeps action ids in ran, and the logging actions write a line to applied
// when they are really applied. The framework is installed with this context before the pane is
// built, since its environment comes from the global context. The clicks form one sequence: each
// expectation counts on the cursor, selection and logs left by the clicks before it.
std::shared_ptr<GlobalContext> mouseCheckContext() {
    auto context = std::make_shared<CheckContext>();
    context->config = std::make_shared<test::TextConfiguration>("", readDefaultTheme());
    return context;
}

// Logs "id in pane" and the "mode" argument of each run it is applied in.
class LoggedAction final : public Action {
public:
    LoggedAction(std::string id, std::vector<std::string>& log) : m_id(std::move(id)), m_log(log) {}
    std::string id() const override { return m_id; }
    std::string name() const override { return m_id; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override {
        // A run without an active pane is logged with "-" for the id. With the argument the line
        // reads "core.open.folder in pane-mouse mode newTabBackground"; without it the line ends
        // after the pane's id, and a mode that is not a string shows as "?".
        std::string line = m_id + " in " + (context.activePane ? context.activePane->id() : "-");
        if (const auto mode = context.args["mode"])
            line += " mode " + mode->as<std::string>().value_or("?");
        m_log.push_back(line);
    }

private:
    std::string m_id;
    // A reference to the caller's vector, which has to outlive the action; the test declares
    // applied before the repository that holds the actions.
    std::vector<std::string>& m_log;
};

// Searches from the first row and returns -1 when no row has the name. The test looks rows up by
// name each time, so it does not depend on which extra rows the list shows or where the folder is
// sorted.
std::int64_t rowNamed(const MutableListModel& model, const std::string& name) {
    for (std::int64_t i = 0; i < model.count(); ++i) {
        if (model.item(i).info().path().name() == name)
            return i;
    }
    return -1;
}

// The names come in the order of selectedIndices(), and the expectations compare that order too.
std::vector<std::string> selectedNames(const MutableListModel& model) {
    std::vector<std::string> names;
    for (const auto index : model.selectedIndices())
        names.push_back(model.item(index).info().path().name());
    return names;
}

TEST(PaneMouseCheck, ClicksSelectOpenAndAskForMenus) {
    installFramework(mouseCheckContext);
    test::TempFolder parent;
    // The padding gives file00 to file19, so sorting by name is the same as sorting by number and
    // a range between two files can be counted.
    for (int i = 0; i < 20; ++i)
        parent.write(std::string("clicks/file") + (i < 10 ? "0" : "") + std::to_string(i), "x");
    // Writing a file inside it is what creates the folder sub, the target of the middle click.
    parent.write("clicks/sub/inside", "x");

    std::vector<std::string> applied;
    auto actions = std::make_shared<test::ActionsByIdRepository>();
    for (const auto* id : {"core.open", "core.open.folder", "core.context.menu"})
        actions->byId[id] = std::make_shared<LoggedAction>(id, applied);
    auto window = std::make_shared<test::panes::FakeWindow>();
    PaneControllerImpl::Environment environment;
    environment.configuration = globalContext()->configuration();
    environment.metrics = globalContext()->metrics();
    environment.actions = actions;
    TovraState::PaneState record;
    record.id = "pane-mouse";
    const auto pane = PaneControllerImpl::make(
        record, window,
        std::make_shared<ResolvedFilePointer>(localFileSystem()->get(Path::get(parent / "clicks"))),
        std::nullopt, environment);
    auto& view = dynamic_cast<PaneViewControllerImpl&>(*pane->viewController());
    auto& model = dynamic_cast<MutableListModelImpl&>(pane->state().model());
    ListView& list = *view.widgets().listView;

    QWidget top;
    top.setWindowTitle("Pane mouse");
    auto* layout = new QVBoxLayout(&top);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view.containerView());
    top.setGeometry(60, 60, 640, 560);
    // Finding file19 shows that the listing has arrived; an idle model alone could also be one
    // that is still empty.
    ASSERT_TRUE(pumpUntil([&] { return !model.isBusy() && rowNamed(model, "file19") >= 0; }));
    ASSERT_TRUE(showAndActivate(top));

    // The middle of a row's name, in the list widget's coordinates.
    const auto rowPoint = [&](const std::string& name) {
        // The point is worked out anew for each click, since scrolling moves the rows. The name
        // must be in the list, because the rectangle is dereferenced without a check.
        const auto index = rowNamed(model, name);
        const QRectF row = list.toViewport(*view.itemRect(index));
        return QPoint(int(row.left()) + 60, int(row.center().y()));
    };
    const auto clickRow = [&](const std::string& name, const QString& modifier = {}, int button = 1,
                              int count = 1) {
        // The modifier is pressed as a real key around the click. These are EXPECTs on purpose of
        // order: after a failed click the keyup still runs, whereas an ASSERT would leave the
        // lambda and keep the key held down for the following clicks.
        if (!modifier.isEmpty()) {
            EXPECT_TRUE(xdotool({"keydown", modifier}));
        }
        EXPECT_TRUE(clickAt(list, rowPoint(name), button, count));
        if (!modifier.isEmpty()) {
            EXPECT_TRUE(xdotool({"keyup", modifier}));
        }
        // Runs what the click has put on the main queue before the caller looks at the result; the
        // checks after the last two clicks do not wait for anything themselves.
        platform::MainQueue::shared().drain();
    };

    clickRow("file02");
    EXPECT_TRUE(pumpUntil([&] { return model.currentIndex() == rowNamed(model, "file02"); }));
    EXPECT_TRUE(list.isFocused());
    // A plain click moves the cursor and takes the focus but selects nothing.
    EXPECT_TRUE(model.selectedIndices().empty());

    clickRow("file07", "shift");
    // The range runs from the cursor on file02 to the clicked row, both ends included: 7 - 2 + 1 =
    // 6 rows.
    EXPECT_TRUE(pumpUntil([&] { return model.selectedCount() == 6; }));
    EXPECT_EQ(selectedNames(model),
              (std::vector<std::string>{"file02", "file03", "file04", "file05", "file06", "file07"}));
    EXPECT_EQ(model.currentIndex(), rowNamed(model, "file07"));

    clickRow("file04", "ctrl");
    // file04 was in the range, so Ctrl-click takes it out and 5 of the 6 rows stay selected; the
    // cursor still moves to it.
    EXPECT_TRUE(pumpUntil([&] { return model.selectedCount() == 5; }));
    EXPECT_EQ(selectedNames(model),
              (std::vector<std::string>{"file02", "file03", "file05", "file06", "file07"}));
    EXPECT_EQ(model.currentIndex(), rowNamed(model, "file04"));
    saveScreenshot("pane-mouse-selection.png");

    clickRow("file09", {}, 1, 2);
    EXPECT_TRUE(pumpUntil([&] { return !window->ran.empty(); }));
    // Exactly one entry: the first press of the double click must not ask for anything by itself.
    EXPECT_EQ(window->ran, std::vector<std::string>{"core.open"});
    EXPECT_EQ(model.currentIndex(), rowNamed(model, "file09"));

    clickRow("sub", {}, 2);
    EXPECT_TRUE(pumpUntil([&] { return !applied.empty(); }));
    // The only line so far, so the double click's core.open reached the window's record without
    // being applied here. The middle click's action was applied, with the mode that asks for a
    // background tab.
    EXPECT_EQ(applied, std::vector<std::string>{"core.open.folder in pane-mouse mode newTabBackground"});
    EXPECT_EQ(model.currentIndex(), rowNamed(model, "sub"));

    clickRow("file12", {}, 3);
    // One id each from the double, middle and right click; the middle click's shows up here as
    // well as in applied.
    EXPECT_TRUE(pumpUntil([&] { return window->ran.size() == 3; }));
    EXPECT_EQ(window->ran, (std::vector<std::string>{"core.open", "core.open.folder", "core.context.menu"}));
    EXPECT_EQ(model.currentIndex(), rowNamed(model, "file12"));
    // The five rows are those left by the Ctrl-click: the double, middle and right clicks moved
    // the cursor without touching the selection.
    EXPECT_EQ(model.selectedCount(), 5) << "without rightClickSelect a right click selects nothing";

    // The back and forward buttons do nothing in the list.
    clickRow("file15", {}, 8);
    clickRow("file15", {}, 9);
    EXPECT_EQ(model.currentIndex(), rowNamed(model, "file12"));
    EXPECT_EQ(window->ran.size(), 3u);
}

} // namespace
} // namespace tovra::gui
