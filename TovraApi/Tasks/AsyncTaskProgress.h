#pragma once

#include <cstdint>

namespace tovra {

// How far a task (or its current item) has come.
class AsyncTaskProgress {
public:
    enum class Kind { determinate, indeterminate };

    // value: the fraction done, 0.0 to 1.0.
    static AsyncTaskProgress determinate(double value) { return {Kind::determinate, value}; }
    // Cannot be measured: a spinning indicator.
    static AsyncTaskProgress indeterminate() { return {Kind::indeterminate, 0.0}; }

    // index of count done: 0.0 for a count of 0, never more than 1.0. A negative index or count counts
    // as 0.
    static AsyncTaskProgress item(std::int64_t index, std::int64_t count);
    static AsyncTaskProgress item(std::uint64_t index, std::uint64_t count);

    Kind kind() const { return m_kind; }
    // The fraction of a determinate progress; 0 for an indeterminate one.
    double value() const { return m_value; }

    bool operator==(const AsyncTaskProgress&) const = default;

private:
    AsyncTaskProgress(Kind kind, double value) : m_kind(kind), m_value(value) {}

    Kind m_kind;
    double m_value;
};

} // namespace tovra
