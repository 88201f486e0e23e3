/*
 * Builds the tutorial dialog with one stacked page for each given text and lets the Previous and
 * Next buttons walk through them. The constructor only prepares the dialog; showWindow hands it to
 * the base class on first use and brings it to the front. The current index of the page stack is
 * the only record of the position, and both buttons are brought into line with it after each move.
 * On the last page Next closes the dialog, and once finished the dialog deletes itself. Pressing
 * the icon on the first page queues a small alert.
 */
#include "Tovra/Shell/TutorialWindowController.h"

#include "Tovra/Shell/WindowGeometry.h"
#include "Tovra/UI/WindowModalAlert.h"
#include "TovraApi/UI/Alerts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMetaObject>
#include <QVBoxLayout>

namespace tovra {

// The keys are written out as text, not looked up, so a changed key binding has to be changed here
// as well. The order of the list is the order of the pages, and the first one also gets the icon.
QStringList TutorialWindowController::standardPages() {
    return {
        QStringLiteral(
            "<h2>Welcome to Tovra</h2>"
            "<p>Tovra shows two panes side by side, each with its own tabs. Everything can be done "
            "from the keyboard; this short tour shows the keys that matter most.</p>"),
        QStringLiteral(
            "<h2>Panes and tabs</h2>"
            "<p><b>Tab</b> moves the keyboard to the other pane; <b>Ctrl+U</b> swaps the panes.</p>"
            "<p><b>Ctrl+T</b> opens a tab, <b>Ctrl+W</b> closes it, <b>Ctrl+Tab</b> and "
            "<b>Ctrl+Shift+Tab</b> go to the next and previous tab, and <b>Alt+1</b> to "
            "<b>Alt+9</b> jump to a tab.</p>"),
        QStringLiteral(
            "<h2>Moving and selecting</h2>"
            "<p>The arrow keys, <b>Home</b>, <b>End</b>, <b>PageUp</b> and <b>PageDown</b> move the "
            "cursor; with <b>Shift</b> they select as they move. <b>Ctrl+A</b> selects all, "
            "<b>Ctrl+Shift+A</b> selects none and <b>Ctrl+I</b> inverts the selection.</p>"
            "<p><b>Return</b> opens, <b>Backspace</b> goes up, <b>Alt+Left</b> and <b>Alt+Right</b> "
            "go back and forward, <b>Ctrl+L</b> goes to a path.</p>"),
        QStringLiteral("<h2>Working with files</h2>"
                       "<p><b>F2</b> renames, <b>F3</b> previews, <b>F4</b> edits, <b>F5</b> copies and "
                       "<b>F6</b> moves to the other pane, <b>F7</b> makes a folder and <b>Shift+F4</b> a "
                       "file. <b>Delete</b> moves to the trash, <b>Shift+Delete</b> deletes.</p>"),
        QStringLiteral("<h2>Every action</h2>"
                       "<p><b>Ctrl+Shift+P</b> lists every action with its key: type a few letters and press "
                       "<b>Return</b> to run it. <b>F1</b> opens the documentation.</p>"),
    };
}

TutorialWindowController::TutorialWindowController(QStringList pages, AlertRunner runAlert)
    : m_runAlert(std::move(runAlert)) {
    // Without a runner from the caller, alerts run through Alerts::run; m_runAlert can then be
    // called without a check.
    if (!m_runAlert)
        m_runAlert = [](QMessageBox& alert) { Alerts::run(alert); };
    // The unique_ptr owns the dialog, and with it the widgets put into its layouts, while m_dialog
    // only refers to it. Ownership goes to m_unshownWindow at the end of the constructor and on to
    // setWindow when the dialog is first shown.
    auto dialog = std::make_unique<QDialog>();
    m_dialog = dialog.get();
    dialog->setWindowTitle(QStringLiteral("Tutorial"));
    dialog->resize(560, 360);
    auto* layout = new QVBoxLayout(dialog.get());
    m_pages = new QStackedWidget;
    for (qsizetype index = 0; index < pages.size(); ++index) {
        auto* page = new QWidget;
        auto* pageLayout = new QVBoxLayout(page);
        if (index == 0) {
            m_iconButton = new QPushButton;
            // The icon of the desktop entry; its name where the icon theme has none.
            const QIcon icon =
                QIcon::fromTheme(QStringLiteral("system-file-manager"), QApplication::windowIcon());
            // The icon is null only if the theme lacks it and the application has no window icon
            // to fall back on.
            if (icon.isNull())
                m_iconButton->setText(QStringLiteral("Tovra"));
            m_iconButton->setIcon(icon);
            m_iconButton->setIconSize(QSize(64, 64));
            m_iconButton->setFlat(true);
            // Push buttons in a dialog are auto-default unless told otherwise, and a focused one
            // would take Return from Next. Refusing focus also keeps the icon out of the Tab
            // order.
            m_iconButton->setAutoDefault(false);
            m_iconButton->setFocusPolicy(Qt::NoFocus);
            m_iconButton->setAccessibleName(QStringLiteral("Tovra"));
            pageLayout->addWidget(m_iconButton, 0, Qt::AlignHCenter);
            // The button as context ends the connection when it is destroyed, but the lambda uses
            // the controller, which must therefore live as long as the button can be clicked. The
            // same holds for the two buttons below.
            QObject::connect(m_iconButton, &QPushButton::clicked, m_iconButton,
                             [this] { onTovraIconPressed(); });
        }
        auto* text = new QLabel(pages[index]);
        text->setWordWrap(true);
        text->setTextFormat(Qt::RichText);
        text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        pageLayout->addWidget(text, 1);
        m_pages->addWidget(page);
    }
    layout->addWidget(m_pages, 1);
    auto* buttons = new QHBoxLayout;
    m_previousButton = new QPushButton(QStringLiteral("Previous"));
    m_nextButton = new QPushButton(QStringLiteral("Next"));
    m_previousButton->setAutoDefault(false);
    m_nextButton->setDefault(true);
    // updateButtons runs only after a page change, so the state for the first page is set by hand
    // here.
    m_previousButton->hide();
    buttons->addStretch();
    buttons->addWidget(m_previousButton);
    buttons->addWidget(m_nextButton);
    layout->addLayout(buttons);
    QObject::connect(m_previousButton, &QPushButton::clicked, m_previousButton,
                     [this] { onPreviousButtonPressed(); });
    QObject::connect(m_nextButton, &QPushButton::clicked, m_nextButton, [this] { onNextButtonPressed(); });
    // Escape ends the dialog without a close event; deleting it lets the registry forget the controller.
    QObject::connect(dialog.get(), &QDialog::finished, dialog.get(),
                     [dialog = m_dialog] { dialog->deleteLater(); });
    m_unshownWindow = std::move(dialog);
}

void TutorialWindowController::showWindow() {
    // Only a dialog not yet handed over goes to setWindow; showing again just centres and raises
    // the one already there.
    if (m_unshownWindow)
        setWindow(std::move(m_unshownWindow));
    if (!m_dialog)
        return;
    // Centred before it is shown, so that a first showing does not appear elsewhere and then jump.
    centerOnScreen(*m_dialog);
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
    // With the focus on Next, the whole tour can be read with the keyboard alone.
    m_nextButton->setFocus();
}

void TutorialWindowController::onPreviousButtonPressed() {
    const int index = m_pages->currentIndex();
    // Covers the first page and also an empty stack, whose current index is -1.
    if (index < 1)
        return;
    m_pages->setCurrentIndex(index - 1);
    updateButtons();
}

void TutorialWindowController::onNextButtonPressed() {
    // An empty stack gives -1, raised to 0; with a count of 0 the test below is 0 >= -1, so the
    // button closes the dialog. With five pages, index 3 moves on to 4, and index 4 closes.
    const int index = std::max(m_pages->currentIndex(), 0);
    if (index >= m_pages->count() - 1) {
        // Closing makes the dialog emit finished, whose handler uses deleteLater, so the button
        // whose click is being handled is not destroyed under it.
        if (m_dialog)
            m_dialog->close();
        return;
    }
    m_pages->setCurrentIndex(index + 1);
    updateButtons();
}

// Reads the index from the stack, so it must be called after setCurrentIndex, not before.
void TutorialWindowController::updateButtons() {
    const int index = m_pages->currentIndex();
    m_previousButton->setVisible(index != 0);
    m_nextButton->setText(index == m_pages->count() - 1 ? QStringLiteral("Close") : QStringLiteral("Next"));
}

void TutorialWindowController::onTovraIconPressed() {
    // Queued, so the alert opens from the event loop after the click has been fully handled. By
    // then the controller and the dialog may be gone: the runner is copied instead of reached
    // through this, and the QPointer turns null when the dialog is deleted.
    QMetaObject::invokeMethod(
        qApp,
        [runAlert = m_runAlert, parent = QPointer<QWidget>(m_dialog.data())] {
            const auto alert =
                Alerts::make(QMessageBox::Information, QStringLiteral("You found an easter egg (^_^)b"),
                             QStringLiteral("You are awesome. Have a good day!"), AlertButtonSet::close());
            makeWindowModal(*alert, parent);
            runAlert(*alert);
        },
        Qt::QueuedConnection);
}

} // namespace tovra
