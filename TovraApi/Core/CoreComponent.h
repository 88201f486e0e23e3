#pragma once

#include "TovraApi/Core/InternalComponent.h"

namespace tovra {

// Marks a component of the application's built-in plug-in: in every extension list it comes first, before
// the other internal components.
class CoreComponent : public InternalComponent {};

} // namespace tovra
