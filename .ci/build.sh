# Sourced by ./run, ./test and .ci/run: configures and builds one of the two build folders, and runs its tests.
#   tovra_build plain [TARGET…]     build/: GCC, -O2 without debug information, unity batches
#   tovra_build sanitize [TARGET…]  build-sanitize/: clang, ASan + UBSan, unity batches
# Without targets it builds everything. Sets tovra_build_dir to the folder. ./run and ./test share the plain
# folder, so the program ./run starts is the one the tests checked, built once.
# TOVRA_BUILD_BENCH=1 adds the benchmarks, TOVRA_JOBS sets the parallelism, TOVRA_UNITY_BUILD=0 compiles file
# by file (as a plain CMake configuration does; .ci/compile-each checks that every source compiles so).

tovra_build() {
    local mode=$1
    shift
    local bench=OFF
    if [ -n "${TOVRA_BUILD_BENCH:-}" ] && [ "$TOVRA_BUILD_BENCH" != 0 ]; then
        bench=ON
    fi

    local build compiler=
    local options
    if [ "$mode" = plain ]; then
        # The plain build tests optimised code (-O2) without debug information: a failure names its file and
        # line all the same, and full debug information costs a good part of the compile time.
        build=build
        options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"
            "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" -DTOVRA_BUILD_BENCH=$bench)
    elif [ "$mode" = sanitize ]; then
        # clang, whose sanitizer build compiles in about two thirds of GCC's time (and a second compiler
        # checks the code). -O0 (Debug) for the libraries and the tests' own code, Nodra's parser at -O1; line
        # tables (-g1) and frame pointers are enough for the reports' stack traces, at half the compile time
        # of -g.
        build=build-sanitize
        compiler=clang++
        options=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug
            -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DTOVRA_SANITIZE=ON -DTOVRA_BUILD_BENCH=OFF)
    else
        echo "tovra_build: unknown build '$mode'" >&2
        return 2
    fi

    # Unity build (sources compiled in batches) unless TOVRA_UNITY_BUILD=0.
    options+=("-DTOVRA_UNITY_BUILD=$([ "${TOVRA_UNITY_BUILD:-1}" = 0 ] && echo OFF || echo ON)")

    # A build folder configured with another compiler starts afresh.
    if [ -n "$compiler" ] && [ -f "$build/CMakeCache.txt" ] &&
        ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=.*$compiler\$" "$build/CMakeCache.txt"; then
        rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
    fi

    local jobs=${TOVRA_JOBS:-$(nproc)}
    local targets=()
    local target
    for target in "$@"; do
        targets+=(--target "$target")
    done
    cmake -S . -B "$build" -G Ninja "${options[@]}" >/dev/null
    # glibc's malloc asks the kernel for transparent huge pages for the compilers' memory: where the kernel
    # gives them on request (madvise), a cold clang build takes a sixth less time, most of it page faults (the
    # sanitizer build on two cores 450 s instead of 537); GCC, which takes most of its memory with mmap, gains
    # little. Elsewhere, and with an older glibc, it does nothing.
    GLIBC_TUNABLES=${GLIBC_TUNABLES:-glibc.malloc.hugetlb=1} cmake --build "$build" -j "$jobs" "${targets[@]}"
    tovra_build_dir=$build
}

# The sanitizers' settings for running the sanitizer build's tests (./test --sanitize); a setting already in
# the environment stays.
tovra_sanitizer_environment() {
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    # Leaks inside libraries that are not ours (fontconfig's set-up, when a program ends while it runs).
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/cmake/lsan-suppressions.txt:print_suppressions=0}
}

tovra_source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# tovra_run_tests [CTEST OPTION…]: runs ctest with the options in the build folder it is called in, then
# lists the tests GoogleTest skipped there, with their reasons; returns ctest's status.
tovra_run_tests() {
    rm -rf Testing/gtest
    local status=0
    ctest "$@" || status=$?
    "$tovra_source_dir/cmake/list-skipped" Testing/gtest
    return "$status"
}
