#pragma once

#include "TovraApi/Tasks/AsyncTaskError.h"
#include "TovraApi/Tasks/AsyncTaskFixedResult.h"
#include "TovraApi/Tasks/AsyncTaskResult.h"
#include "TovraApi/Util/Fatal.h"

#include <any>
#include <functional>
#include <memory>
#include <type_traits>

namespace tovra {

// The error of an inner task of type Inner, raised while a task of type Outer drives it within its
// own steps, made settleable by a queue that knows only Outer: the inner error is settled, and wrapper
// turns the outcome into the outer task's result (typically putting the inner state into the outer one).
template <class Inner, class Outer> class AsyncTaskErrorWrapper final : public AsyncTaskError {
public:
    using Wrapper = std::function<AsyncTaskResult<Outer>(AsyncTaskFixedResult<Inner>)>;

    AsyncTaskErrorWrapper(std::shared_ptr<AsyncTaskError> error, Wrapper wrapper)
        : error(std::move(error)), wrapper(std::move(wrapper)) {}

    std::shared_ptr<AsyncTaskError> error;
    Wrapper wrapper;

    // An inner error that settles to anything but a pause, abort or success of Inner is a fault of that
    // error type and stops the process.
    std::any fix() override {
        const std::any fixed = error->fix();
        const auto* result = std::any_cast<AsyncTaskResult<Inner>>(&fixed);
        if (!result)
            fatalError("a task error settled to a value that is not a result of its task");
        return std::visit(
            [this](const auto& outcome) -> std::any {
                using Case = std::decay_t<decltype(outcome)>;
                using Fixed = AsyncTaskFixedResult<Inner>;
                if constexpr (std::is_same_v<Case, typename AsyncTaskResult<Inner>::Pause>)
                    return wrapper(Fixed::pause(outcome.state));
                else if constexpr (std::is_same_v<Case, typename AsyncTaskResult<Inner>::Abort>)
                    return wrapper(Fixed::abort(outcome.state));
                else if constexpr (std::is_same_v<Case, typename AsyncTaskResult<Inner>::Success>)
                    return wrapper(Fixed::success(outcome.result));
                else
                    fatalError("a task error settled to another error");
            },
            result->value());
    }
};

} // namespace tovra
