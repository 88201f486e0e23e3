#pragma once

#include "TovraApi/Tasks/AsyncTask.h"
#include "TovraApi/Tasks/AsyncTaskError.h"
#include "TovraApi/Util/Fatal.h"

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace tovra {

// A submitted task of any type with its current state and its completion callable, so that a queue can
// drive tasks without knowing their types.
//
// The queue calls prepare() once, then run() for each step. After pause the kept state is the one to
// go on from; after error the queue settles error() on the main thread and hands what fix() gave to
// resolve(); after abort it calls finish() when hasState(), then complete(); after success, complete().
// A pause that arrives once the task was aborted ends it with finishStepStart(): a step may change its
// state in place, so run() keeps a copy of the state it started from.
class AnyAsyncTask {
public:
    enum class Step { pause, error, abort, success };

    template <AsyncTask Task>
    AnyAsyncTask(Task task, typename Task::State initialState,
                 std::function<void(std::optional<typename Task::Result>)> completion)
        : m_self(std::make_unique<Model<Task>>(std::move(task), std::move(initialState),
                                               std::move(completion))) {}

    void prepare(AsyncTaskContext& context) { m_self->prepare(context); }
    // One step from the kept state, on a background thread; keeps a copy of that state first.
    Step run(AsyncTaskContext& context) { return m_self->run(context); }
    // The error of the last step that gave one.
    const std::shared_ptr<AsyncTaskError>& error() const { return m_self->error; }
    // Takes what error()->fix() gave as the outcome of a step. A value that is not a result of this
    // task's type is a fault of the error type and stops the process.
    Step resolve(const std::any& fixed) { return m_self->resolve(fixed); }
    // A state is kept that a step or finish() must still take.
    bool hasState() const { return m_self->hasState(); }
    // Hands the kept state, if any, to the task's finish() and drops it.
    void finish() { m_self->finish(); }
    // Hands the state the last run() started from to the task's finish() and drops every kept state.
    // Without a step since the last call, nothing is finished.
    void finishStepStart() { m_self->finishStepStart(); }
    // Calls the completion callable, once: with the result after success, with nothing otherwise.
    void complete() { m_self->complete(); }

private:
    struct Concept {
        virtual ~Concept() = default;
        virtual void prepare(AsyncTaskContext& context) = 0;
        virtual Step run(AsyncTaskContext& context) = 0;
        virtual Step resolve(const std::any& fixed) = 0;
        virtual bool hasState() const = 0;
        virtual void finish() = 0;
        virtual void finishStepStart() = 0;
        virtual void complete() = 0;

        std::shared_ptr<AsyncTaskError> error;
    };

    template <class Task> struct Model final : Concept {
        using State = typename Task::State;
        using Result = typename Task::Result;

        Model(Task task, State state, std::function<void(std::optional<Result>)> completion)
            : task(std::move(task)), state(std::move(state)), completion(std::move(completion)) {}

        void prepare(AsyncTaskContext& context) override { task.prepare(context); }

        Step run(AsyncTaskContext& context) override {
            if (!state)
                fatalError("a task step was run without a state");
            stepStart.emplace(*state);
            return take(task.run(context, *state));
        }

        Step resolve(const std::any& fixed) override {
            const auto* outcome = std::any_cast<AsyncTaskResult<Task>>(&fixed);
            if (!outcome)
                fatalError("a task error settled to a value that is not a result of its task");
            return take(*outcome);
        }

        bool hasState() const override { return state.has_value(); }

        void finish() override {
            if (!state)
                return;
            auto last = std::move(*state);
            state.reset();
            task.finish(last);
        }

        void finishStepStart() override {
            state.reset();
            if (!stepStart)
                return;
            auto first = std::move(*stepStart);
            stepStart.reset();
            task.finish(first);
        }

        void complete() override {
            if (completed)
                return;
            completed = true;
            auto handler = std::move(completion);
            if (handler)
                handler(std::move(result));
        }

        Step take(AsyncTaskResult<Task> outcome) {
            using Outcome = AsyncTaskResult<Task>;
            return std::visit(
                [this](auto&& value) -> Step {
                    using Case = std::decay_t<decltype(value)>;
                    if constexpr (std::is_same_v<Case, typename Outcome::Pause>) {
                        state = std::move(value.state);
                        return Step::pause;
                    } else if constexpr (std::is_same_v<Case, typename Outcome::Error>) {
                        error = std::move(value.error);
                        return Step::error;
                    } else if constexpr (std::is_same_v<Case, typename Outcome::Abort>) {
                        state = std::move(value.state);
                        return Step::abort;
                    } else {
                        state.reset();
                        result = std::move(value.result);
                        return Step::success;
                    }
                },
                std::move(outcome.value()));
        }

        Task task;
        std::optional<State> state;
        // The state the last step started from.
        std::optional<State> stepStart;
        std::optional<Result> result;
        std::function<void(std::optional<Result>)> completion;
        bool completed = false;
    };

    std::unique_ptr<Concept> m_self;
};

} // namespace tovra
