/*
 * Drives the built program from outside through xdotool and the X server, and reads back its
 * windows, titles, pixels, exit and child processes. A check writes its settings below a root
 * folder, gets an environment for that root, starts a Program and finds its window, which then
 * becomes the one answered() asks by default. Keys and clicks go through xdotool(), which
 * afterwards pings that window, so the next step finds the events before it handled. Waiting goes
 * through waitFor(), which keeps the check's own events running. Program judges how a run ended,
 * at the latest in its destructor.
 */
#include "GuiCheck.h"

#include "Platform/Qt/QtMainQueuePoster.h"
#include "Platform/tests/PumpUntil.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <ostream>
#include <set>
#include <signal.h>
#include <utility>
#include <xcb/xcb.h>

namespace tovra::gui {

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    return platform::test::pumpUntil(done, std::chrono::milliseconds(timeoutMs));
}

// The condition does not come true, so this takes the full time, with the check's events still
// handled meanwhile.
void settle(int ms) {
    waitFor([] { return false; }, ms);
}

namespace {

// The libxcb calls of the probe, from the library Qt's X platform plug-in has loaded: the checks link no
// X library of their own.
struct XcbCalls {
    // decltype does not evaluate its operand, so these fields take the exact signatures from the
    // header without a reference the linker would have to resolve.
    decltype(&xcb_connect) connect = nullptr;
    decltype(&xcb_connection_has_error) hasError = nullptr;
    decltype(&xcb_get_setup) setup = nullptr;
    decltype(&xcb_setup_roots_iterator) roots = nullptr;
    decltype(&xcb_intern_atom) internAtom = nullptr;
    decltype(&xcb_intern_atom_reply) internAtomReply = nullptr;
    decltype(&xcb_change_window_attributes) changeAttributes = nullptr;
    decltype(&xcb_send_event_checked) sendEvent = nullptr;
    decltype(&xcb_request_check) requestCheck = nullptr;
    decltype(&xcb_poll_for_event) pollForEvent = nullptr;
    decltype(&xcb_flush) flush = nullptr;

    // False when the library or one of the names is not found. The && chain stops at the first
    // name missing and leaves the later pointers null, so nothing here may be called after a
    // false. The library is not closed, which keeps the pointers valid until the process ends.
    bool load() {
        void* library = dlopen("libxcb.so.1", RTLD_NOW);
        if (!library)
            return false;
        // The cast takes its type from the field passed in, so a field paired with another
        // function's name would still compile.
        const auto resolve = [&](auto& call, const char* name) {
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(library, name));
            return call != nullptr;
        };
        return resolve(connect, "xcb_connect") && resolve(hasError, "xcb_connection_has_error") &&
               resolve(setup, "xcb_get_setup") && resolve(roots, "xcb_setup_roots_iterator") &&
               resolve(internAtom, "xcb_intern_atom") && resolve(internAtomReply, "xcb_intern_atom_reply") &&
               resolve(changeAttributes, "xcb_change_window_attributes") &&
               resolve(sendEvent, "xcb_send_event_checked") && resolve(requestCheck, "xcb_request_check") &&
               resolve(pollForEvent, "xcb_poll_for_event") && resolve(flush, "xcb_flush");
    }
};

// Asks a Qt window whether its program has handled its X events: Qt answers the window manager's
// _NET_WM_PING on the main thread, in turn with the keys and clicks queued before it, by sending the
// message back to the root window, where a connection of the probe's own listens.
class PingProbe {
public:
    // Made at the first ping and kept for the process, so the connection is opened once and the
    // stamps go on counting across checks.
    static PingProbe& shared() {
        static PingProbe probe;
        return probe;
    }

    // True once window's program answered a ping sent now; false when the window is gone, or after
    // timeoutMs without an answer.
    bool ping(xcb_window_t window, int timeoutMs) {
        if (!connection)
            return false;
        // A new number for each ping tells its answer from a late one: when ping 7 ran out of time
        // and its answer arrives during ping 8, the 7 in data32[1] does not match and is dropped.
        const uint32_t stamp = ++lastStamp;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        // The protocol's order is atom, timestamp, window. The counter travels in the timestamp's
        // place, which the client sends back unchanged.
        message.data.data32[0] = pingAtom;
        message.data.data32[1] = stamp;
        message.data.data32[2] = window;
        // With an empty event mask the server hands the event to the client that created the
        // window, whatever that client listens for.
        const auto cookie = xcb.sendEvent(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                          reinterpret_cast<const char*>(&message));
        // Waits for the server's verdict on the send. A window that is gone gives an error here,
        // so the ping fails at once instead of using up timeoutMs. The error belongs to the caller
        // and has to be freed.
        if (xcb_generic_error_t* error = xcb.requestCheck(connection, cookie)) {
            free(error);
            return false;
        }
        // Waiting through waitFor() lets the check's own windows be pinged too: their answer comes
        // from this same thread while it handles events.
        return waitFor(
            [&] {
                bool answered = false;
                // Empties the queue at each look, as the root window's mask brings in other
                // notifications as well. The |= keeps a match that later events in the same batch
                // would otherwise overwrite.
                while (xcb_generic_event_t* event = xcb.pollForEvent(connection)) {
                    const auto* reply = reinterpret_cast<const xcb_client_message_event_t*>(event);
                    // The server sets the top bit of the type on events that a client sent, as the
                    // answer is: 33 arrives as 161, and the mask 0x7f makes it 33 again.
                    answered |= (event->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
                                reply->type == protocols && reply->data.data32[0] == pingAtom &&
                                reply->data.data32[1] == stamp;
                    free(event);
                }
                return answered;
            },
            timeoutMs);
    }

private:
    // connection is set last, so a failure on the way leaves it null and ping() returns false
    // without waiting.
    PingProbe() {
        if (!xcb.load())
            return;
        const QByteArray display = qgetenv("DISPLAY");
        xcb_connection_t* opened = xcb.connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
        // xcb_connect gives an object even when it fails, so the error has to be asked for; a test
        // for null would not find it.
        if (xcb.hasError(opened))
            return;
        const xcb_window_t root = xcb.roots(xcb.setup(opened)).data->root;
        protocols = atom(opened, "WM_PROTOCOLS");
        pingAtom = atom(opened, "_NET_WM_PING");
        // Qt's answer reaches the clients that listen on the root window for its structure, its children's
        // or its properties.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY |
                              XCB_EVENT_MASK_PROPERTY_CHANGE;
        // The mask counts for this connection alone: what Qt or the window manager selected on the
        // root window stays as it was.
        xcb.changeAttributes(opened, root, XCB_CW_EVENT_MASK, &mask);
        // xcb only queues the request. The flush sends it, so that the listening is set up ahead
        // of the first ping.
        xcb.flush(opened);
        connection = opened;
    }

    // The 0 makes the server create an atom it does not know yet. Without a reply the result is
    // XCB_ATOM_NONE. Each call waits for a round trip to the server.
    xcb_atom_t atom(xcb_connection_t* opened, const char* name) {
        auto* reply = xcb.internAtomReply(
            opened, xcb.internAtom(opened, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    }

    XcbCalls xcb;
    xcb_connection_t* connection = nullptr;
    xcb_atom_t protocols = XCB_ATOM_NONE;
    xcb_atom_t pingAtom = XCB_ATOM_NONE;
    uint32_t lastStamp = 0;
};

// The window answered() asks when given none: the last program window the check found, else the check's
// own first visible window.
QString& probedWindow() {
    // Shared by probeWindow(), which sets it, and answered(), which reads it when it is given no
    // window.
    static QString window;
    return window;
}

} // namespace

void probeWindow(const QString& window) {
    probedWindow() = window;
}

// True also when there is no window to ask. timeoutMs counts for each of the two pings, so the
// call may take twice as long; a failed first ping skips the second.
bool answered(const QString& window, int timeoutMs) {
    QString target = window.isEmpty() ? probedWindow() : window;
    if (target.isEmpty())
        for (QWindow* own : QGuiApplication::topLevelWindows())
            if (own->isVisible() && own->handle()) {
                // handle() was tested before, because winId() would create a native window for a
                // QWindow that has none yet.
                target = QString::number(own->winId());
                break;
            }
    if (target.isEmpty())
        return true;
    // A second ping goes out once the first came back: whatever the program did with the events before
    // the first (delivering them to widgets once the batch is read) has ended by then.
    const auto id = static_cast<xcb_window_t>(target.toULong());
    return PingProbe::shared().ping(id, timeoutMs) && PingProbe::shared().ping(id, timeoutMs);
}

// Returns without waiting for the start. The UTF-8 locale is for text beyond ASCII in the
// arguments, and callers read the output as UTF-8.
void startHelper(QProcess& process, const QString& program, const QStringList& arguments) {
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C.UTF-8");
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
}

// True when xdotool started, ended in time and exited with 0. The other ways out add a test
// failure with the reason, so callers just pass the false on.
bool xdotool(const QStringList& arguments) {
    QProcess process;
    startHelper(process, "xdotool", arguments);
    if (!process.waitForStarted(waitLimitMs)) {
        ADD_FAILURE() << "xdotool did not start";
        return false;
    }
    // The application answers while xdotool works: a drag needs its motion events handled as they come.
    if (!waitFor([&] { return process.state() == QProcess::NotRunning; })) {
        // The wait after the kill lets the process end before the QProcess on the stack is
        // destroyed.
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "xdotool hung: " << arguments.join(' ').toStdString();
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "xdotool " << arguments.join(' ').toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return false;
    }
    // A program that ended (a key may close it) answers nothing: xdotool did its part all the same.
    answered();
    return true;
}

// One xdotool run for each key, so the answer to one key is awaited before the next is sent: Home,
// Down, Return are three runs. The first failure stops the rest.
bool pressKeys(const QStringList& keys) {
    for (const auto& key : keys)
        if (!xdotool({"key", "--clearmodifiers", key}))
            return false;
    return true;
}

// The text goes out in a single run: the program's answer is awaited after the last character, not
// between them.
bool typeText(const QString& text) {
    return xdotool({"type", "--delay", "40", text});
}

// point is in the widget's own coordinates.
bool moveTo(QWidget& widget, QPoint point) {
    const QPoint global = widget.mapToGlobal(point);
    // xdotool's --sync waits until the pointer moves, which one already there never does.
    if (QCursor::pos() == global)
        return true;
    return xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
}

// xdotool clicks where the pointer is, so the move comes first. With button 1 and count 2 it
// presses twice, 60 ms apart, as a double click.
bool clickAt(QWidget& widget, QPoint point, int button, int count) {
    if (!moveTo(widget, point))
        return false;
    return xdotool({"click", "--repeat", QString::number(count), "--delay", "60", QString::number(button)});
}

bool showAndActivate(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
    // windowHandle() is null until the native window exists. Both waits run even if the first
    // fails, so the two expectations below report each state separately.
    const bool exposed = waitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
    const bool active = waitFor([&] { return window.isActiveWindow(); });
    // The check's own window now takes the keys: a program's window found before may be gone.
    probeWindow(QString::number(window.winId()));
    answered();
    EXPECT_TRUE(exposed) << "the window was never exposed";
    EXPECT_TRUE(active) << "the window never became active";
    return exposed && active;
}

QString saveScreenshot(const QString& name) {
    QDir().mkpath(TOVRA_SCREENSHOT_FOLDER);
    const QString path = QDir(TOVRA_SCREENSHOT_FOLDER).filePath(name);
    // Painting follows the handled events through a short timer of Qt's: answered() and a moment.
    answered();
    settle(50);
    // Window 0 stands for the whole screen, so sheets and other windows are in the picture too. A
    // failed save is reported, but the path is returned all the same.
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    EXPECT_TRUE(screen.save(path)) << "could not save " << path.toStdString();
    return path;
}

// Adds no test failure and returns an empty string for anything that goes wrong, since callers
// poll with it and a search without a match exits non-zero. It sends no ping either.
QString xdotoolOutput(const QStringList& arguments) {
    QProcess process;
    startHelper(process, "xdotool", arguments);
    if (!process.waitForStarted(waitLimitMs))
        return {};
    waitFor([&] { return process.state() == QProcess::NotRunning; });
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(2000);
        return {};
    }
    return process.exitCode() == 0 ? QString::fromUtf8(process.readAllStandardOutput()).trimmed() : QString();
}

namespace {

// Counts a launch before this one in the stored defaults, unless the check set the flag itself: the first
// launch's tutorial would take the keyboard from the main window.
void markLaunchedBefore(const QString& root) {
    const QString folder = root + "/state/org.dovel.tovra";
    QFile file(folder + "/defaults.json");
    QJsonObject values;
    if (file.open(QIODevice::ReadOnly)) {
        // A missing file or one that is not a JSON object leaves values empty; otherwise the
        // check's other values are kept and written back.
        values = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
    }
    // Only the key's presence counts, so a check that wants the first launch stores false and
    // keeps it.
    if (values.contains("core.launchedBefore"))
        return;
    values.insert("core.launchedBefore", true);
    QDir().mkpath(folder);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QJsonDocument(values).toJson());
}

} // namespace

// Also writes to the stored defaults, so a check that brings its own defaults.json has to write it
// before this call. The folders named here are not created, the state folder aside when the flag
// is written.
QProcessEnvironment programEnvironment(const QString& root) {
    markLaunchedBefore(root);
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", root + "/home");
    environment.insert("XDG_CONFIG_HOME", root + "/config");
    environment.insert("XDG_STATE_HOME", root + "/state");
    environment.insert("XDG_CACHE_HOME", root + "/cache");
    environment.insert("XDG_DATA_HOME", root + "/data");
    environment.insert("XDG_RUNTIME_DIR", root + "/run");
    // Taken out so that values meant for the check's own process do not reach the program.
    environment.remove("TOVRA_RESOURCES");
    environment.remove("QT_QPA_PLATFORM");
    return environment;
}

// testing::PrintToString() in endedAs() finds this by its name. After a crash the code is read as
// the signal number: 15 prints as SIGTERM's text.
void PrintTo(const ProgramEnd& end, std::ostream* out) {
    if (end.status == QProcess::NormalExit)
        *out << "an exit with status " << end.code;
    else
        *out << "a crash by signal " << end.code << " (" << ::strsignal(end.code) << ")";
}

Program::Program() {
    setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Runs at each start, so an object used again has the end of its new run judged afresh.
    connect(this, &QProcess::started, this, [this] {
        m_started = true;
        m_endSeen = false;
    });
}

Program::~Program() {
    // Has to come before QProcess's destructor, which would kill a program still running and leave
    // its end unjudged.
    closeRun();
}

// Ends the current run and judges its end, unless ended() has already seen it. startProgram()
// calls it before a new run, the destructor after the last.
void Program::closeRun() {
    if (!m_started)
        return;
    // Cleared first, so a second call without a new start does nothing.
    m_started = false;
    bool judge = !m_endSeen;
    // A program that ended by itself skips this block and is judged even after a fatal failure, as
    // it may have crashed.
    if (state() != QProcess::NotRunning) {
        // A check stopped by a failure leaves the program wherever it was: its end says nothing more.
        judge = judge && !testing::Test::HasFatalFailure();
        terminate();
        if (!waitFor([this] { return state() == QProcess::NotRunning; })) {
            kill();
            waitForFinished();
            if (judge)
                ADD_FAILURE() << name() << " still ran " << waitLimitMs << " ms after SIGTERM";
            // An end by kill() is not compared: the failure above has already told of the hang.
            return;
        }
    }
    if (judge) {
        EXPECT_TRUE(endedAs(ProgramEnd{}));
    }
}

std::string Program::name() const {
    QStringList words{QFileInfo(program()).fileName()};
    words += arguments();
    return words.join(' ').toStdString();
}

// Exit status and code have a meaning only after the process has ended, so callers wait for that
// first.
testing::AssertionResult Program::endedAs(ProgramEnd expected) const {
    const ProgramEnd end{exitStatus(), exitCode()};
    if (end == expected)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << name() << " ended with " << testing::PrintToString(end)
                                       << ", not with " << testing::PrintToString(expected);
}

testing::AssertionResult Program::ended(ProgramEnd expected, int timeoutMs) {
    if (!waitFor([this] { return state() == QProcess::NotRunning; }, timeoutMs))
        return testing::AssertionFailure() << name() << " still runs after " << timeoutMs << " ms";
    // Set before the comparison, so a wrong end is reported once, by the caller, and not again by
    // closeRun(). After a timeout it stays unset, and closeRun() still ends and judges the run.
    m_endSeen = true;
    return endedAs(expected);
}

// Has to be called before the start. The constructor forwards standard error to the check's own,
// so the channels are separated again for the file to receive it. The qualified name reaches
// QProcess's method; without it this would call itself.
void Program::setStandardErrorFile(const QString& fileName, OpenMode mode) {
    setProcessChannelMode(QProcess::SeparateChannels);
    QProcess::setStandardErrorFile(fileName, mode);
}

testing::AssertionResult Program::endsOnSignal(int signal, ProgramEnd expected, int timeoutMs) {
    const auto id = static_cast<pid_t>(processId());
    // processId() is 0 when nothing runs, and kill() with 0 would signal the check's own process
    // group.
    if (id <= 0 || ::kill(id, signal) != 0)
        return testing::AssertionFailure() << name() << " does not run to get signal " << signal;
    return ended(expected, timeoutMs);
}

bool startProgram(Program& program, const QProcessEnvironment& environment, const QString& folder,
                  const QStringList& arguments, ProgramBuild build) {
    // QProcess does not start while its process still runs, so the earlier run is ended and judged
    // first.
    program.closeRun();
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(folder);
    program.start(build == ProgramBuild::standard
                      ? QStringLiteral(TOVRA_PROGRAM_PATH)
                      : QCoreApplication::applicationDirPath() + QStringLiteral("/tovra-compress-check"),
                  arguments);
    return program.waitForStarted(waitLimitMs);
}

// Reads lines such as "WIDTH=800", where the part after "=" gives 800; lines with other keys are
// passed over. Without output all four stay 0, the empty rectangle windowImage() takes as no
// window.
QRect windowGeometry(const QString& window) {
    int x = 0, y = 0, width = 0, height = 0;
    for (const QString& line : xdotoolOutput({"getwindowgeometry", "--shell", window}).split('\n')) {
        const int value = line.section('=', 1).toInt();
        if (line.startsWith("X="))
            x = value;
        else if (line.startsWith("Y="))
            y = value;
        else if (line.startsWith("WIDTH="))
            width = value;
        else if (line.startsWith("HEIGHT="))
            height = value;
    }
    return {x, y, width, height};
}

namespace {

// Looks until what it sees is wanted and the same five looks in a row; false when the time runs out first.
template <typename Look, typename Wanted>
bool looksSteady(const Look& look, const Wanted& wanted, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    decltype(look()) last{};
    int sameLooks = 0;
    // Each look starts an xdotool: a pause between looks leaves the cores to the program under test.
    while (true) {
        auto now = look();
        // Counts repeats: a first look differing from the default value gives 0 and five equal
        // ones after it reach 5, so with the pauses a picture has to hold for about half a second.
        // A change or an unwanted look starts again from 0.
        sameLooks = wanted(now) && now == last ? sameLooks + 1 : 0;
        last = std::move(now);
        if (sameLooks == 5)
            return true;
        // Tested after the look, so there is at least one look even with a timeout of 0.
        if (timer.elapsed() > timeoutMs)
            return false;
        settle(100);
    }
}

} // namespace

// height is the one before the growth. From 300, looks of 340 and 380 are wanted but differ, so
// the result waits until the final height repeats.
bool windowGrowsTaller(const QString& window, int height, int timeoutMs) {
    return looksSteady([&] { return windowGeometry(window).height(); }, [&](int now) { return now > height; },
                       timeoutMs);
}

// area is relative to the window, and an empty one means all of it. With the window at (100, 50),
// an area at (10, 20) is grabbed from (110, 70) of the screen, so whatever covers the window is in
// the image.
QImage windowImage(const QString& window, const QRect& area) {
    const QRect place = windowGeometry(window);
    if (place.isEmpty())
        return {};
    const QRect part = area.isEmpty() ? QRect(QPoint(0, 0), place.size()) : area;
    // Painting follows the handled events through a short timer of Qt's, as for saveScreenshot().
    answered(window);
    settle(50);
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, place.x() + part.x(), place.y() + part.y(), part.width(), part.height())
        .toImage();
}

// before is the picture ahead of the change; ruling it out keeps the old, still steady picture
// from passing. shows may be empty, and then any other picture counts.
bool windowAreaSettles(const QString& window, const QRect& area, const QImage& before,
                       const std::function<bool(const QImage&)>& shows, int timeoutMs) {
    return looksSteady(
        [&] { return windowImage(window, area); },
        [&](const QImage& now) { return !now.isNull() && now != before && (!shows || shows(now)); },
        timeoutMs);
}

// True from the third distinct colour on, so a plain area or one with a single second colour does
// not count. A null image has no rows and gives false.
bool showsDrawing(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (colours.insert(image.pixel(x, y)).second && colours.size() > 2)
                return true;
    return false;
}

// title keeps the last name seen, also when the time runs out, so the check can print it.
bool waitForTitleEnding(const QString& window, const QString& end, QString& title, int timeoutMs) {
    return waitFor(
        [&] {
            title = xdotoolOutput({"getwindowname", window});
            return title.endsWith(end);
        },
        timeoutMs);
}

// The program has to be running, as the search goes by its process id. Of several visible windows
// the first one listed is taken; empty when none came in time.
QString processWindow(const QProcess& program) {
    const QString pid = QString::number(program.processId());
    QString window;
    waitFor([&] {
        window = xdotoolOutput({"search", "--onlyvisible", "--pid", pid}).section('\n', 0, 0);
        return !window.isEmpty();
    });
    if (!window.isEmpty())
        probeWindow(window);
    return window;
}

QString startAndFocusProgram(Program& program, const QProcessEnvironment& environment,
                             const QString& folder) {
    // The order matters: the window has to exist and answer before it gets the focus. An empty
    // result stands for a failure in any of these steps.
    if (!startProgram(program, environment, folder))
        return {};
    const QString window = processWindow(program);
    // The program has set up its window once it answers; focus given before that may be lost.
    if (window.isEmpty() || !answered(window) || !xdotool({"windowfocus", "--sync", window}))
        return {};
    return window;
}

void installPoster() {
    // A static's initializer runs once, so checks may call this as often as they like and the
    // poster is installed a single time.
    static const bool installed = [] {
        platform::installQtMainQueuePoster();
        return true;
    }();
    (void)installed;
}

bool pressKey(const QString& key) {
    return pressKeys({key});
}

namespace {

// Names the file of a folder's rows by the folder's path, "/" written as "|".
constexpr const char* kListingProbe =
    R"(plugin { id = "listingprobe", name = "Listing Probe", apiVersion = "2.2" }
local folder = tovrax.getHomeDirectory() .. "/../listings/"
local function note(context)
    local model = context.activePane.model
    local info = model.folderInfo
    if not info then
        return
    end
    local rows = {}
    for index = 0, #model - 1 do
        local item = model:getItem(index)
        rows[#rows + 1] = item.kind == "up" and ".." or item.info.name
    end
    local name = folder .. (tostring(info.path):gsub("/", "|"))
    local file = io.open(name .. ".new", "w")
    file:write(table.concat(rows, "\n"))
    file:close()
    os.rename(name .. ".new", name)
end
listModelHandler { locationChanged = note, modelRefreshed = note }
)";

} // namespace

// The plug-in writes to "listings" beside the home folder and does not create it, so it is made
// here; this fits a program whose HOME is root/home. ASSERT_TRUE leaves only this function, so the
// caller goes on after a failure.
void addListingProbe(const std::string& root) {
    QDir().mkpath(QString::fromStdString(root + "/listings"));
    const QString plugins = QString::fromStdString(root + "/config/org.dovel.tovra/Plugins");
    QDir().mkpath(plugins);
    QFile file(plugins + "/listingprobe.lua");
    const bool written = file.open(QIODevice::WriteOnly) && file.write(kListingProbe) >= 0;
    ASSERT_TRUE(written) << file.fileName().toStdString();
}

// Undoes the plug-in's naming: "/tmp/home" is looked up as "|tmp|home". The plug-in renames a
// finished file into place, so no half-written list is read. An empty list means nothing was noted
// yet; a file without rows gives one empty string.
QStringList listed(const std::string& root, const std::string& folder) {
    QString name = QString::fromStdString(folder);
    name.replace('/', '|');
    QFile file(QString::fromStdString(root + "/listings/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n');
}

bool awaitFileEvents(const std::function<bool()>& shown, int timeoutMs) {
    // The pings go out after shown holds, so the program has also handled the events queued up to
    // then.
    return waitFor(shown, timeoutMs) && answered();
}

// The number has to match exactly: 2 is the main window with a sheet, 1 the sheet closed again.
// Skipping empty parts makes a search without a match count as 0, not 1.
bool programWindowsBecome(const QProcess& program, int count, int timeoutMs) {
    const QString pid = QString::number(program.processId());
    return waitFor(
        [&] {
            return xdotoolOutput({"search", "--onlyvisible", "--pid", pid})
                       .split('\n', Qt::SkipEmptyParts)
                       .size() == count;
        },
        timeoutMs);
}

// Direct children only. A process that ends between the listing and the open is passed over.
QList<qint64> childProcesses(qint64 parent) {
    QList<qint64> children;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!entry.front().isDigit())
            continue;
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const QString line = QString::fromUtf8(stat.readAll());
        // For "42 (a b) S 7 42" the text two places after the last ")" is "S 7 42", whose field 1
        // is the parent, 7.
        if (line.mid(line.lastIndexOf(')') + 2).section(' ', 1, 1).toLongLong() == parent)
            children << entry.toLongLong();
    }
    return children;
}

QStringList childFolders(const QProcess& program) {
    QStringList folders;
    // The link is read after the listing, so a child that ended in between adds an empty string.
    for (const qint64 child : childProcesses(program.processId()))
        folders << QFileInfo("/proc/" + QString::number(child) + "/cwd").symLinkTarget();
    return folders;
}

// xdotool reads the name as a regular expression, so special characters in title act as a pattern.
// The anchors keep "Copy" from matching "Copy 2". The search covers the whole display, not one
// program.
QString visibleWindowNamed(const QString& title) {
    return xdotoolOutput({"search", "--onlyvisible", "--name", "^" + title + "$"})
        .trimmed()
        .section('\n', 0, 0);
}

// Does not call probeWindow(), so answered() without a window goes on asking the one found before.
bool focusWindowNamed(const QString& title) {
    QString window;
    const bool shown = waitFor([&] {
        window = visibleWindowNamed(title);
        return !window.isEmpty();
    });
    return shown && xdotool({"windowfocus", "--sync", window});
}

// True as well for a window that was not open at all, so a check should have seen it first.
bool windowNamedClosed(const QString& title) {
    return waitFor([&] { return visibleWindowNamed(title).isEmpty(); });
}

} // namespace tovra::gui
