#pragma once

#include <optional>
#include <variant>

namespace tovra {

// What an error of a task of type Task can settle to: an AsyncTaskResult without the error case.
template <class Task> class AsyncTaskFixedResult {
public:
    using State = typename Task::State;
    using Result = typename Task::Result;

    struct Pause {
        State state;
    };
    struct Abort {
        std::optional<State> state;
    };
    struct Success {
        Result result;
    };
    using Value = std::variant<Pause, Abort, Success>;

    AsyncTaskFixedResult(Value value) : m_value(std::move(value)) {}

    static AsyncTaskFixedResult pause(State state) { return Value(Pause{std::move(state)}); }
    static AsyncTaskFixedResult abort(std::optional<State> state = std::nullopt) {
        return Value(Abort{std::move(state)});
    }
    static AsyncTaskFixedResult success(Result result) { return Value(Success{std::move(result)}); }

    const Value& value() const { return m_value; }
    template <class Case> const Case* as() const { return std::get_if<Case>(&m_value); }

private:
    Value m_value;
};

} // namespace tovra
