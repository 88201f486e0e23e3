/*
 * Supplies the default of no icon, defined where QIcon is a complete type.
 */
#include "TovraApi/UI/OpenWithHandler.h"

#include <QIcon>

namespace tovra {

std::optional<QIcon> OpenWithHandler::icon() const {
    return std::nullopt;
}

} // namespace tovra
