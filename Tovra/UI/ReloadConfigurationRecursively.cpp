/*
 * Walks a widget tree depth first and reloads each widget that also implements the listener
 * interface.
 */
#include "Tovra/UI/ReloadConfigurationRecursively.h"

#include "TovraApi/Configuration/ConfigurationListener.h"

#include <QWidget>

namespace tovra {

void reloadConfigurationRecursively(QWidget* widget) {
    if (!widget)
        return;
    if (auto* listener = dynamic_cast<ConfigurationListener*>(widget))
        listener->reloadConfiguration();
    for (QObject* child : widget->children()) {
        // Children may be layouts or other plain objects, for which the static_cast would be
        // invalid.
        if (child->isWidgetType())
            reloadConfigurationRecursively(static_cast<QWidget*>(child));
    }
}

} // namespace tovra
