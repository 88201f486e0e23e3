#include "ActionTestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace tovra::test {

std::shared_ptr<FakeWindow> FakeWindow::make() {
    return std::make_shared<FakeWindow>();
}

void FakeWindow::run(const std::shared_ptr<Action>& action) {
    run(action, ActionContext(shared_from_this(), manager->active, manager->inactive));
}

void FakeWindow::run(const std::shared_ptr<Action>& action, const ActionContext& context) {
    ++runs;
    if (!action->isApplicable(context)) {
        reports.push_back("'" + action->name() + "' can't be run in this context.");
        return;
    }
    if (veto)
        return;
    action->apply(context);
}

TwoPaneWindow::TwoPaneWindow()
    : window(FakeWindow::make()), left(std::make_shared<FakePane>("left")),
      right(std::make_shared<FakePane>("right")) {
    left->window = window;
    right->window = window;
    window->manager->active = left;
    window->manager->inactive = right;
}

LuaOutcome runLua(ostrel::LuaVirtualMachine& vm, const std::string& code) {
    LuaOutcome out;
    const auto loaded = vm.loadString("return (function() " + code + "\nend)()", "=test");
    if (const auto* error = std::get_if<ostrel::LoadError>(&loaded)) {
        vm.pop();
        out.error = error->message;
        return out;
    }
    const auto result = vm.safeCallCollect(0, -1);
    if (const auto* success = std::get_if<ostrel::CollectedSuccess>(&result)) {
        out.values = success->values;
    } else {
        const std::string text = std::get<ostrel::CollectedError>(result).value.description();
        out.error = text.substr(0, text.find('\n'));
    }
    return out;
}

namespace {

// Widgets need a QApplication, and a process has one application object: it must exist before any test
// environment makes a plain QGuiApplication, so this one is registered ahead of ordinary static objects.
// Run with QT_QPA_PLATFORM=offscreen where there is no display.
class WidgetEnvironment final : public testing::Environment {
public:
    void SetUp() override {
        if (!QCoreApplication::instance())
            m_application = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_application.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "TovraApiTests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
};

struct WidgetEnvironmentRegistration {
    WidgetEnvironmentRegistration() { testing::AddGlobalTestEnvironment(new WidgetEnvironment); }
};

__attribute__((init_priority(1000))) const WidgetEnvironmentRegistration registration;

} // namespace

} // namespace tovra::test
