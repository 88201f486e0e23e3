#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

// Starts a test that needs permissions to refuse something: root passes every permission check. The test's
// name ends in "AsOrdinaryUser"; ctest runs the tests so named once more, as the user nobody, under the
// label "ordinary-user" (cmake/TovraTesting.cmake), which CI does as root.
// The if has its else, so that an else after the macro cannot be taken as its own.
#define TOVRA_SKIP_AS_ROOT()                                                                                 \
    if (::geteuid() != 0) {                                                                                  \
    } else                                                                                                   \
        GTEST_SKIP()                                                                                         \
            << "root passes permission checks; this runs as an ordinary user (ctest -L ordinary-user)"
