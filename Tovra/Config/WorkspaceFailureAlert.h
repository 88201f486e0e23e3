#pragma once

#include "Tovra/Config/Workspace.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

class QMessageBox;

namespace tovra {

// A workspace completion that shows the "Can't open" alert when the workspace could not hand what over:
// the message names what (an address, a path), the informative text gives the reason. The alert is modal
// on window when it is still there. run shows it; by default Alerts::run. Main thread.
Workspace::Completion alertWhenNotOpened(std::string what, QPointer<QWidget> window = nullptr,
                                         std::function<void(QMessageBox&)> run = {});

} // namespace tovra
