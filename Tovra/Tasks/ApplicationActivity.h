#pragma once

#include <memory>

namespace tovra {

// Whether the application is the one the user works in (its window has the focus).
class ApplicationActivity {
public:
    virtual ~ApplicationActivity() = default;
    virtual bool isActive() const = 0;

    // The Qt application's state; inactive without an application object.
    static std::shared_ptr<ApplicationActivity> qt();
};

} // namespace tovra
