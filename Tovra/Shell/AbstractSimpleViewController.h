#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

namespace tovra {

class RetainerService;

// The base of a small view that shows itself in a window of its own (the support prompt, a help pane):
// nobody else holds it, so while its window is open the retainer service keeps the controller and the
// window. Closing the window (its close button, Ctrl+W, a button of the view) lets both go. Main thread.
class AbstractSimpleViewController : public std::enable_shared_from_this<AbstractSimpleViewController> {
public:
    // The view is owned here until show() hands it to the window. The retainer service is the global
    // context's unless given.
    AbstractSimpleViewController(QWidget* view, QString windowName,
                                 std::shared_ptr<RetainerService> retainer = {});
    virtual ~AbstractSimpleViewController();

    // Puts the view in a new closable window titled windowName, sized to the view, centred on its screen,
    // and shows and activates it; the controller and the window are retained until the window closes.
    void show();
    // Lets the retainer forget the controller and its window.
    void releaseRetained();

    QWidget* view() const { return m_view; }
    // The window while it is open; null before show() and once it closed.
    QWidget* window() const { return m_window; }
    const QString& windowName() const { return m_windowName; }

    // Whether a key press closes the window: W with Ctrl alone (other modifiers among Shift, Ctrl, Alt and
    // Meta count).
    static bool isCloseKey(int key, Qt::KeyboardModifiers modifiers);

private:
    class Window;

    QPointer<QWidget> m_view;
    QString m_windowName;
    std::shared_ptr<RetainerService> m_retainer;
    QPointer<QWidget> m_window;
};

} // namespace tovra
