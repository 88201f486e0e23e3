/*
 * Checks the logging functions through the sink in force: a capture receives messages with their
 * level and exact text, and the sink set before it takes over again when its scope ends. The last
 * case calls the stderr sink directly and compares the bytes it wrote.
 */
#include "Platform/Log/Log.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(LogTest, CaptureKeepsLinesWithLevelsAndRestoresThePreviousSink) {
    auto outer = std::make_shared<CapturingLogSink>();
    auto before = setLogSink(outer);
    {
        ScopedLogCapture capture;
        logInfo("Loaded plugin /tmp/a.lua");
        logWarning("Ignoring plugin /tmp/b.lua");
        const auto lines = capture.sink().lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].level, LogLevel::Info);
        EXPECT_EQ(lines[0].text, "Loaded plugin /tmp/a.lua");
        EXPECT_EQ(lines[1].level, LogLevel::Warning);
    }
    logError("after");
    EXPECT_EQ(outer->texts(), std::vector<std::string>{"after"});
    setLogSink(before);
}

TEST(LogTest, TextIsNeverAFormatString) {
    ScopedLogCapture capture;
    // Used as a format, %s and %n would look for arguments that were not passed; equality shows
    // the text goes through unread.
    logInfo("100% %s %n done");
    EXPECT_EQ(capture.sink().texts(), std::vector<std::string>{"100% %s %n done"});
}

TEST(LogTest, StderrSinkWritesOneLinePerCall) {
    testing::internal::CaptureStderr();
    StderrLogSink sink;
    sink.write(LogLevel::Info, "Loaded plugin x");
    sink.write(LogLevel::Error, "%s broke");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tovra: Loaded plugin x\ntovra: error: %s broke\n");
}
