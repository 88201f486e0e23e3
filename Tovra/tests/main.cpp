#include "Platform/Dispatch/MainQueue.h"
#include "Platform/tests/ProgramLocale.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

// Central European time as a POSIX rule (no time-zone database needed): dates are tested across both
// daylight-saving changes. Set before any thread starts and before anything reads the zone, as is the
// locale the program runs under.
int main(int argc, char** argv) {
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
    platform::test::useProgramLocaleFromEnvironment();
    platform::MainQueue::recordMainThread();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
