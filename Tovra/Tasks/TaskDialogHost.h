#pragma once

#include <QPointer>
#include <functional>

class QDialog;
class QWidget;

namespace tovra {

// Where task dialogs (alerts, conflict dialogs) are shown, and the rule that only one is open at a time.
//
// A task dialog is modal on the active main window, which the window lookup names; without a lookup, or
// when it names no window, the dialog is application-modal. Its modal loop keeps the main queue running,
// so a second request can arrive while one is open: it is never shown on top, but logged as a fault and
// refused (the caller answers Abort). Main thread only.
class TaskDialogHost {
public:
    // Gives the main window that task dialogs belong to, or null.
    using WindowLookup = std::function<QWidget*()>;
    // Shows the prepared dialog and returns once it has closed: exec() unless replaced (tests answer
    // dialogs through it).
    using Runner = std::function<void(QDialog& dialog)>;

    static void setWindowLookup(WindowLookup lookup);
    // The window a dialog opened now would be modal on; null for application-modal.
    static QWidget* window();

    // Whether a task dialog is open.
    static bool isOpen();

    // Makes the dialog modal on window() (keeping it a window of its own) and runs it with the runner.
    // Returns false without showing anything when another task dialog is open (what is refused is logged
    // with `what`) or once the program quits (Alerts::refusing).
    static bool run(QDialog& dialog, const Runner& runner, const char* what);
};

} // namespace tovra
