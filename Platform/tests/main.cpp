/*
 * Sets up locale and main thread before GoogleTest runs the tests, whose result it returns.
 */
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/tests/ProgramLocale.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    platform::test::useProgramLocaleFromEnvironment();
    platform::MainQueue::recordMainThread();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
