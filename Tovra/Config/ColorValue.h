#pragma once

#include "Nodra/Nodra.h"

#include <QColor>
#include <optional>

namespace tovra {

// A colour written in the configuration: a colour literal (#RRGGBB, #AARRGGBB) or hex text; nothing for
// anything else or text that is no colour.
std::optional<QColor> colorValue(const nodra::ValuePtr& value);

} // namespace tovra
