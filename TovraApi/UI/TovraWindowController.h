#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <typeinfo>
#include <vector>

namespace tovra {

namespace Internal {
class WindowObserver;
}

// The base of every secondary window controller (dialogs, editors, the search bar, plug-ins' own).
//
// Live controllers are kept in one process-wide registry, which owns them: a controller joins it when it is
// made with create() and leaves it once its window has closed (the close was accepted, or the window was
// deleted), so getOrCreate() finds the open window's controller again instead of making a second one.
// Main thread only.
class TovraWindowController : public std::enable_shared_from_this<TovraWindowController> {
public:
    virtual ~TovraWindowController();
    TovraWindowController(const TovraWindowController&) = delete;
    TovraWindowController& operator=(const TovraWindowController&) = delete;

    // Makes a C and registers it.
    template <class C, class... Args> static std::shared_ptr<C> create(Args&&... args) {
        auto controller = std::make_shared<C>(std::forward<Args>(args)...);
        registerController(controller);
        return controller;
    }
    // The registered controller whose class is exactly C (a subclass does not count), else a new one. The
    // caller shows its window.
    template <class C> static std::shared_ptr<C> getOrCreate() {
        for (const auto& registered : registeredControllers()) {
            const TovraWindowController& object = *registered;
            if (typeid(object) == typeid(C))
                return std::static_pointer_cast<C>(registered);
        }
        return create<C>();
    }
    // Calls reloadConfiguration() of every registered controller that is a ConfigurationListener.
    static void reloadConfiguration();
    static std::vector<std::shared_ptr<TovraWindowController>> registeredControllers();

    // Null before setWindow() and once the window has been deleted.
    QWidget* window() const { return m_window.data(); }
    // Takes the controller's window and starts following it: when it becomes active the controller shows
    // its menu (setupMenu()), when it has closed the controller leaves the registry. The controller deletes
    // the window with itself, unless Qt deleted it first (Qt::WA_DeleteOnClose): one owner at a time.
    void setWindow(std::unique_ptr<QWidget> window);

    // Shows the generic menu; subclasses show their own kind.
    virtual void setupMenu();

protected:
    TovraWindowController() = default;

private:
    friend class Internal::WindowObserver;

    static void registerController(std::shared_ptr<TovraWindowController> controller);
    // Takes the controller out of the registry; when that was its last owner it goes once the current event
    // is over, since its window may be inside that event.
    static void unregisterController(TovraWindowController& controller);

    QPointer<QWidget> m_window;
};

} // namespace tovra
