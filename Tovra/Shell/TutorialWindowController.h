#pragma once

#include "TovraApi/UI/TovraWindowController.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringList>
#include <functional>

class QMessageBox;

namespace tovra {

// The tutorial: a window of pages with Previous and Next (the default button, so Return goes forward);
// Next on the last page, titled "Close" there, closes the window. Each run of the tutorial makes a new
// controller; it stays registered until its window closes. Main thread.
class TutorialWindowController final : public TovraWindowController {
public:
    // Runs the greeting's modal alert; tests answer it themselves.
    using AlertRunner = std::function<void(QMessageBox& alert)>;

    // One page per text (rich text); the standard pages when none are given.
    explicit TutorialWindowController(QStringList pages = standardPages(), AlertRunner runAlert = {});

    // Centres the window on its screen, then shows and activates it.
    void showWindow();
    void onPreviousButtonPressed();
    void onNextButtonPressed();
    // Queues the hidden greeting on the main loop.
    void onTovraIconPressed();

    QPushButton* nextButton() const { return m_nextButton; }
    QPushButton* previousButton() const { return m_previousButton; }
    QStackedWidget* pages() const { return m_pages; }
    QPushButton* iconButton() const { return m_iconButton; }

    // Panes and tabs, moving and selecting, the file keys and the actions picker, with the shipped keys.
    static QStringList standardPages();

private:
    // The window until showWindow() hands it to the base (which follows it only once the controller is
    // shared).
    std::unique_ptr<QWidget> m_unshownWindow;
    void updateButtons();

    AlertRunner m_runAlert;
    QPointer<QDialog> m_dialog;
    QPointer<QStackedWidget> m_pages;
    QPointer<QPushButton> m_previousButton;
    QPointer<QPushButton> m_nextButton;
    QPointer<QPushButton> m_iconButton;
};

} // namespace tovra
