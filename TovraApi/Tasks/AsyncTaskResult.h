#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace tovra {

class AsyncTaskError;

// What one step of a task of type Task came to.
template <class Task> class AsyncTaskResult {
public:
    using State = typename Task::State;
    using Result = typename Task::Result;

    // The step stopped (shouldContinue turned false); the task goes on later from state.
    struct Pause {
        State state;
    };
    // The step failed in a way that needs the user's decision.
    struct Error {
        std::shared_ptr<AsyncTaskError> error;
    };
    // The task ends without a result; a state still needs finish().
    struct Abort {
        std::optional<State> state;
    };
    // The task is done.
    struct Success {
        Result result;
    };
    using Value = std::variant<Pause, Error, Abort, Success>;

    AsyncTaskResult(Value value) : m_value(std::move(value)) {}

    static AsyncTaskResult pause(State state) { return Value(Pause{std::move(state)}); }
    static AsyncTaskResult error(std::shared_ptr<AsyncTaskError> error) {
        return Value(Error{std::move(error)});
    }
    static AsyncTaskResult abort(std::optional<State> state = std::nullopt) {
        return Value(Abort{std::move(state)});
    }
    static AsyncTaskResult success(Result result) { return Value(Success{std::move(result)}); }
    // For tasks without a result (Result is std::monostate).
    static AsyncTaskResult success() requires std::is_same_v<Result, std::monostate> {
        return Value(Success{std::monostate{}});
    }

    const Value& value() const { return m_value; }
    Value& value() { return m_value; }
    template <class Case> const Case* as() const { return std::get_if<Case>(&m_value); }

private:
    Value m_value;
};

} // namespace tovra
