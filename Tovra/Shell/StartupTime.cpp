#include "Tovra/Shell/StartupTime.h"

#include <QMainWindow>
#include <QTimer>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace tovra::StartupTime {
namespace {

// Watches paint events until the first one of a main window, then hands over once it is done.
class FirstPaintFilter final : public QObject {
public:
    explicit FirstPaintFilter(std::function<void()> done, QObject* parent)
        : QObject(parent), m_done(std::move(done)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_seen && event->type() == QEvent::Paint && qobject_cast<QMainWindow*>(watched)) {
            m_seen = true;
            // The children paint within the same update: the next turn of the event loop comes after it.
            QTimer::singleShot(0, this, [this] {
                const auto done = std::move(m_done);
                deleteLater();
                if (done)
                    done();
            });
        }
        return false;
    }

private:
    std::function<void()> m_done;
    bool m_seen = false;
};

} // namespace

std::chrono::milliseconds sinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name may hold spaces and parentheses: the fields after it follow its last ')'.
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return std::chrono::milliseconds(-1);
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // starttime is field 22; the fields after the name start with field 3.
    for (int index = 3; index < 22 && fields >> field; ++index) {
    }
    unsigned long long startTicks = 0;
    if (!(fields >> startTicks))
        return std::chrono::milliseconds(-1);
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const auto nowMs = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    const auto startMs =
        static_cast<long long>(startTicks * 1000 / static_cast<unsigned long long>(ticksPerSecond));
    return std::chrono::milliseconds(nowMs - startMs);
}

void afterFirstMainWindowPaint(QApplication& app, std::function<void()> done) {
    app.installEventFilter(new FirstPaintFilter(std::move(done), &app));
}

} // namespace tovra::StartupTime
