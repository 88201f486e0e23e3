#pragma once

#include "TovraApi/Errors/TovraError.h"

#include <variant>

namespace tovra {

// The outcome of an operation that reports its failure through a callable: the value or the error.
template <class T> using Result = std::variant<T, TovraError>;

} // namespace tovra
