/*
 * Checks which platform choices make displayServerIn() report a display server. Each row of a
 * table pairs a value of QT_QPA_PLATFORM with command-line arguments; the loop sets the variable,
 * builds an argv from the arguments and compares the answer. The variable belongs to the whole
 * process, so a guard object restores it after each row and no row sees the value of the one
 * before.
 */
#include "Tovra/Shell/FontConfigWarmUp.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace tovra {
namespace {

// Sets or clears QT_QPA_PLATFORM for the scope, then puts back what was there.
class ScopedPlatformVariable {
public:
    explicit ScopedPlatformVariable(const char* value) {
        // getenv() points into the environment, which setenv() may change, so the old value is
        // copied into a string first.
        if (const char* old = std::getenv(kName))
            m_old = old;
        if (value)
            setenv(kName, value, 1);
        else
            unsetenv(kName);
    }
    ~ScopedPlatformVariable() {
        if (m_old)
            setenv(kName, m_old->c_str(), 1);
        else
            unsetenv(kName);
    }
    ScopedPlatformVariable(const ScopedPlatformVariable&) = delete;
    ScopedPlatformVariable& operator=(const ScopedPlatformVariable&) = delete;

private:
    static constexpr const char* kName = "QT_QPA_PLATFORM";
    // Empty when the variable was unset at the start, so that the destructor unsets it again
    // instead of leaving an empty value.
    std::optional<std::string> m_old;
};

TEST(FontConfigWarmUpTest, OnlyTheOffscreenAndMinimalPlatformsHaveNoDisplayServer) {
    const struct {
        const char* variable;
        std::vector<std::string> arguments;
        bool displayServer;
    } cases[] = {
        {nullptr, {}, true},
        {"xcb", {}, true},
        {"wayland;xcb", {}, true},
        {"offscreen", {}, false},
        {"offscreen:fontengine=freetype", {}, false},
        {"minimal", {}, false},
        {"offscreen;xcb", {}, false},
        {nullptr, {"-platform", "offscreen"}, false},
        // The argument rules over the variable, as it does for Qt.
        {"offscreen", {"--platform", "xcb"}, true},
        {"xcb", {"-platform", "minimal", "/tmp"}, false},
        // A path named like a platform is a path.
        {"xcb", {"offscreen"}, true},
        {"xcb", {"-platform"}, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testing::Message() << (testCase.variable ? testCase.variable : "(unset)") << " with "
                                        << testCase.arguments.size() << " arguments");
        ScopedPlatformVariable variable(testCase.variable);
        std::vector<std::string> arguments = testCase.arguments;
        arguments.insert(arguments.begin(), "tovra");
        std::vector<char*> argv;
        // The pointers lead into the strings' own buffers, so arguments must not change or grow
        // after this loop.
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        // As in main(), a null pointer ends argv and is not part of the count passed below.
        argv.push_back(nullptr);
        EXPECT_EQ(FontConfigWarmUp::displayServerIn(static_cast<int>(arguments.size()), argv.data()),
                  testCase.displayServer);
    }
}

} // namespace
} // namespace tovra
