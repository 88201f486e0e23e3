#pragma once

#include <cstdint>
#include <string>

namespace tovra {

// A window's progress sheet: created hidden, then shown, then closed for good.
class IProgressDialog {
public:
    virtual ~IProgressDialog() = default;

    // Shows the sheet on its window and starts the progress animation.
    virtual void show() = 0;
    // Shows it after that many seconds on the main queue, unless it has been shown or closed by then.
    virtual void show(std::int64_t afterSeconds) = 0;
    virtual bool isIndeterminate() const = 0;
    virtual void setIndeterminate(bool indeterminate) = 0;
    // Any thread; the update moves to the main queue and is ignored once the dialog is closed.
    virtual void update(const std::string& status, std::int64_t progress, std::int64_t total) = 0;
    // Whether close() has run; never turns false again.
    virtual bool closed() const = 0;
    // Stops the animation and ends the sheet, on the main queue.
    virtual void close() = 0;
};

} // namespace tovra
