/*
 * Checks how a configured application name becomes a location, and what stands in when it resolves
 * to nothing. The static lookups run directly against a prepared folder tree. The service is
 * tested through reloadConfiguration, which resolves asynchronously, so a test calls waitForReload
 * or pumps events before it reads the cached values. The case without fallback applications needs
 * a different tree, so one test starts this program again as a child process with a marker in its
 * environment. The fixture's tests skip themselves in that child, and the bare test skips itself
 * outside it.
 */
#include "Platform/tests/PumpUntil.h"
#include "Tovra/Config/ApplicationProvisionService.h"
#include "Tovra/tests/ProvisionFixture.h"
#include "TovraApi/tests/support/TwoLayerConfiguration.h"

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves it to the program to declare environ; the child process test copies it.
extern char** environ;

namespace tovra {
namespace {

using test::ProvisionFixture;

// Builds the expected path below the fixture's root: ("data-home", "sub/hidden-app.desktop") gives
// <root>/data-home/applications/sub/hidden-app.desktop.
std::string applications(const std::string& dataFolder, const std::string& name) {
    return ProvisionFixture::root() / (dataFolder + "/applications/" + name);
}

class ApplicationProvisionTest : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so the expectations about fallbacks are
    // not checked in the bare child.
    void SetUp() override {
        if (ProvisionFixture::bare())
            GTEST_SKIP() << "runs with the fallback applications in place";
    }
};

TEST_F(ApplicationProvisionTest, FindApplicationRules) {
    const struct {
        const char* text;
        // nullopt stands for "not found". The service's cached values use an empty string for that
        // once a reload is through.
        std::optional<std::string> expected;
    } cases[] = {
        {"/opt/nowhere/bin/term", "/opt/nowhere/bin/term"}, // not checked
        {"file:///opt/some%20where/app", "/opt/some where/app"},
        {"file://", std::nullopt},
        {"file:///bad url", std::nullopt},
        {"sub-hidden-app.desktop", applications("data-home", "sub/hidden-app.desktop")}, // a desktop-file id
        {"fancyterm", applications("data-home", "fancyterm.desktop")},
        {"fancyterm.desktop", applications("data-home", "fancyterm.desktop")},
        {"editor2", applications("data-home", "editor2.desktop")}, // the user's folder comes first
        {"onlyhere", applications("data-dir2", "onlyhere.desktop")},
        {"hidden-app", std::nullopt}, // subfolders are not searched by file name
        {"sub/hidden-app", std::nullopt},
        {"../applications/fancyterm", std::nullopt},
        {"Hidden App", applications("data-home", "sub/hidden-app.desktop")}, // by its Name
        {"My Editor", applications("data-home", "myeditor.desktop")},
        {"my editor", std::nullopt},
        {"Terminal", std::nullopt},
        {"", std::nullopt},
    };
    // A failing case prints its input and the loop goes on, so one run shows the result of the
    // other cases too.
    for (const auto& item : cases)
        EXPECT_EQ(ApplicationProvisionService::findApplication(item.text), item.expected)
            << '"' << item.text << '"';
}

TEST_F(ApplicationProvisionTest, FallbacksAreTheTerminalOnPathAndTheTextEditorOfTheSystem) {
    EXPECT_EQ(ApplicationProvisionService::defaultTerminal(),
              ProvisionFixture::root() / "bin/x-terminal-emulator");
    EXPECT_EQ(ApplicationProvisionService::defaultTextEditor(),
              applications("data-dir1", "plaintext.desktop"));
}

TEST_F(ApplicationProvisionTest, ReloadResolvesBothKeysAgain) {
    // The provider below captures this variable by reference, so assigning a new configuration is
    // enough for the next reload to see it.
    std::shared_ptr<const Configuration> current = std::make_shared<test::TwoLayerConfiguration>("", "");
    ApplicationProvisionService service([&] { return current; });
    EXPECT_EQ(service.cachedTerminal(), std::nullopt) << "nothing before the first reload";
    EXPECT_EQ(service.cachedTextEditor(), std::nullopt);

    // The reload only starts the resolving; without the wait the next lines could still read the
    // old values.
    service.reloadConfiguration();
    service.waitForReload();
    EXPECT_EQ(service.cachedTerminal(), ProvisionFixture::root() / "bin/x-terminal-emulator")
        << "the default names resolve to nothing here";
    EXPECT_EQ(service.cachedTextEditor(), applications("data-dir1", "plaintext.desktop"));

    // "fancyterm" is found by its file name and "My Editor" by the Name inside its desktop file,
    // so both ways of lookup also work through the service.
    current = std::make_shared<test::TwoLayerConfiguration>(
        "environment: {terminal: \"fancyterm\", textEditor: \"My Editor\"}", "");
    service.reloadConfiguration();
    service.waitForReload();
    EXPECT_EQ(service.cachedTerminal(), applications("data-home", "fancyterm.desktop"));
    EXPECT_EQ(service.cachedTextEditor(), applications("data-home", "myeditor.desktop"));

    // The terminal is an absolute path and is taken without a check that it exists. The empty
    // editor name resolves to nothing, so the fallback returns and the editor of the previous
    // reload is not kept.
    current = std::make_shared<test::TwoLayerConfiguration>(
        "environment: {terminal: \"/usr/local/bin/myterm\", textEditor: \"\"}", "");
    service.reloadConfiguration();
    service.waitForReload();
    EXPECT_EQ(service.cachedTerminal(), "/usr/local/bin/myterm");
    EXPECT_EQ(service.cachedTextEditor(), applications("data-dir1", "plaintext.desktop"));
}

// In an application the first resolution waits for a window's first paint (loading GIO is no part of it);
// waitForReload does not wait for a paint.
TEST_F(ApplicationProvisionTest, InAnApplicationResolvingStartsOnceAWindowPainted) {
    // QApplication keeps references to argc and argv, which must stay valid as long as it exists;
    // hence the statics.
    static int argc = 1;
    static char name[] = "TovraProvisionTests";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process, so an existing one is used and left alone.
    const auto application =
        QCoreApplication::instance() ? nullptr : std::make_unique<QApplication>(argc, argv);
    const auto empty = std::make_shared<test::TwoLayerConfiguration>("", "");
    const std::string terminal = ProvisionFixture::root() / "bin/x-terminal-emulator";
    {
        ApplicationProvisionService service([empty] { return empty; });
        service.reloadConfiguration();
        // Unheld, it resolves in a few milliseconds.
        EXPECT_FALSE(platform::test::pumpUntil([&] { return service.cachedTerminal().has_value(); },
                                               std::chrono::milliseconds(200)))
            << "held until a window paints";
        QWidget window;
        window.resize(40, 30);
        window.show();
        EXPECT_TRUE(platform::test::pumpUntil([&] { return service.cachedTerminal().has_value(); }));
        EXPECT_EQ(service.cachedTerminal(), terminal);
    }
    // A second service starts with an empty cache, so the value read below comes from its own
    // reload.
    ApplicationProvisionService service([empty] { return empty; });
    service.reloadConfiguration();
    service.waitForReload();
    EXPECT_EQ(service.cachedTerminal(), terminal);
}

// Runs in a child process of this program whose tree has no fallback applications.
TEST(BareProvisionTest, WithoutFallbacksTheLocationsStayEmpty) {
    if (!ProvisionFixture::bare())
        GTEST_SKIP() << "runs only in the child that WithoutFallbacksInAChildProcess starts";
    const auto empty = std::make_shared<test::TwoLayerConfiguration>("", "");
    ApplicationProvisionService service([empty] { return empty; });
    service.reloadConfiguration();
    service.waitForReload();
    // An empty string, not nullopt: the reload has finished and found nothing. Before a first
    // reload the value would be nullopt.
    EXPECT_EQ(service.cachedTerminal(), "");
    EXPECT_EQ(service.cachedTextEditor(), "");
    // Lookup by name does not depend on the fallbacks and still finds the user's own entry.
    EXPECT_EQ(ApplicationProvisionService::findApplication("fancyterm"),
              applications("data-home", "fancyterm.desktop"));
}

TEST_F(ApplicationProvisionTest, WithoutFallbacksInAChildProcess) {
    std::vector<std::string> environment{"TOVRA_PROVISION_BARE=1"};
    for (char** variable = environ; *variable; ++variable)
        environment.emplace_back(*variable);
    // The pointers refer to the strings' own buffers, so this list is filled after the strings are
    // complete. Growing the vector of strings later could move them and leave dangling pointers.
    std::vector<char*> envp;
    for (auto& variable : environment)
        envp.push_back(variable.data());
    // posix_spawn finds the end of the environment by a null pointer.
    envp.push_back(nullptr);
    // On Linux this link names the running executable, so the child is the same test program
    // wherever it was built.
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=BareProvisionTest.*";
    char* argv[] = {program.data(), filter.data(), nullptr};
    pid_t child = -1;
    // posix_spawn returns its error number directly. The test must stop on failure, as a child
    // value of -1 would make waitpid wait for just any child.
    ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code has a meaning only after a normal exit; a child killed by a signal fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's output above names the failure";
}

} // namespace
} // namespace tovra
