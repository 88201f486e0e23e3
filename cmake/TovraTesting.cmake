# tovra_add_test(<target>): registers a GoogleTest executable as one CTest test named after it.
#
# The executable runs once with --gtest_brief=1: passing tests print nothing, a failing one prints its name,
# file, line and message, and GoogleTest lists the failed tests at the end of its output, which
# `ctest --output-on-failure` shows. One process per executable rather than one per test case: starting a
# large test executable costs more than most of its tests.
#
# Run a single test while developing with the executable itself, e.g. build/Tovra/TovraTests
# --gtest_filter='PaneHistory*'.
function(tovra_add_test target)
    # The tests' own code needs no -O2 (the libraries under test keep it): GoogleTest's macros make -O2
    # the most expensive part of a test file's compilation.
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
    # A hang guard for the whole executable (the sanitizer build runs several times slower).
    set_tests_properties(${target} PROPERTIES TIMEOUT 900)
endfunction()

# An executable registered the GoogleTest module's way runs the same way.
function(gtest_discover_tests target)
    tovra_add_test(${target})
endfunction()
