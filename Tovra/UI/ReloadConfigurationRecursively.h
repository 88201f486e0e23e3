#pragma once

class QWidget;

namespace tovra {

// Calls reloadConfiguration() on the widget and every widget under it that listens to the configuration,
// a widget before its children, children in order.
void reloadConfigurationRecursively(QWidget* widget);

} // namespace tovra
