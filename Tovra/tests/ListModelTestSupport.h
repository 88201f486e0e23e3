/*
 * Drives a MutableListModelImpl through folder loads and turns what it tells its pane into lines
 * of text that a test can compare. ModelFixture joins the parts: the handler logs the model's
 * calls, and the state capture writes into the same vector, so one list shows captures and pane
 * calls in their common order. A test loads a path, lets settle() run the main queue until the
 * model is no longer busy, then reads takeCalls() or rows(). Meanwhile a hook on the file system
 * counts the work done on the main thread.
 */
#pragma once

#include "ListModelFixtures.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/Panes/ListQuickSelectState.h"
#include "Tovra/Panes/MutableListModelImpl.h"
#include "TovraApi/UI/ListModel.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <unordered_set>
#include <vector>

namespace tovra::test {

// Every call the model makes on its pane, as text, in order.
class RecordingHandler final : public PaneModelHandler {
public:
    std::vector<std::string> calls;
    // Runs after the "changed" line has been added, so the callback already finds that call in
    // calls.
    std::function<void()> onModelChanged;

    void folderLoading(const std::string& name, bool finished) override {
        calls.push_back("loading " + name + (finished ? " done" : ""));
    }
    void folderApplied(const LoadedFolder& folder, bool isSameLocation, std::int64_t count) override {
        calls.push_back("applied " + folder.folder.path().rawValue() + (isSameLocation ? " same " : " new ") +
                        std::to_string(count));
    }
    // The three digits are cursorChanged, contentChanged and scrollToTop, in that order: a moved
    // cursor and a scroll without new content give "changed 101".
    void modelChanged(bool cursorChanged, bool contentChanged, bool scrollToTop) override {
        calls.push_back(std::string("changed ") + (cursorChanged ? "1" : "0") + (contentChanged ? "1" : "0") +
                        (scrollToTop ? "1" : "0"));
        if (onModelChanged)
            onModelChanged();
    }
    void showCursor() override { calls.push_back("showCursor"); }
    void selectionChanged() override { calls.push_back("selectionChanged"); }
    void stateUpdated() override { calls.push_back("stateUpdated"); }
    void orderingChanged(const ListOrdering& ordering) override {
        calls.push_back("ordering " + std::string(ordering.comparator->id()) +
                        (ordering.isAscending ? " up" : " down"));
    }
    void flashQuickSelectField() override { calls.push_back("flash"); }
    void showFolderLoadingError(const std::string& message) override { calls.push_back("error " + message); }
    void showUnreadableFolder(const std::optional<std::string>& message) override {
        if (message)
            calls.push_back("unreadable " + *message);
    }
    void showIncompleteListing(const std::string& message) override {
        calls.push_back("incomplete " + message);
    }
};

// Keeps cursor and selection as the real preserved states do, simply: light by raw index, full by name.
// Each capture is logged among the handler's calls.
class RecordingCapture final : public PreservedStateCapture {
public:
    explicit RecordingCapture(std::vector<std::string>& log) : m_log(log) {}

    std::shared_ptr<const PreservedState> light(const ListModelState& state, bool, bool) const override {
        m_log.push_back("capture light");
        // The raw index finds the row again after the rows were reordered; the row number is kept
        // beside it as a fallback.
        const auto raw = state.currentIndex >= 0
                             ? std::optional<std::int64_t>(state.rawIndices[state.currentIndex])
                             : std::nullopt;
        const auto index = state.currentIndex;
        return std::make_shared<FunctionPreservedState>(
            [raw, index, selection = state.selectedRawIndices](ListModelState& s) {
                // Replaces the whole selection, and does so even when there is no cursor to
                // restore; full() adds to the selection it finds.
                s.selectedRawIndices = selection;
                if (!raw)
                    return;
                for (std::size_t row = 0; row < s.rawIndices.size(); ++row) {
                    if (s.rawIndices[row] == *raw)
                        s.currentIndex = static_cast<std::int64_t>(row);
                }
                // When no row has the old raw index, the cursor keeps its row number, limited to
                // the last row: from row 5 with three rows left it lands on row 2. An empty list
                // gets no cursor.
                if (s.currentIndex < 0 && !s.rawIndices.empty())
                    s.currentIndex = std::min<std::int64_t>(index, s.count() - 1);
            });
    }
    // Names are collected now, from the model, so the returned function needs nothing of the old
    // list and still works when raw indices stand for other files. If the cursor's name is gone,
    // currentIndex stays as it was, without the nearby row that light() picks.
    std::shared_ptr<const PreservedState> full(const ListModel& model, const ListModelState&, bool,
                                               bool) const override {
        m_log.push_back("capture full");
        std::optional<std::string> current;
        if (const auto info = model.currentFileInfo())
            current = info->path().name();
        std::unordered_set<std::string> selected;
        for (const auto& info : model.selectedFileInfos())
            selected.insert(info.path().name());
        return std::make_shared<FunctionPreservedState>([current, selected](ListModelState& s) {
            for (std::size_t row = 0; row < s.rawIndices.size(); ++row) {
                const auto raw = s.rawIndices[row];
                // Must come before s.info(raw): rows with a negative raw index are not looked up
                // and get neither selection nor cursor here.
                if (raw < 0)
                    continue;
                const auto name = s.info(raw).path().name();
                if (selected.contains(name))
                    s.selectedRawIndices.insert(raw);
                // The first row with the name wins, and a cursor that is already set is kept.
                // Without a remembered name the comparison is false for every row.
                if (s.currentIndex < 0 && current == name)
                    s.currentIndex = static_cast<std::int64_t>(row);
            }
        });
    }

private:
    std::vector<std::string>& m_log;
};

// The model's quick select with the prefix matcher.
class PrefixQuickSelect final : public ListQuickSelectState {
public:
    std::string query() const override { return m_query; }
    Matcher matcher() const override { return prefixMatcher(m_query); }
    void setQuery(std::string query) override { m_query = std::move(query); }

private:
    std::string m_query;
};

// A model on a TestFileSystem with a recording handler; counts file-system calls made on the main
// thread (there must be none).
struct ModelFixture {
    std::shared_ptr<TestFileSystem> fs = TestFileSystem::make();
    std::shared_ptr<RecordingHandler> handler = std::make_shared<RecordingHandler>();
    std::shared_ptr<MutableListModelImpl> model;
    // Atomic because the hook runs on whichever thread calls the file system.
    std::atomic<int> mainThreadCalls{0};

    explicit ModelFixture(std::size_t provisionalThreshold = 2000) {
        fs->setCallHook([this](TestOperation operation, const Path&) {
            // Making a File object reads nothing; the test itself makes them.
            if (operation != TestOperation::get && platform::MainQueue::isMainThread())
                ++mainThreadCalls;
        });
        MutableListModelImpl::Options options;
        // The capture keeps a reference to this vector, so the handler has to outlive it.
        // takeCalls() empties the vector in place, which keeps the reference valid.
        options.preservedStates = std::make_shared<RecordingCapture>(handler->calls);
        options.quickSelect = std::make_unique<PrefixQuickSelect>();
        options.provisionalThreshold = provisionalThreshold;
        model = std::make_shared<MutableListModelImpl>(handler, std::move(options));
    }
    ~ModelFixture() {
        // The model is released first; the drain then happens inside the destructor body, while
        // the handler, fs and the counter still exist for whatever it runs.
        model.reset();
        platform::MainQueue::shared().drain();
    }

    bool settle() {
        return platform::MainQueue::shared().runUntil([this] { return !model->isBusy(); },
                                                      platform::test::waitLimit);
    }
    // ASSERT_TRUE requires a void function and on failure returns only from this one, so the
    // calling test carries on after a timeout.
    void loadAndSettle(const std::string& path, std::optional<std::string> name = std::nullopt) {
        model->load(fs->file(path), std::move(name));
        ASSERT_TRUE(settle());
    }
    std::vector<std::string> takeCalls() { return std::exchange(handler->calls, {}); }
    std::vector<std::string> rows() const {
        std::vector<std::string> names;
        for (std::int64_t i = 0; i < model->count(); ++i) {
            const auto item = model->item(i);
            names.push_back(item.isUp() ? ".." : item.info().path().name());
        }
        return names;
    }
};

} // namespace tovra::test
