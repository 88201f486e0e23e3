// The checks' Program sees how the program ended: ended() compares the end with the one expected, and an end
// the check did not look at fails the check unless it is an exit with status 0, whether the object goes or
// starts the program again. An unknown option ends the program at once with status 2.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace tovra::gui {
namespace {

class ProgramEndCheck : public testing::Test {
protected:
    bool startWithUnknownOption(Program& program) {
        return startProgram(program, programEnvironment(QString::fromStdString(root.path())),
                            QString::fromStdString(root.path()), {"--no-such-option"});
    }
    static bool gone(const Program& program) {
        return waitFor([&] { return program.state() == QProcess::NotRunning; });
    }

    test::TempFolder root;
};

TEST_F(ProgramEndCheck, EndedComparesTheEndWithTheExpectedOne) {
    Program program;
    ASSERT_TRUE(startWithUnknownOption(program));
    EXPECT_TRUE(program.ended(ProgramEnd::exitWith(2)));
    const auto clean = program.ended();
    EXPECT_FALSE(clean);
    EXPECT_STREQ(clean.message(), "tovra --no-such-option ended with an exit with status 2, not with an exit "
                                  "with status 0");
    EXPECT_FALSE(program.ended(ProgramEnd::bySignal(2)));
}

TEST_F(ProgramEndCheck, AnEndTheCheckDidNotLookAtMustBeAnExitWithStatusZero) {
    const char* const failure = "tovra --no-such-option ended with an exit with status 2";
    EXPECT_NONFATAL_FAILURE(
        {
            Program program;
            EXPECT_TRUE(startWithUnknownOption(program));
            EXPECT_TRUE(gone(program));
        },
        failure);
    EXPECT_NONFATAL_FAILURE(
        {
            Program program;
            EXPECT_TRUE(startWithUnknownOption(program));
            EXPECT_TRUE(gone(program));
            EXPECT_TRUE(startWithUnknownOption(program));
            EXPECT_TRUE(program.ended(ProgramEnd::exitWith(2)));
        },
        failure);
}

} // namespace
} // namespace tovra::gui
