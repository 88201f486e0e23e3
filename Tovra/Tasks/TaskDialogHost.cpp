/*
 * Runs a task dialog under a process-wide flag that admits one at a time. The flag and the window
 * lookup live in function-local statics, so both exist from their first use on. run() checks for
 * quitting and for an open dialog before it changes the dialog.
 */
#include "Tovra/Tasks/TaskDialogHost.h"

#include "Platform/Log/Log.h"
#include "TovraApi/UI/Alerts.h"

#include <QDialog>
#include <QWidget>
#include <string>

namespace tovra {

namespace {

TaskDialogHost::WindowLookup& windowLookup() {
    static TaskDialogHost::WindowLookup lookup;
    return lookup;
}

bool& openFlag() {
    static bool open = false;
    return open;
}

// Lowers the flag also when the runner throws.
class OpenScope {
public:
    OpenScope() { openFlag() = true; }
    ~OpenScope() { openFlag() = false; }
    OpenScope(const OpenScope&) = delete;
    OpenScope& operator=(const OpenScope&) = delete;
};

} // namespace

void TaskDialogHost::setWindowLookup(WindowLookup lookup) {
    windowLookup() = std::move(lookup);
}

QWidget* TaskDialogHost::window() {
    const auto& lookup = windowLookup();
    QWidget* found = lookup ? lookup() : nullptr;
    return found ? found->window() : nullptr;
}

bool TaskDialogHost::isOpen() {
    return openFlag();
}

bool TaskDialogHost::run(QDialog& dialog, const Runner& runner, const char* what) {
    // The program quits: a modal loop begun now would hold it.
    if (Alerts::refusing())
        return false;
    if (isOpen()) {
        platform::logError(std::string("Task dialog refused while another is open: ") + what);
        return false;
    }
    const OpenScope open;
    if (QWidget* parent = window()) {
        // setParent() replaces the window flags; without these the dialog would become a child
        // drawn inside the parent.
        const auto flags = dialog.windowFlags();
        dialog.setParent(parent, flags | Qt::Dialog);
        dialog.setWindowModality(Qt::WindowModal);
    } else {
        dialog.setWindowModality(Qt::ApplicationModal);
    }
    if (runner)
        runner(dialog);
    else
        dialog.exec();
    // The dialog is not touched after the runner: a destroyed parent takes it along.
    return true;
}

} // namespace tovra
