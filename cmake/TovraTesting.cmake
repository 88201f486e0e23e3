# tovra_test_code(<target>): the tests' own code needs no -O2 (the libraries under test keep theirs):
# GoogleTest's macros make optimisation the most expensive part of a test file's compilation. The plain
# build compiles it at -Og (a fifth less GCC time than -O1; -O0 takes longer than either); the sanitizer
# build at -O0, a third of the time of -O1 there. An assertion under an unbraced if whose else the
# assertion's own expansion takes (-Wdangling-else) is an error: it runs only sometimes.
function(tovra_test_code target)
    target_compile_options(${target} PRIVATE -Werror=dangling-else)
    if(TOVRA_SANITIZE)
        target_compile_options(${target} PRIVATE -O0)
    else()
        target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-Og>)
    endif()
endfunction()

# tovra_add_ordinary_user_test(<target> <command…>): tests that check what permissions refuse need a user they
# apply to, and root passes them all. Such a test is named "…AsOrdinaryUser" and starts with
# TOVRA_SKIP_AS_ROOT() (Platform/tests/OrdinaryUser.h). When the target's sources hold one, the command run
# with --gtest_filter for those tests becomes the CTest test <target>.AsOrdinaryUser, labelled
# "ordinary-user". ./test leaves the label out (an ordinary user runs the tests in the executable's own run);
# CI, as root, runs it as the user nobody (.ci/as-ordinary-user). A skip counts as one in ctest's list
# (cmake/skips-without-failures) only where no test failed: a failure fails the entry.
function(tovra_add_ordinary_user_test target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(sourceFolder ${target} SOURCE_DIR)
    set(found FALSE)
    foreach(source IN LISTS sources)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${sourceFolder})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
        file(STRINGS ${source} lines REGEX "[A-Za-z0-9_]AsOrdinaryUser\\)")
        if(lines)
            set(found TRUE)
        endif()
    endforeach()
    if(NOT found)
        return()
    endif()
    add_test(NAME ${target}.AsOrdinaryUser
        COMMAND ${PROJECT_SOURCE_DIR}/cmake/skips-without-failures ${ARGN} --gtest_filter=*AsOrdinaryUser*)
    set_tests_properties(${target}.AsOrdinaryUser PROPERTIES LABELS ordinary-user TIMEOUT 900
        SKIP_RETURN_CODE 77)
    tovra_gtest_report(${target}.AsOrdinaryUser)
endfunction()

# tovra_gtest_report(<test>): the GoogleTest program of the CTest test writes its XML report to
# Testing/gtest/<test>.xml in the build folder, from which ./test and CI list the skipped tests with their
# reasons (cmake/list-skipped).
function(tovra_gtest_report test)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
        "GTEST_OUTPUT=xml:${CMAKE_BINARY_DIR}/Testing/gtest/${test}.xml")
endfunction()

# tovra_add_test(<target> [SHARDS <n>]): registers a GoogleTest executable as one CTest test named after it,
# or, with SHARDS, as n tests <target>.1 … <target>.n that each run every n-th of its tests (GoogleTest's
# sharding), so that ctest runs the parts of a long executable side by side.
#
# The executable runs once with --gtest_brief=1: passing tests print nothing, a failing one prints its name,
# file, line and message, and GoogleTest lists the failed tests at the end of its output, which
# `ctest --output-on-failure` shows. One process per executable (or shard) rather than one per test case:
# starting a large test executable costs more than most of its tests.
#
# Run a single test while developing with the executable itself, e.g. build/Tovra/TovraTests
# --gtest_filter='PaneHistory*'.
function(tovra_add_test target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "SHARDS" "")
    tovra_test_code(${target})
    tovra_add_ordinary_user_test(${target} $<TARGET_FILE:${target}>)
    if(NOT arg_SHARDS)
        add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
        # A hang guard for the whole executable (the sanitizer build runs several times slower).
        set_tests_properties(${target} PROPERTIES TIMEOUT 900)
        tovra_gtest_report(${target})
        return()
    endif()
    math(EXPR last "${arg_SHARDS} - 1")
    foreach(shard RANGE ${last})
        math(EXPR number "${shard} + 1")
        add_test(NAME ${target}.${number} COMMAND ${target} --gtest_brief=1)
        # The long tests start first: ctest starts tests of a higher cost earlier when it has no timings
        # of its own yet (a fresh build folder).
        set_tests_properties(${target}.${number} PROPERTIES TIMEOUT 900 COST 1000
            ENVIRONMENT "GTEST_TOTAL_SHARDS=${arg_SHARDS};GTEST_SHARD_INDEX=${shard}")
        tovra_gtest_report(${target}.${number})
    endforeach()
endfunction()

# An executable registered the GoogleTest module's way runs the same way.
function(gtest_discover_tests target)
    tovra_add_test(${target})
endfunction()

# tovra_add_gui_checks(<target>): registers each check suite (the first argument of TEST/TEST_F) in the
# sources of a GUI-check executable as a CTest test <target>.<suite less "Check">, on an Xvfb server of its
# own. The checks mostly wait for the program, so ctest overlaps them; and a suite that installs a global
# context, or leaves the keyboard focus elsewhere after its alerts, disturbs no other. A new suite gets its
# test at the next build (the sources are configure dependencies); <target>.Other runs any check the scan
# did not find.
function(tovra_add_gui_checks target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(sourceFolder ${target} SOURCE_DIR)
    set(suites)
    foreach(source IN LISTS sources)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${sourceFolder})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
        file(STRINGS ${source} lines REGEX "^TEST(_F)?\\([A-Za-z0-9_]+,")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^TEST(_F)?\\(([A-Za-z0-9_]+),.*" "\\2" suite "${line}")
            list(APPEND suites ${suite})
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES suites)
    set(filters)
    foreach(suite IN LISTS suites)
        string(REGEX REPLACE "Check$" "" name ${suite})
        add_test(NAME ${target}.${name}
            COMMAND ${PROJECT_SOURCE_DIR}/cmake/run-under-xvfb $<TARGET_FILE:${target}> --gtest_brief=1
                --gtest_filter=${suite}.*)
        set_tests_properties(${target}.${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
        tovra_gtest_report(${target}.${name})
        list(APPEND filters ${suite}.*)
    endforeach()
    list(JOIN filters ":" covered)
    add_test(NAME ${target}.Other
        COMMAND ${PROJECT_SOURCE_DIR}/cmake/run-under-xvfb $<TARGET_FILE:${target}> --gtest_brief=1
            --gtest_filter=-${covered})
    set_tests_properties(${target}.Other PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
    tovra_gtest_report(${target}.Other)
    tovra_add_ordinary_user_test(${target} ${PROJECT_SOURCE_DIR}/cmake/run-under-xvfb $<TARGET_FILE:${target}>)
endfunction()
