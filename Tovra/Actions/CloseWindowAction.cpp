/*
 * Closes the top-level window around the context's native widget with QWidget::close(), which the
 * window may refuse; without a widget nothing happens.
 */
#include "Tovra/Actions/CloseWindowAction.h"

#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/WindowContext.h"

#include <QWidget>

namespace tovra {

void CloseWindowAction::apply(const ActionContext& context) const {
    QWidget* widget = context.window ? context.window->nativeWindow() : nullptr;
    if (widget)
        widget->window()->close();
}

} // namespace tovra
