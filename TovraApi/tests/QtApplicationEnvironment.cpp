#include "Platform/Text/Locale.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Fonts, palettes, widgets and menus need a QApplication; the test process makes one for all its tests.
// Run with QT_QPA_PLATFORM=offscreen where there is no display.
class QtApplicationEnvironment final : public testing::Environment {
public:
    void SetUp() override {
        if (!QApplication::instance()) {
            m_application = std::make_unique<QApplication>(m_argc, m_argv);
            platform::text::useProgramLocale();
        }
    }
    void TearDown() override { m_application.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "TovraApiTests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

} // namespace
