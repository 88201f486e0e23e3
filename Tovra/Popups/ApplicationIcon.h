#pragma once

#include <QIcon>
#include <string>

namespace tovra {

// The 16 × 16 menu icon of a desktop entry's icon: a theme name or an absolute file; null for none.
QIcon applicationIcon(const std::string& iconName);

} // namespace tovra
