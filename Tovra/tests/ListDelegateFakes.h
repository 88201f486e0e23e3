/*
 * Lets list delegate tests run over a real MutableListModelImpl without any widget. A ListFixture
 * comes first: it loads the given names into "/d", waits until the model is idle and puts the
 * cursor on a row. Its model then goes to a FakeListHost, whose display mode asks that same model
 * for the row count at every call, so positions follow the model without being told of changes.
 * What the delegate asks for ends up as text lines in the host's log, in call order. The host does
 * not own the model, so the fixture has to outlive it.
 */
#pragma once

// A pane as its list delegate sees it, over a real list model: a grid display mode of 20 px rows and
// 100 px columns, and a log of what the delegate asks of the pane's view.

#include "ListModelTestSupport.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/Panes/ListDelegateHost.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/UI/WindowContext.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace tovra::test {

// Rows fill a column of rowsPerColumn rows (all rows when 0), then the next column.
class GridDisplayMode final : public DisplayMode {
public:
    static constexpr double rowHeight = 20;
    static constexpr double columnWidth = 100;

    GridDisplayMode(const ListModel& model, std::int64_t rowsPerColumn)
        : m_model(model), m_rowsPerColumn(rowsPerColumn) {}

    // The minimum of 1 keeps the divisions by rows() in itemRect defined while a model shown in
    // one column is empty.
    std::int64_t rows() const {
        return m_rowsPerColumn > 0 ? m_rowsPerColumn : std::max<std::int64_t>(1, count());
    }
    std::int64_t count() const { return m_model.count(); }

    // The fullest column decides: with 5 rows per column, 7 items are 100 px high, 3 items 60 px,
    // and none 0 px.
    double contentHeight() const override { return double(std::min(rows(), count())) * rowHeight; }
    bool hasMultipleColumns() const override { return m_rowsPerColumn > 0; }
    std::optional<double> itemHeight() const override { return rowHeight; }
    void draw(QPainter&, const QRectF&) override {}
    std::int64_t indexAt(QPointF point) const override {
        if (count() == 0)
            return -1;
        // Only the left side is clamped here; a column past the end is caught by the final min.
        // With 5 rows per column and 7 items, the point (150, 45) is column 1, row 2, so index 7,
        // which becomes the last item, 6.
        const auto column = std::max<std::int64_t>(0, std::int64_t(std::floor(point.x() / columnWidth)));
        const auto row =
            std::clamp<std::int64_t>(std::int64_t(std::floor(point.y() / rowHeight)), 0, rows() - 1);
        return std::min(column * rows() + row, count() - 1);
    }
    QRectF itemRect(std::int64_t index) const override {
        // Index 7 with 5 rows per column lies in column 1, row 2, so its rectangle starts at (100,
        // 40).
        return QRectF(double(index / rows()) * columnWidth, double(index % rows()) * rowHeight, columnWidth,
                      rowHeight);
    }
    std::function<std::int64_t(std::int64_t)> indexMover(MoveDirection direction) const override {
        // The mover keeps a pointer to this mode and reads the count when it is called, so it must
        // not outlive the mode but does follow a list that changed in between.
        return [this, direction](std::int64_t i) -> std::int64_t {
            std::int64_t next = -1;
            switch (direction) {
            case MoveDirection::up:
                next = i - 1;
                break;
            case MoveDirection::down:
                next = i + 1;
                break;
            case MoveDirection::left:
                // In a single column there is nothing beside a row, so sideways moves give no
                // target instead of jumping by the whole list.
                next = m_rowsPerColumn > 0 ? i - rows() : -1;
                break;
            case MoveDirection::right:
                next = m_rowsPerColumn > 0 ? i + rows() : -1;
                break;
            }
            // A move past either end is refused, not clamped: with 7 items in columns of 5, right
            // from 3 would be 8 and gives -1.
            return next >= 0 && next < count() ? next : -1;
        };
    }

private:
    const ListModel& m_model;
    std::int64_t m_rowsPerColumn;
};

class FakeListHost final : public ListDelegateHost {
public:
    // The mode and the host get the same model, so the rows the delegate sees and the geometry it
    // asks for agree.
    FakeListHost(MutableListModel& model, std::int64_t rowsPerColumn = 0)
        : mode(model, rowsPerColumn), m_model(model) {}

    GridDisplayMode mode;
    // Set to false, this makes displayMode() return null; isSingleColumn() and frameHeight() still
    // answer from the mode.
    bool hasMode = true;
    double visible = 20 * GridDisplayMode::rowHeight;
    bool activateOnAnyCharacter = true;
    bool deactivateWhenUnfocused = true;
    bool rightClickSelectOn = false;
    std::shared_ptr<PaneContext> context;
    std::shared_ptr<WindowContext> window;
    std::shared_ptr<ActionRepository> repository;
    std::vector<std::string> log;

    MutableListModel& listModel() override { return m_model; }
    ListView* listView() const override { return nullptr; }
    const DisplayMode* displayMode() const override { return hasMode ? &mode : nullptr; }
    bool isSingleColumn() const override { return !mode.hasMultipleColumns(); }
    double visibleHeight() const override { return visible; }
    // The frame is never shorter than the visible part: by default that is 400 px, so 3 rows give
    // 400 and 30 rows in one column give 600.
    double frameHeight() const override { return std::max(visible, mode.contentHeight()); }
    // One line is logged per call, however many rows it names, so tests can tell one redraw of two
    // rows, "redraw 1 2", from two redraws.
    void redrawItems(const std::vector<std::int64_t>& indices) override {
        std::string line = "redraw";
        for (const auto index : indices)
            line += " " + std::to_string(index);
        log.push_back(line);
    }
    void scrollToItem(std::int64_t index) override { log.push_back("scroll " + std::to_string(index)); }
    void ensureCurrentItemVisible() override { log.push_back("ensureVisible"); }
    void updateQuickSelectIndicator() override { log.push_back("indicator"); }
    void flashQuickSelectField() override { log.push_back("flash"); }
    void redrawTableHeader() override { log.push_back("header"); }
    bool activateQuickSelectOnAnyCharacter() const override { return activateOnAnyCharacter; }
    bool deactivateQuickSelectWhenUnfocused() const override { return deactivateWhenUnfocused; }
    bool rightClickSelect() const override { return rightClickSelectOn; }
    std::shared_ptr<PaneContext> paneContext() const override { return context; }
    std::shared_ptr<WindowContext> windowContext() const override { return window; }
    std::shared_ptr<ActionRepository> actionRepository() const override { return repository; }
    void becomeActivePane() override { log.push_back("active"); }
    // The parameter mode hides the display mode member of the same name here. The log holds the
    // number of files, not their names, as in "move 2 to /d".
    void dropFiles(const std::vector<File>& files, const File& target, CopyMode mode) override {
        log.push_back(std::string(mode == CopyMode::move ? "move " : "copy ") + std::to_string(files.size()) +
                      " to " + target.path().rawValue());
    }

private:
    MutableListModel& m_model;
};

// Matches names that contain the query, so that matches need not be neighbours.
class ContainsQuickSelect final : public ListQuickSelectState {
public:
    std::string query() const override { return m_query; }
    Matcher matcher() const override {
        // An empty query gives an empty function, which callers can test for, and not a matcher
        // that accepts every name.
        if (m_query.empty())
            return {};
        // The query is copied into the matcher, so a matcher handed out earlier keeps its own
        // query after setQuery.
        return [query = m_query](std::string_view name) -> std::optional<QuickSelectState::MatchRange> {
            const auto at = name.find(query);
            if (at == std::string_view::npos)
                return std::nullopt;
            return QuickSelectState::MatchRange{at, query.size()};
        };
    }
    void setQuery(std::string query) override { m_query = std::move(query); }

private:
    std::string m_query;
};

// A real model over "/d" with the given names, without the go-up row, cursor on row 0.
struct ListFixture {
    std::shared_ptr<TestFileSystem> fs = TestFileSystem::make();
    std::shared_ptr<RecordingHandler> handler = std::make_shared<RecordingHandler>();
    std::shared_ptr<MutableListModelImpl> model;

    explicit ListFixture(const std::vector<std::string>& names) {
        MutableListModelImpl::Options options;
        options.quickSelect = std::make_unique<ContainsQuickSelect>();
        model = std::make_shared<MutableListModelImpl>(handler, std::move(options));
        ListModelConfiguration configuration;
        configuration.showGoUpFolder = false;
        // This comes before the load, so that the first list is already built without the go-up
        // row and row 0 is a real entry.
        model->setConfiguration(configuration);
        fs->addFolder("/d");
        for (const auto& name : names)
            fs->addFile("/d/" + name);
        // Loading finishes later on the main queue, so the cursor can be set only after settle()
        // has seen the rows arrive.
        model->load(fs->file("/d"));
        EXPECT_TRUE(settle());
        model->setCurrentIndex(0);
    }
    ~ListFixture() {
        // The model goes first and the queue is drained next, so callbacks still waiting run while
        // the handler and the file system are alive.
        model.reset();
        platform::MainQueue::shared().drain();
    }
    // Returns false when the time limit passes with the model still busy.
    bool settle() {
        return platform::MainQueue::shared().runUntil([this] { return !model->isBusy(); },
                                                      platform::test::waitLimit);
    }
    void setQuery(const std::string& query) {
        model->mutableQuickSelect().setQuery(query);
        EXPECT_TRUE(settle());
    }
    std::vector<std::int64_t> selected() const { return model->selectedIndices(); }
};

// "n00" … in order; rows listed in marked get an "x" appended.
inline std::vector<std::string> numberedNames(int count, const std::vector<int>& marked = {}) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        // The padding to two digits keeps names in numeric order when sorted as text, up to 100 of
        // them. Row 3 is "n03", or "n03x" when marked, which the query "x" finds.
        std::string name = (i < 10 ? "n0" : "n") + std::to_string(i);
        if (std::find(marked.begin(), marked.end(), i) != marked.end())
            name += "x";
        names.push_back(name);
    }
    return names;
}

} // namespace tovra::test
