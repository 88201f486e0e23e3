# tovra_test_code(<target>): the tests' own code needs no -O2 (the libraries under test keep theirs):
# GoogleTest's macros make optimisation the most expensive part of a test file's compilation. The plain
# build compiles it at -O1; the sanitizer build at -O0, a third of the time of -O1 there.
function(tovra_test_code target)
    if(TOVRA_SANITIZE)
        target_compile_options(${target} PRIVATE -O0)
    else()
        target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
    endif()
endfunction()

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
    tovra_test_code(${target})
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
    # A hang guard for the whole executable (the sanitizer build runs several times slower).
    set_tests_properties(${target} PROPERTIES TIMEOUT 900)
endfunction()

# An executable registered the GoogleTest module's way runs the same way.
function(gtest_discover_tests target)
    tovra_add_test(${target})
endfunction()
