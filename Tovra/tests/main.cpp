#include "Platform/Dispatch/MainQueue.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    platform::MainQueue::recordMainThread();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
