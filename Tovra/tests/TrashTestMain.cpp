#include "Platform/Dispatch/MainQueue.h"
#include "Platform/tests/ProgramLocale.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

// GLib reads HOME and XDG_DATA_HOME once, at its first use: both point into a fresh folder before
// anything can call it. The trash of that home is then <folder>/data/Trash.
int main(int argc, char** argv) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tovra-trash-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    const std::string data = pattern + "/data";
    std::filesystem::create_directories(data);
    ::setenv("HOME", pattern.c_str(), 1);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    platform::test::useProgramLocaleFromEnvironment();
    platform::MainQueue::recordMainThread();
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return result;
}
