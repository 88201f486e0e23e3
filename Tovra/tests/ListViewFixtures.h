#pragma once

#include "Nodra/Nodra.h"
#include "Tovra/ListView/DisplayMode.h"
#include "Tovra/ListView/ListViewDataSource.h"
#include "Tovra/ListView/ListViewDelegate.h"
#include "Tovra/tests/ActionsByIdRepository.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/Tasks/AsyncTaskQueue.h"
#include "TovraApi/Theme/Theme.h"
#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/tests/support/TestAsyncTaskContext.h"

#include <QPainter>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The list view's fakes: a display mode of equal rows, a data source over hand-made items, a delegate that
// records what reaches it, and the global context the view reads (configuration, actions, task queue).
namespace tovra::test {

// Rows of rowHeight one under another across the whole width.
class FakeDisplayMode final : public DisplayMode {
public:
    static constexpr double rowHeight = 20;

    // The count is a function and not a number, so that rows added or removed later change
    // contentHeight() and indexAt() without a new display mode.
    FakeDisplayMode(std::function<std::int64_t()> count, bool multipleColumns = false)
        : m_count(std::move(count)), m_multipleColumns(multipleColumns) {}

    std::vector<QRectF> drawn;
    // Only itemHeight() reports this value. Changing or clearing it alters what the view is told,
    // while drawing positions and hit testing stay on rowHeight.
    std::optional<double> height = rowHeight;

    double contentHeight() const override { return double(m_count()) * rowHeight; }
    bool hasMultipleColumns() const override { return m_multipleColumns; }
    std::optional<double> itemHeight() const override { return height; }
    void draw(QPainter&, const QRectF& rect) override { drawn.push_back(rect); }
    std::int64_t indexAt(QPointF point) const override {
        // Needed because the conversion below cuts toward zero: y = -5 gives -0.25, which would
        // become row 0.
        if (point.y() < 0)
            return -1;
        // y = 45 gives 2.25 and so row 2, which is a hit with three rows and -1 with two. The x
        // position plays no part.
        const auto index = std::int64_t(point.y() / rowHeight);
        return index < m_count() ? index : -1;
    }
    // Plain arithmetic without a range check: index 3 gives a top of 60 and a bottom of 80,
    // whether or not such a row exists.
    QRectF itemRect(std::int64_t index) const override {
        return {0, double(index) * rowHeight, 100, rowHeight};
    }
    // Whatever the direction, the mover returns the index it was given, so moves through this mode
    // lead to the same row.
    std::function<std::int64_t(std::int64_t)> indexMover(MoveDirection) const override {
        return [](std::int64_t index) { return index; };
    }

private:
    std::function<std::int64_t()> m_count;
    bool m_multipleColumns;
};

class FakeDataSource final : public ListViewDataSource {
public:
    std::optional<ListViewItem> folder;
    std::vector<ListViewItem> items;
    // Set by the test independently of items; nothing here checks that current or selected refer
    // to existing rows.
    std::int64_t current = -1;
    std::set<std::int64_t> selected;

    std::optional<ListViewItem> folderItem() const override { return folder; }
    std::int64_t count() const override { return std::int64_t(items.size()); }
    // at() throws for an index outside the items. A negative index becomes a huge unsigned number
    // and throws too.
    ListViewItem item(std::int64_t index) const override { return items.at(std::size_t(index)); }
    std::int64_t currentIndex() const override { return current; }
    bool isSelected(std::int64_t index) const override { return selected.count(index) > 0; }
};

// Records every event offered ("mouseDown@x,y" and so on) and consumes the kinds it is told to.
class RecordingDelegate final : public ListViewDelegate {
public:
    struct Drop {
        std::vector<File> files;
        File target;
        CopyMode mode;
    };
    std::vector<InputEvent> events;
    std::set<InputEventKind> consumes;
    std::vector<bool> focusChanges;
    int keysTakenCount = 0;
    std::vector<Drop> drops;
    int frameChanges = 0;
    // Called before the event is stored, so inside the callback events does not yet hold the key
    // being handled.
    std::function<void()> onKeyDown;

    std::vector<InputEventKind> kinds() const {
        std::vector<InputEventKind> result;
        for (const auto& event : events)
            result.push_back(event.kind);
        return result;
    }
    // Common end of the input overrides. The event is stored whether or not it is consumed, and
    // the answer depends only on its kind; with consumes empty, each event is recorded and
    // declined.
    bool take(const InputEvent& event) {
        events.push_back(event);
        return consumes.count(event.kind) > 0;
    }

    bool mouseDown(const InputEvent& e) override { return take(e); }
    bool mouseUp(const InputEvent& e) override { return take(e); }
    bool mouseDragged(const InputEvent& e) override { return take(e); }
    bool rightMouseDown(const InputEvent& e) override { return take(e); }
    bool rightMouseUp(const InputEvent& e) override { return take(e); }
    bool rightMouseDragged(const InputEvent& e) override { return take(e); }
    bool otherMouseDown(const InputEvent& e) override { return take(e); }
    bool otherMouseUp(const InputEvent& e) override { return take(e); }
    bool otherMouseDragged(const InputEvent& e) override { return take(e); }
    bool mouseEntered(const InputEvent& e) override { return take(e); }
    bool mouseMoved(const InputEvent& e) override { return take(e); }
    bool mouseExited(const InputEvent& e) override { return take(e); }
    bool keyDown(const InputEvent& e) override {
        if (onKeyDown)
            onKeyDown();
        return take(e);
    }
    bool keyUp(const InputEvent& e) override { return take(e); }
    bool flagsChanged(const InputEvent& e) override { return take(e); }
    void performBaseAction(BaseAction) override {}
    void frameChanged() override { ++frameChanges; }
    void focusChanged(bool focused) override { focusChanges.push_back(focused); }
    void keysTaken() override { ++keysTakenCount; }
    void drop(const std::vector<File>& files, const File& target, CopyMode mode) override {
        drops.push_back({files, target, mode});
    }
};

// A configuration of one Nodra text, with a theme of another.
class TextConfiguration final : public Configuration {
public:
    explicit TextConfiguration(const std::string& text = "", const std::string& theme = "")
        : m_root(nodra::parse(text, nodra::Options::config)->root()->asObject()),
          m_theme(Theme::fromNodra(*nodra::parse(theme, nodra::Options::config))) {}

    // Constant, as the content is fixed once parsed. For other values a test puts a new
    // TextConfiguration into the context.
    std::int64_t counter() const override { return 0; }
    // The kind is ignored. There is at most one value for a path, so the result of use has no
    // effect, and use is not called when the path is absent.
    void readValues(ConfigurationKind, const ConfigurationPath& path,
                    const std::function<bool(const nodra::NodraValue&)>& use) const override {
        if (const auto value = (*m_root)[path.path()])
            use(*value);
    }
    void write(ConfigurationKind, const ConfigurationPath&, nodra::ValuePtr) override {}
    void remove(ConfigurationKind, const ConfigurationPath&) override {}
    const Theme& theme() const override { return m_theme; }

private:
    nodra::ObjectPtr m_root;
    Theme m_theme;
};

// An action known only by its id, which also serves as its name; it is applicable in every context
// and applying it does nothing.
class NamedAction final : public Action {
public:
    explicit NamedAction(std::string id) : m_id(std::move(id)) {}
    std::string id() const override { return m_id; }
    std::string name() const override { return m_id; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext&) const override {}

private:
    std::string m_id;
};

// Keeps submitted tasks; runStep() runs the oldest one to its end on the calling thread.
class RecordingTaskQueue final : public AsyncTaskQueue {
public:
    struct Submitted {
        std::unique_ptr<AnyAsyncTask> task;
        std::vector<AsyncTaskRunOption> options;
        TestAsyncTaskContext context;
    };
    // Held by pointer so that each context keeps its address when the vector grows; prepare() and
    // run() are both given a reference to that same context.
    std::vector<std::unique_ptr<Submitted>> submitted;

    std::int64_t count() const override { return std::int64_t(submitted.size()); }
    std::int64_t activeCount() const override { return 0; }
    // No QueueTask objects are made here, so this is null even for an index below count(). Tests
    // look at submitted instead.
    std::shared_ptr<QueueTask> at(std::int64_t) const override { return nullptr; }
    void addListener(std::shared_ptr<AsyncTaskListener>) override {}
    void removeListener(const std::shared_ptr<AsyncTaskListener>&) override {}
    void pause(const std::shared_ptr<QueueTask>&) override {}
    void resume(const std::shared_ptr<QueueTask>&) override {}
    void abort(const std::shared_ptr<QueueTask>&) override {}

    // Runs every submitted task to its end, errors settled through their fix().
    void runAll() {
        // The list is taken out first. A task submitted while another runs goes into the new,
        // empty list and waits for the next runAll(), and the loop is not disturbed by the growing
        // vector.
        for (auto& entry : std::exchange(submitted, {})) {
            auto step = entry->task->run(entry->context);
            // A paused task is simply run again. An error is answered with its own fix, and
            // resolve() gives the next step, which may be a pause or another error; the loop ends
            // at the first step that is neither.
            while (step == AnyAsyncTask::Step::pause || step == AnyAsyncTask::Step::error) {
                if (step == AnyAsyncTask::Step::error)
                    step = entry->task->resolve(entry->task->error()->fix());
                else
                    step = entry->task->run(entry->context);
            }
            // An aborted task gets finish() before complete(); for other outcomes complete() is
            // called alone.
            if (step == AnyAsyncTask::Step::abort)
                entry->task->finish();
            entry->task->complete();
        }
    }

protected:
    void submitTask(std::unique_ptr<AnyAsyncTask> task, std::vector<AsyncTaskRunOption> options) override {
        auto entry = std::make_unique<Submitted>();
        // Happens at once, on the submitting thread and before the task is moved into the entry.
        // If it throws, nothing is added to submitted.
        task->prepare(entry->context);
        entry->task = std::move(task);
        entry->options = std::move(options);
        submitted.push_back(std::move(entry));
    }
};

// The global context of the list view's tests; tests replace its parts and put them back.
class ListViewGlobalContext final : public GlobalContext {
public:
    std::shared_ptr<Configuration> config = std::make_shared<TextConfiguration>();
    std::shared_ptr<ActionsByIdRepository> actions = std::make_shared<ActionsByIdRepository>();
    std::shared_ptr<RecordingTaskQueue> queue = std::make_shared<RecordingTaskQueue>();

    using GlobalContext::getService;
    std::shared_ptr<Configuration> configuration() const override { return config; }
    std::shared_ptr<ActionRepository> actionRepository() const override { return actions; }
    std::shared_ptr<AsyncTaskQueue> taskQueue() const override { return queue; }
    // None unless a test puts one in.
    std::shared_ptr<Metrics> sizesAndDates;

    std::shared_ptr<Metrics> metrics() const override { return sizesAndDates; }
    // Declaring this overload would hide the others inherited from GlobalContext, which is why the
    // using-declaration above brings them back. No type has a service here.
    std::shared_ptr<Service> getService(std::type_index) const override { return nullptr; }

    // The one installed by the test program's main().
    static const std::shared_ptr<ListViewGlobalContext>& installed();
    // Puts new objects in place and does not clear the old ones, so code that still holds the
    // former configuration or queue keeps it unchanged. Tasks left in the old queue are not run.
    void reset() {
        config = std::make_shared<TextConfiguration>();
        actions = std::make_shared<ActionsByIdRepository>();
        queue = std::make_shared<RecordingTaskQueue>();
        sizesAndDates.reset();
    }
};

// A row of the local disk (or of any file system) read with the fields a list loads.
inline ListViewItem itemAt(const File& file, bool up = false) {
    // Read the same way for both kinds of row; up only decides which kind of item wraps the
    // information.
    FileInfo info = file.readInfo(FileInfoFields::stat | FileInfoFields::darwinAttributes);
    return ListViewItem::from(up ? ListModelItem::up(std::move(info)) : ListModelItem::file(std::move(info)));
}

inline ListViewItem localItem(const std::string& path, bool up = false) {
    return itemAt(localFileSystem()->get(Path::get(path)), up);
}

} // namespace tovra::test
