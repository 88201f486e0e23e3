/*
 * Builds a message box from an alert, runs it through TaskDialogHost and turns the clicked button
 * back into the choice at the same index. Building and answering both rely on the box listing its
 * buttons in the order of the alert's list. The box may be destroyed with its parent window while
 * it runs, so present() watches it before reading the answer.
 */
#include "Tovra/Tasks/TaskErrorAlerts.h"

#include "Platform/Text/VisibleName.h"
#include "Tovra/Tasks/DialogKeys.h"
#include "Tovra/Tasks/TaskDialogHost.h"
#include "TovraApi/UI/Alerts.h"

#include <QCheckBox>
#include <QIcon>
#include <QPointer>
#include <QPushButton>

namespace tovra {

AlertTaskErrorPresenter::AlertTaskErrorPresenter(Runner runner) : m_runner(std::move(runner)) {
    // Calling an empty std::function would throw, so the member is filled here once.
    if (!m_runner)
        m_runner = [](QMessageBox& alert) { Alerts::run(alert); };
}

// Abort, Skip, Retry gives 1 for Skip; Abort, Retry gives 1 as the last. An empty list gives 0,
// which is no valid index then.
std::size_t AlertTaskErrorPresenter::defaultButton(const TaskErrorAlert& alert) {
    // Skip goes on without touching anything; without it the last button (Retry) does.
    for (std::size_t i = 0; i < alert.buttons.size(); ++i)
        if (alert.buttons[i].choice == TaskErrorChoice::skip)
            return i;
    return alert.buttons.empty() ? 0 : alert.buttons.size() - 1;
}

std::unique_ptr<QMessageBox> AlertTaskErrorPresenter::makeMessageBox(const TaskErrorAlert& alert) {
    QStringList titles;
    for (const auto& button : alert.buttons)
        titles << QString::fromStdString(button.title);
    const auto informative = alert.informativeText.empty()
                                 ? std::nullopt
                                 : std::optional(QString::fromStdString(alert.informativeText));
    // The title names the file on one line: its line breaks and other controls show as symbols.
    auto box =
        Alerts::make(QMessageBox::Warning, QString::fromStdString(platform::text::visibleName(alert.message)),
                     informative, AlertButtonSet::custom(titles));
    if (alert.icon == TaskErrorAlert::Icon::fullTrash) {
        const QIcon trash = QIcon::fromTheme(QStringLiteral("user-trash-full"));
        if (!trash.isNull())
            box->setIconPixmap(trash.pixmap(64));
    }

    // One role for all keeps the order on screen; the focused button never takes Return from the default.
    auto* keys = new DialogKeys(*box);
    // A copy of the list, so removing and adding buttons below does not disturb the loop.
    const auto buttons = box->buttons();
    const std::size_t defaultIndex = defaultButton(alert);
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        auto* button = qobject_cast<QPushButton*>(buttons[i]);
        // removeButton() does not delete the button, so the same object can come back under the
        // new role.
        box->removeButton(button);
        box->addButton(button, QMessageBox::ActionRole);
        button->setAutoDefault(false);
        button->setDefault(false);
        const auto key = QString::fromStdString(alert.buttons[static_cast<std::size_t>(i)].key);
        if (!key.isEmpty())
            keys->bind(button, key.front());
    }
    if (!buttons.isEmpty()) {
        // Escape answers with the first button, so the alert has to list Abort first.
        box->setEscapeButton(buttons.front());
        keys->bindEscape(buttons.front());
        box->setDefaultButton(qobject_cast<QPushButton*>(buttons[qsizetype(defaultIndex)]));
    }
    if (alert.showApplyToAll) {
        auto* applyToAll = new QCheckBox(QStringLiteral("Apply to all"));
        keys->bind(applyToAll, u'A');
        box->setCheckBox(applyToAll);
    }
    return box;
}

TaskErrorAlertAnswer AlertTaskErrorPresenter::present(const TaskErrorAlert& alert) {
    auto box = makeMessageBox(alert);
    // In the order added, before the runner can change anything.
    QList<QAbstractButton*> buttons;
    for (auto* button : box->buttons())
        buttons << button;
    // run() may give the box a parent, whose destruction deletes the box; the unique_ptr must then
    // let go instead of deleting it again.
    const QPointer<QMessageBox> alive(box.get());
    const bool shown = TaskDialogHost::run(
        *box, [this](QDialog& dialog) { m_runner(static_cast<QMessageBox&>(dialog)); }, "alert");
    if (!alive) {
        // Its window took it along while it ran.
        (void)box.release();
        return {};
    }
    if (!shown)
        return {};

    TaskErrorAlertAnswer answer;
    const auto index = buttons.indexOf(box->clickedButton());
    // The index is -1 when no button was clicked, and the default choice stays.
    if (index >= 0 && static_cast<std::size_t>(index) < alert.buttons.size())
        answer.choice = alert.buttons[static_cast<std::size_t>(index)].choice;
    answer.applyToAll = box->checkBox() && box->checkBox()->isChecked();
    return answer;
}

} // namespace tovra
