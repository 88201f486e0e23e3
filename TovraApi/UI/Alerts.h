#pragma once

#include "TovraApi/UI/AlertButtonSet.h"

#include <QMessageBox>
#include <QString>
#include <exception>
#include <memory>
#include <optional>

namespace tovra {

// Modal alerts built in one call. The caller runs the alert (exec() or open()) and finds the answer with
// clickedButton(): the buttons are in the order of the button set.
class Alerts {
public:
    // An alert with the icon, the message, the description as informative text (when given) and the buttons;
    // the first button is the default, the last one answers Escape. The message is one line: a control
    // character in it (in a name) shows as its symbol (platform::text::visibleName).
    static std::unique_ptr<QMessageBox> make(QMessageBox::Icon style, const QString& message,
                                             const std::optional<QString>& description,
                                             const AlertButtonSet& buttons);
    // The critical alert for an error: its text, shown visibly as the message is, as informative text and one
    // button "Close".
    static std::unique_ptr<QMessageBox> makeError(const std::exception_ptr& error, const QString& message);
    // Runs an alert of make() modally (exec()) and answers the index of the pressed button in the order of
    // its button set; -1 when it closed without one.
    static int run(QMessageBox& alert);
    // From now on run() shows nothing and answers -1: the program quits, and a modal loop begun after
    // QCoreApplication::exit (which ends only the loops running when it is called) would hold the quit.
    static void refuseFromNowOn();
    // Whether refuseFromNowOn() was called: other modal loops (task dialogs) stay shut too.
    static bool refusing();

    // What an alert shows for an error: a TovraError's description with a final "." (added unless it ends
    // with one); for other errors their own message.
    static QString errorText(const std::exception_ptr& error);
};

} // namespace tovra
