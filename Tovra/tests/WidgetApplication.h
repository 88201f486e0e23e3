#pragma once

#include "Platform/Text/Locale.h"

#include <QApplication>
#include <memory>

namespace tovra::test {

// TovraTests has no application object of its own: a test that draws makes one for its duration (none when
// one exists already).
class WidgetApplication {
public:
    WidgetApplication() {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QApplication::instance()) {
            m_app = std::make_unique<QApplication>(m_argc, m_argv);
            platform::text::useProgramLocale();
        }
    }

private:
    int m_argc = 1;
    char m_name[11] = "TovraTests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

} // namespace tovra::test
