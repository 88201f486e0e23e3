#include "Tovra/Actions/Window/CloseWindowAction.h"

#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/WindowContext.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace tovra {

void CloseWindowAction::apply(const ActionContext& context) const {
    QWidget* widget = context.window ? context.window->nativeWindow() : nullptr;
    if (!widget)
        return;
    // From the event loop: the key or menu event that ran the action is still being delivered inside the
    // window, and closing releases the window's panes and views.
    QPointer<QWidget> window = widget->window();
    QMetaObject::invokeMethod(
        window,
        [window] {
            if (window)
                window->close();
        },
        Qt::QueuedConnection);
}

} // namespace tovra
