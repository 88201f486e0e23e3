#pragma once

#include "TovraApi/Errors/TovraError.h"

// The three errors of kind "generic".
namespace tovra::GenericErrors {

const TovraError& unknown();     // ("generic", 1, "Unknown error occurred")
const TovraError& unsupported(); // ("generic", 2, "Operation is not supported")
const TovraError& interrupted(); // ("generic", 3, "Operation was interrupted")

} // namespace tovra::GenericErrors
