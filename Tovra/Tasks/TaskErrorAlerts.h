#pragma once

#include "Tovra/TaskErrors/TaskErrorPresenter.h"

#include <QMessageBox>
#include <cstddef>
#include <functional>
#include <memory>

namespace tovra {

// Shows task-error alerts as message boxes: warning style, the buttons in order, Escape and the
// window's close button answer Abort, Return answers the default button (Skip where offered, else the last
// one), each other button has its letter.
class AlertTaskErrorPresenter final : public TaskErrorAlertPresenter {
public:
    // Shows a built alert modally and returns once it is closed; exec() unless replaced (tests answer
    // alerts through it).
    using Runner = std::function<void(QMessageBox& alert)>;

    explicit AlertTaskErrorPresenter(Runner runner = {});

    // An alert closed without any of its buttons answers Abort.
    TaskErrorAlertAnswer present(const TaskErrorAlert& alert) override;

    static std::unique_ptr<QMessageBox> makeMessageBox(const TaskErrorAlert& alert);
    // The index of the button that Return presses.
    static std::size_t defaultButton(const TaskErrorAlert& alert);

private:
    Runner m_runner;
};

} // namespace tovra
