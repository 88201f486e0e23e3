/*
 * Turns a failed hand-over to another program into a log line and an error alert; an empty text
 * means success and shows nothing.
 */
#include "Tovra/Config/WorkspaceFailureAlert.h"

#include "Platform/Log/Log.h"
#include "Tovra/UI/WindowModalAlert.h"
#include "TovraApi/UI/Alerts.h"

#include <QMessageBox>
#include <exception>
#include <stdexcept>

namespace tovra {

Workspace::Completion alertWhenNotOpened(std::string what, QPointer<QWidget> window,
                                         std::function<void(QMessageBox&)> run) {
    return [what = std::move(what), window, run = std::move(run)](const std::string& error) {
        if (error.empty())
            return;
        platform::logWarning("can't open " + what + ": " + error);
        const auto alert = Alerts::makeError(std::make_exception_ptr(std::runtime_error(error)),
                                             QStringLiteral("Can't open ") + QString::fromStdString(what));
        // The window is held by a QPointer, which reads null if the window was destroyed while the
        // opening was still under way.
        makeWindowModal(*alert, window.data());
        if (run)
            run(*alert);
        else
            Alerts::run(*alert);
    };
}

} // namespace tovra
