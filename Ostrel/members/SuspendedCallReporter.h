#pragma once

#include <functional>
#include <string>

namespace ostrel {

// How the completion of an asynchronous member speaks of the coroutine it resumes later: a failure of the
// code that runs on, or a result that nobody waits for any more. The host makes a Scope around each call it
// makes into a script; a coroutine that suspends takes the innermost one along, and its completion reports
// through it (and makes it current again while the coroutine runs on), so that the line names whose code
// it is. Without one, the completion logs the text as it is ("Lua runtime error: <error>"). Main thread
// only.
class SuspendedCallReporter {
public:
    using Report = std::function<void(const std::string& text)>;

    class Scope {
    public:
        explicit Scope(Report report);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Report m_report;
        const Report* m_previous;
    };

    // The innermost scope's report; empty outside every scope.
    static Report current();
};

} // namespace ostrel
