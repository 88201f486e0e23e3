#pragma once

// Checks that drive real widgets on an X server as a person would: keys and the pointer come from xdotool,
// the X server is Xvfb (cmake/run-under-xvfb starts one per run), and screenshots of the whole screen go to
// <build>/screenshots/.

#include "Platform/tests/WaitLimit.h"

#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

class QImage;
class QPoint;
class QProcessEnvironment;
class QWidget;

namespace tovra::gui {

using platform::test::waitLimitMs;

// Processes events and the main queue's blocks until done() holds; false after timeoutMs
// (platform::test::pumpUntil).
bool waitFor(const std::function<bool()>& done, int timeoutMs = waitLimitMs);
// Lets the event loop run for ms milliseconds.
void settle(int ms = 100);

// Waits until the program owning the X window (decimal id) has handled the X events sent to it so far:
// keys, clicks, focus changes. With no window, asks the last program window processWindow() found, else
// the check's own windows. False when the window is gone or gave no answer within timeoutMs. Work the
// program hands to other threads or posts for later needs a wait on its result.
bool answered(const QString& window = {}, int timeoutMs = waitLimitMs);
// Makes window the one answered() asks by default.
void probeWindow(const QString& window);
// A Lua plug-in for the program started with programEnvironment(root): whenever a pane's rows change it
// writes them, one name a line (".." for the go-up row), into a file of root/listings, where listed()
// reads them. Lists get file events in batches that close 250 ms after their first event and load their
// rows in the background: a check that picks rows by position after a change on disk waits for them.
void addListingProbe(const std::string& root);
// The rows the program's pane on folder (an absolute path) showed last; empty when none showed it.
QStringList listed(const std::string& root, const std::string& folder);
// Lets a change on disk reach the program's lists: waits up to timeoutMs until shown() holds (the rows a
// pane lists, say), then until the program answered().
bool awaitFileEvents(const std::function<bool()>& shown, int timeoutMs = waitLimitMs);
// Waits up to timeoutMs until the program shows count visible windows (a sheet or an
// alert counts one).
bool programWindowsBecome(const QProcess& program, int count, int timeoutMs = waitLimitMs);
// The ids of a process's children, from /proc.
QList<qint64> childProcesses(qint64 parent);
// The working folders of the program's child processes (the shells of its terminals).
QStringList childFolders(const QProcess& program);

// Starts a helper program of the checks (xdotool, tar, setxkbmap …) with the check's environment in a UTF-8
// locale, whatever locale the check runs in (none, for a user logged in without one): xdotool reads the text
// it types in the locale's encoding.
void startHelper(QProcess& process, const QString& program, const QStringList& arguments);

// Runs xdotool with arguments while the event loop keeps running, then waits until the program answered();
// false (and a test failure) when xdotool fails.
bool xdotool(const QStringList& arguments);
// Types keys ("Down", "ctrl+a", "Return") one after another.
bool pressKeys(const QStringList& keys);
// Types text as a person would, a character every 40 ms.
bool typeText(const QString& text);
// Moves the pointer to a point of widget (its coordinates) and clicks button (1 left, 2 middle, 3 right)
// count times.
bool clickAt(QWidget& widget, QPoint point, int button = 1, int count = 1);
// Moves the pointer to a point of widget without clicking.
bool moveTo(QWidget& widget, QPoint point);

// Shows the window, makes it active and waits until it is exposed and has the keyboard focus; makes it the
// window answered() asks.
bool showAndActivate(QWidget& window);

// Saves the whole screen as <build>/screenshots/name; returns the file's path.
QString saveScreenshot(const QString& name);

// Runs xdotool and answers its output (empty when it failed).
QString xdotoolOutput(const QStringList& arguments);
// The environment of the built program with HOME and the XDG folders under root ("home", "config",
// "state", "cache", "data", "run") and its own resource lookup. Unless the stored defaults under root say
// otherwise, they count a launch before, so no tutorial shows.
QProcessEnvironment programEnvironment(const QString& root);

// How a program ended: a normal exit with its status, or a crash by a signal (the termination watchdog
// ends a held program by the signal it got).
struct ProgramEnd {
    QProcess::ExitStatus status = QProcess::NormalExit;
    // The exit status after a normal exit, the signal's number after a crash.
    int code = 0;

    static ProgramEnd exitWith(int status) { return {QProcess::NormalExit, status}; }
    static ProgramEnd bySignal(int signal) { return {QProcess::CrashExit, signal}; }
    bool operator==(const ProgramEnd&) const = default;
};
void PrintTo(const ProgramEnd& end, std::ostream* out);

// The builds a check may start: the program, or the program with a test compressor registered.
enum class ProgramBuild { standard, withTestCompressor };

// The built program as a check runs it: the only way to start it (startProgram, startAndFocusProgram), so
// that every check sees how it ended. ended() waits for the end and compares it with the one the check
// expects. Otherwise the destructor does, as does the next start of the same object: a program that still
// runs gets SIGTERM, the desktop's quit, and must then exit with status 0, as must one that ended before.
// So a program that crashes after its work fails the check. After a fatal failure of the check a program
// that still runs is ended without more failures. Its error output goes to the check's unless the check
// sets another channel mode or a file before the start.
class Program : public QProcess {
public:
    Program();
    ~Program() override;

    // Waits up to timeoutMs for the program to end and compares how it ended with expected.
    [[nodiscard]] testing::AssertionResult ended(ProgramEnd expected = {}, int timeoutMs = waitLimitMs);
    // Sends the signal, then as ended().
    [[nodiscard]] testing::AssertionResult endsOnSignal(int signal, ProgramEnd expected = {},
                                                        int timeoutMs = waitLimitMs);
    // Sends the error output to the file instead of the check's (QProcess refuses both at once).
    void setStandardErrorFile(const QString& fileName, OpenMode mode = Truncate);

private:
    friend bool startProgram(Program&, const QProcessEnvironment&, const QString&, const QStringList&,
                             ProgramBuild);
    // Ends a run that still goes and checks how it ended, unless ended() did.
    void closeRun();
    // The executable's name and the arguments, for messages.
    std::string name() const;
    testing::AssertionResult endedAs(ProgramEnd expected) const;

    bool m_started = false;
    bool m_endSeen = false;
};

// Starts the built program with the arguments and that environment in that folder; false when it did not
// start.
bool startProgram(Program& program, const QProcessEnvironment& environment, const QString& folder,
                  const QStringList& arguments = {}, ProgramBuild build = ProgramBuild::standard);

// The window's place and size on the screen (xdotool's geometry); empty when it is unknown.
QRect windowGeometry(const QString& window);

// Waits up to timeoutMs for the window to grow taller than height, as a pop-up does when its list of
// results comes from work in the background, and to keep its new height for half a second: rows may come
// in more than one batch, and a list shown for earlier typing stays until the newer one comes. False when
// it never did.
bool windowGrowsTaller(const QString& window, int height, int timeoutMs = waitLimitMs);

// The area of the window (its own coordinates; all of it when area is empty) as the screen shows it now; a
// null image when the window's place is unknown.
QImage windowImage(const QString& window, const QRect& area = {});

// Waits up to timeoutMs until that area of the window shows something other than before, passes shows (when
// given) and then looks the same for half a second, as a pane does once the rows of a listing that ran in
// the background are drawn: they may come in more than one batch. False when it never did.
bool windowAreaSettles(const QString& window, const QRect& area, const QImage& before,
                       const std::function<bool(const QImage&)>& shows = {}, int timeoutMs = waitLimitMs);

// Whether image holds pixels of more than two colours, as a row with a name and an icon does: an empty
// row shows its background, a cursor bar or a divider in at most two.
bool showsDrawing(const QImage& image);

// Waits up to timeoutMs for the window's title to end in end; the last title read goes to title.
bool waitForTitleEnding(const QString& window, const QString& end, QString& title,
                        int timeoutMs = waitLimitMs);

// The first visible window of a running process, made the one answered() asks; empty when none showed
// within waitLimitMs.
QString processWindow(const QProcess& program);

// Starts the program (as startProgram), waits for its main window and gives it the keyboard focus: a bare
// X server has no window manager to activate it. The window; empty when the program did not start or
// showed none.
QString startAndFocusProgram(Program& program, const QProcessEnvironment& environment, const QString& folder);

// Presses one key or chord and waits until the program answered().
bool pressKey(const QString& key);

// Lets work posted to the main queue run on Qt's event loop; installed once per program.
void installPoster();

// The first visible window whose whole name matches the pattern title; empty when there is none.
QString visibleWindowNamed(const QString& title);
// Waits for a visible window named title and gives it the keyboard, as there is no window
// manager to do it; false when none showed.
bool focusWindowNamed(const QString& title);
// Waits until no visible window is named title.
bool windowNamedClosed(const QString& title);

} // namespace tovra::gui
