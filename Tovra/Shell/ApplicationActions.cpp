/*
 * Carries out the actions that belong to the program as a whole: the About box, a new window, the
 * reset that ends the program, and the task-queue popover. The first three hold a copy of an
 * ApplicationActionsEnvironment and reach the application through its functions, each tested
 * before it is called. running() fills them with lambdas that ask AppDelegate at call time, so an
 * action made early holds no application pointer. The queue action takes its window from the
 * ActionContext instead.
 */
#include "Tovra/Shell/ApplicationActions.h"

#include "Tovra/Shell/AppDelegate.h"
#include "Tovra/Shell/RootViewController.h"
#include "Tovra/Shell/WindowControllerImpl.h"
#include "Tovra/State/StateContext.h"
#include "Tovra/State/TovraState.h"
#include "Tovra/State/UserDefaults.h"
#include "Tovra/State/WindowState.h"
#include "Tovra/Tasks/AsyncTaskViewController.h"
#include "Tovra/UI/GoodProgressBar.h"
#include "TovraApi/Plugins/TovraApplication.h"
#include "TovraApi/UI/ActionContext.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <cstdlib>

namespace tovra {

namespace {

constexpr int aboutMinimumWidth = 280;

// The About panel: the program's icon, its name in bold and the lines after it, and OK; as large as that
// content with room around it, never narrower than aboutMinimumWidth.
void showAboutPanel(QWidget* parent, const std::string& text) {
    // open() below returns at once, so the panel cannot live on the stack: it is on the heap and
    // deletes itself when closed.
    auto* panel = new QDialog(parent);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowTitle(QStringLiteral("About Tovra"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(32, 24, 32, 16);
    layout->setSpacing(6);
    // Adding a label to the layout hands it to the panel, which then deletes it. Plain text keeps
    // markup in the text from being interpreted.
    const auto centred = [&](QLabel* label) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignHCenter);
        layout->addWidget(label);
        return label;
    };
    if (const QIcon icon = QApplication::windowIcon(); !icon.isNull())
        centred(new QLabel)->setPixmap(icon.pixmap(64));
    const QStringList lines = QString::fromStdString(text).split(QLatin1Char('\n'));
    // The first line becomes the bold title, 1.4 times as large (10 pt gives 14 pt); the version
    // line after it keeps the normal font.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QLabel* label = centred(new QLabel(lines[i]));
        if (i == 0) {
            QFont font = label->font();
            font.setBold(true);
            font.setPointSizeF(font.pointSizeF() * 1.4);
            label->setFont(font);
        }
    }
    layout->addSpacing(10);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->setCenterButtons(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, panel, &QDialog::accept);
    layout->addWidget(buttons);
    // Measured once every row is in the layout. expandedTo takes the larger value of each
    // dimension: a hint of 200 by 180 gives 280 by 180, and the 0 leaves the height alone.
    panel->setFixedSize(panel->sizeHint().expandedTo(QSize(aboutMinimumWidth, 0)));
    panel->open();
    buttons->button(QDialogButtonBox::Ok)->setFocus();
}

} // namespace

ApplicationActionsEnvironment ApplicationActionsEnvironment::running() {
    ApplicationActionsEnvironment environment;
    environment.shell = []() -> AppShell* { return AppDelegate::running(); };
    environment.opener = []() -> WindowOpener* { return AppDelegate::running(); };
    environment.showAbout = showAboutPanel;
    environment.mayQuit = [] {
        AppDelegate* delegate = AppDelegate::running();
        return !delegate || delegate->mayTerminate();
    };
    // _Exit skips destructors and atexit handlers; it is used only when there is no delegate to
    // end the event loop.
    environment.exit = [](int status) {
        if (AppDelegate* delegate = AppDelegate::running())
            delegate->terminateAfterReset();
        else
            std::_Exit(status);
    };
    return environment;
}

std::string AboutAction::text() {
    return "Tovra\nVersion " + TovraApplication::instance().version;
}

void AboutAction::apply() const {
    AppShell* shell = m_environment.shell ? m_environment.shell() : nullptr;
    const auto front = shell ? shell->activeWindowController() : nullptr;
    QWidget* parent = front ? front->nativeWindow() : nullptr;
    if (m_environment.showAbout)
        m_environment.showAbout(parent ? parent->window() : nullptr, text());
}

void NewWindowAction::apply() const {
    if (WindowOpener* opener = m_environment.opener ? m_environment.opener() : nullptr)
        opener->openNewWindow(TovraState::WindowState::makeDefault(StateContext::current()));
}

// No state changes before the question is answered, and the exit comes last so that the defaults
// are written out first. A missing mayQuit counts as consent.
void ResetStateAction::apply() const {
    // The editors' questions first: a Cancel there cancels the reset.
    if (m_environment.mayQuit && !m_environment.mayQuit())
        return;
    TovraState::resetAll();
    // Writes are coalesced on a queue: without this the reset may never reach the file.
    UserDefaults::standard()->synchronize();
    if (m_environment.exit)
        m_environment.exit(0);
}

void ShowOperationQueueAction::apply(const ActionContext& context) const {
    // A null window and a window of another class both give null here, and the action then does
    // nothing.
    auto* window = dynamic_cast<WindowControllerImpl*>(context.window.get());
    if (!window)
        return;
    GoodProgressBar* bar = window->rootViewController().progressBar();
    const auto& services = window->environment().taskPopover;
    if (!bar || !bar->delegate() || !services.queue)
        return;
    AsyncTaskViewController::showPopover(bar, services);
}

std::vector<std::shared_ptr<Action>>
makeApplicationActions(const ApplicationActionsEnvironment& environment) {
    return {std::make_shared<AboutAction>(environment), std::make_shared<ShowOperationQueueAction>(),
            std::make_shared<ResetStateAction>(environment), std::make_shared<NewWindowAction>(environment)};
}

} // namespace tovra
