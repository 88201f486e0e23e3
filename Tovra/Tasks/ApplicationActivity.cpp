/*
 * Tells from Qt's application state whether the application is active, through one shared object
 * made on first use.
 */
#include "Tovra/Tasks/ApplicationActivity.h"

#include <QGuiApplication>

namespace tovra {

namespace {

class QtApplicationActivity final : public ApplicationActivity {
public:
    bool isActive() const override {
        // The instance is tested first, so the state is not queried without an application object.
        return QGuiApplication::instance() && QGuiApplication::applicationState() == Qt::ApplicationActive;
    }
};

} // namespace

std::shared_ptr<ApplicationActivity> ApplicationActivity::qt() {
    static const auto activity = std::make_shared<QtApplicationActivity>();
    return activity;
}

} // namespace tovra
