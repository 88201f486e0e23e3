#pragma once

#include <QMainWindow>

namespace tovra {

class RootViewController;

// Every main window of the application is one: that is how its main windows are told from its other
// windows. Decorated by the window manager; the root view controller hears of its events.
class MainWindow final : public QMainWindow {
public:
    static constexpr int minimumSide = 200;

    explicit MainWindow(RootViewController& controller);
    ~MainWindow() override;

    // The controller is going away: later events reach nobody.
    void detach() { m_controller = nullptr; }
    // Inside the close event: deleting the window now would pull it from under Qt.
    bool isClosing() const { return m_closing; }
    // The window closed: the close may have come from one of its own events (a key in its file list, a
    // step of several actions), still under way when its controller lets go of it.
    bool hasClosed() const { return m_closed; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RootViewController* m_controller;
    bool m_shown = false;
    bool m_closing = false;
    bool m_closed = false;
};

} // namespace tovra
