#pragma once

#include "Tovra/tests/TempFolder.h"

namespace tovra::test {

// The temporary tree main() prepares for the provisioning tests.
struct ProvisionFixture {
    static void prepareEnvironment();
    static void cleanUp();
    static const TempFolder& root();
    // Whether this run has no fallback applications (TOVRA_PROVISION_BARE).
    static bool bare();
};

} // namespace tovra::test
