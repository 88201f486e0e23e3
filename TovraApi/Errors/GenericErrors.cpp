/*
 * Holds the generic errors as function-local constants, each built on its first call and shared by
 * reference afterwards, so callers must copy one to change it.
 */
#include "TovraApi/Errors/GenericErrors.h"

namespace tovra::GenericErrors {

const TovraError& unknown() {
    static const TovraError error("generic", 1, "Unknown error occurred");
    return error;
}

const TovraError& unsupported() {
    static const TovraError error("generic", 2, "Operation is not supported");
    return error;
}

const TovraError& interrupted() {
    static const TovraError error("generic", 3, "Operation was interrupted");
    return error;
}

} // namespace tovra::GenericErrors
