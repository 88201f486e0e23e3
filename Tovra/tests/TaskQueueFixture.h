#pragma once

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/MainTimers.h"
#include "Platform/Sound/SoundPlayer.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/Tasks/ApplicationActivity.h"
#include "Tovra/Tasks/AsyncTaskQueueImpl.h"
#include "TovraApi/tests/support/TwoLayerConfiguration.h"

#include <deque>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tovra::test {

// Lines written by tasks from any thread.
class Journal {
public:
    void add(std::string line) {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(std::move(line));
    }
    // The lines so far, cleared.
    std::vector<std::string> take() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_lines, {});
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// A task whose steps follow a script: each run() takes the next scripted step; without one it succeeds
// with its name. It writes "<name> prepare", "<name> run <state>", "<name> finish <state> main|background"
// and "<name> complete <result or ->" to the journal.
struct ScriptTask {
    using State = int;
    using Result = std::string;
    using Step = std::function<AsyncTaskResult<ScriptTask>(AsyncTaskContext& context, State& state)>;

    struct Script {
        std::mutex mutex;
        std::deque<Step> steps;
    };

    std::string name;
    std::shared_ptr<Journal> journal;
    std::shared_ptr<Script> script;

    void prepare(AsyncTaskContext&) { journal->add(name + " prepare"); }

    AsyncTaskResult<ScriptTask> run(AsyncTaskContext& context, State& state) {
        journal->add(name + " run " + std::to_string(state));
        Step step;
        {
            std::lock_guard lock(script->mutex);
            if (!script->steps.empty()) {
                step = std::move(script->steps.front());
                script->steps.pop_front();
            }
        }
        if (!step)
            return AsyncTaskResult<ScriptTask>::success(name);
        return step(context, state);
    }

    void finish(State& state) {
        journal->add(name + " finish " + std::to_string(state) +
                     (platform::MainQueue::isMainThread() ? " main" : " background"));
    }
};

// Steps that wait until the test lets them go on. Each item runs on a thread of its own, started by the
// test, so that the main thread can act while a step executes.
class StepQueue final : public platform::DispatchQueue {
public:
    ~StepQueue() override { joinAll(); }

    void async(platform::WorkItem item) override {
        std::lock_guard lock(m_mutex);
        m_items.push_back(std::move(item));
    }
    std::string label() const override { return "steps"; }

    std::size_t pendingCount() const {
        std::lock_guard lock(m_mutex);
        return m_items.size();
    }

    // Starts the oldest item on its own thread.
    void startNext() {
        platform::WorkItem item;
        {
            std::lock_guard lock(m_mutex);
            ASSERT_FALSE(m_items.empty()) << "no step is waiting";
            item = std::move(m_items.front());
            m_items.pop_front();
        }
        m_threads.emplace_back([item = std::move(item)] { platform::runWorkItem(item); });
    }
    void joinAll() {
        for (auto& thread : m_threads)
            thread.join();
        m_threads.clear();
    }
    // Runs the oldest item to its end, then what it handed to the main queue.
    void runNext() {
        startNext();
        joinAll();
        platform::MainQueue::shared().drain();
    }

private:
    mutable std::mutex m_mutex;
    std::deque<platform::WorkItem> m_items;
    std::vector<std::thread> m_threads;
};

class RecordingListener final : public AsyncTaskListener {
public:
    std::vector<std::int64_t> changedTasks;
    int queueChanges = 0;

    void taskChanged(std::int64_t index) override { changedTasks.push_back(index); }
    void queueChanged() override { ++queueChanges; }
};

class RecordingSoundPlayer final : public platform::SoundPlayer {
public:
    void play(const platform::Sound& sound) override {
        std::lock_guard lock(m_mutex);
        m_played.push_back(sound.name);
    }
    std::vector<std::string> played() const {
        std::lock_guard lock(m_mutex);
        return m_played;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_played;
};

class SettableActivity final : public ApplicationActivity {
public:
    bool active = false;
    bool isActive() const override { return active; }
};

// A gate a step waits at; opened once by the test.
class Gate {
public:
    void open() { m_promise.set_value(); }
    // Hang guard: a gate that is never opened fails the wait.
    bool wait() const { return m_future.wait_for(platform::test::waitLimit) == std::future_status::ready; }

private:
    std::promise<void> m_promise;
    std::shared_future<void> m_future = m_promise.get_future().share();
};

// The queue over a step queue the test drives, the fake clock of the main timers, a recording listener
// and sound player, and a configuration text.
class TaskQueueFixture : public testing::Test {
protected:
    void SetUp() override {
        platform::MainTimers::shared().installClock(clock);
        queue->addListener(listener);
    }
    void TearDown() override {
        steps.joinAll();
        // Pending report timers fire into a queue that no longer listens.
        clock->advance(std::chrono::seconds(1));
        platform::MainQueue::shared().drain();
        platform::MainTimers::shared().installClock(nullptr);
    }

    using Result = AsyncTaskResult<ScriptTask>;

    // Submits a task named name that starts from state 1, with the scripted steps.
    void submit(const std::string& name, std::vector<ScriptTask::Step> script = {},
                std::vector<AsyncTaskRunOption> options = {}) {
        auto task = ScriptTask{name, journal, std::make_shared<ScriptTask::Script>()};
        task.script->steps.assign(script.begin(), script.end());
        queue->submit(task, 1, std::move(options),
                      [journal = journal, name](std::optional<std::string> result) {
                          journal->add(name + " complete " + result.value_or("-"));
                      });
    }

    std::shared_ptr<QueueTask> task(std::int64_t index) const { return queue->at(index); }
    AsyncTaskPhase phase(std::int64_t index) const { return queue->at(index)->context()->phase(); }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    StepQueue steps;
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
    std::shared_ptr<RecordingSoundPlayer> player = std::make_shared<RecordingSoundPlayer>();
    std::shared_ptr<SettableActivity> activity = std::make_shared<SettableActivity>();
    std::string configuration;
    std::shared_ptr<AsyncTaskQueueImpl> queue = AsyncTaskQueueImpl::make(
        1, {&steps, player,
            [](const std::string& name) -> std::optional<platform::Sound> {
                if (name == "missing")
                    return std::nullopt;
                return platform::Sound::themed(name);
            },
            [this] { return std::make_shared<TwoLayerConfiguration>(configuration, ""); }, activity});
};

} // namespace tovra::test
