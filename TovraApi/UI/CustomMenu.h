#pragma once

#include <QList>

class QAction;

namespace tovra {

// A menu whose entries are not all its actions (a filterable menu keeps its filter field first).
class CustomMenu {
public:
    virtual ~CustomMenu() = default;
    // The entries without any header.
    virtual QList<QAction*> customItems() const = 0;
};

} // namespace tovra
