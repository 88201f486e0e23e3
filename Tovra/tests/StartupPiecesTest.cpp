#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/MainTimers.h"
#include "Platform/tests/HangGuard.h"
#include "Tovra/Plugins/PluginActivity.h"
#include "Tovra/Shell/IconThemeChoice.h"
#include "Tovra/Shell/LaunchCounter.h"
#include "Tovra/Shell/Termination.h"
#include "Tovra/Shell/TerminationSignals.h"
#include "Tovra/State/TovraState.h"
#include "Tovra/tests/StandardStoreFixture.h"

#include <QCoreApplication>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace tovra {
namespace {

using namespace std::chrono_literals;

class LaunchCounterTest : public test::StandardStoreFixture {
protected:
    void SetUp() override {
        StandardStoreFixture::SetUp();
        platform::MainTimers::shared().installClock(clock);
    }
    void TearDown() override {
        clock->advance(10s);
        platform::MainQueue::shared().drain();
        platform::MainTimers::shared().installClock(nullptr);
        StandardStoreFixture::TearDown();
    }
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
};

TEST_F(LaunchCounterTest, CountsLaunchesAndPicksThePrompt) {
    struct Case {
        bool launchedBefore;
        std::int64_t launches;
        std::int64_t after;
        const char* shown; // after the delay: "", "tutorial" or "prompt"
    };
    const std::vector<Case> cases{
        {false, 0, 0, "tutorial"}, {false, 3, 3, "tutorial"}, {true, 0, 1, ""}, {true, 2, 3, ""},
        {true, 3, 3, "prompt"},    {true, 6, 6, "prompt"},    {true, 4, 5, ""}, {true, -1, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.launchedBefore) + " " + std::to_string(c.launches));
        TovraState::launchedBefore().setValue(c.launchedBefore);
        TovraState::supportPromptLaunches().setValue(c.launches);
        std::string shown;
        LaunchCounter::count({[&] { shown += "tutorial"; }, [&] { shown += "prompt"; }});
        EXPECT_TRUE(TovraState::launchedBefore().value());
        EXPECT_EQ(TovraState::supportPromptLaunches().value(), c.after);
        clock->advance(900ms);
        platform::MainQueue::shared().drain();
        EXPECT_EQ(shown, "");
        clock->advance(100ms);
        platform::MainQueue::shared().drain();
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(TerminationTest, QuitQuestionAndSaveOrder) {
    EXPECT_EQ(Termination::questionMessage(), "Are you sure you want to quit Tovra?");
    EXPECT_EQ(Termination::questionDescription(1),
              "There is a task in a queue.\nIt will be aborted if you quit now.");
    EXPECT_EQ(Termination::questionDescription(5),
              "There are 5 tasks in a queue.\nAll tasks will be aborted if you quit now.");
    int asked = 0;
    const auto answer = [&](bool quit) {
        return [&asked, quit](const QString&, const QString&) {
            ++asked;
            return quit;
        };
    };
    EXPECT_TRUE(Termination::shouldTerminate(0, answer(false)));
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(Termination::shouldTerminate(1, answer(false)));
    EXPECT_TRUE(Termination::shouldTerminate(5, answer(true)));
    EXPECT_EQ(asked, 2);

    const std::vector<std::string> windows{"first", "key", "third"};
    const std::function<bool(const std::string&)> isKey = [](const std::string& w) { return w == "key"; };
    EXPECT_EQ(Termination::saveOrder(windows, isKey), (std::vector<std::string>{"first", "third", "key"}));
    const std::function<bool(const std::string&)> none = [](const std::string&) { return false; };
    EXPECT_EQ(Termination::saveOrder(windows, none), windows);
}

TEST(TerminationTest, ConfigurationFolderChanges) {
    using Effect = ConfigurationFolderChange::Effect;
    const std::string folder = "/home/u/.config/org.dovel.tovra";
    const std::vector<std::pair<std::string, Effect>> cases{
        {folder + "/conf.nodra", Effect::reloadConfigurationAndTheme},
        {folder + "/Themes/Dark.theme", Effect::reloadConfigurationAndTheme},
        {folder + "/deep/er/x.theme", Effect::reloadConfigurationAndTheme},
        {folder + "/favorites.nodra", Effect::reloadFavorites},
        {folder + "/conf.nodra~", Effect::none},
        {folder + "/Themes/theme", Effect::none},
        {folder + "/Themes/Dark.theme.swp", Effect::none},
        {folder + "/Plugins/a.lua", Effect::none},
        {folder + "/sub/conf.nodra", Effect::none},
    };
    for (const auto& [path, effect] : cases)
        EXPECT_EQ(ConfigurationFolderChange::of(path, folder + "/conf.nodra", folder + "/favorites.nodra"),
                  effect)
            << path;
}

// The application object the signals' notifier needs.
std::unique_ptr<QCoreApplication> coreApplication() {
    static int argc = 1;
    static char name[] = "TovraTests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return nullptr;
    return std::make_unique<QCoreApplication>(argc, argv);
}

TEST(TerminationTest, SignalsArriveOnTheEventLoop) {
    const auto app = coreApplication();
    std::vector<int> received;
    struct sigaction before {};
    ::sigaction(SIGTERM, nullptr, &before);
    {
        TerminationSignals signals([&](int signal) { received.push_back(signal); }, nullptr,
                                   std::chrono::hours(1), std::chrono::hours(1));
        // Two kinds at once, as a session's end sends them: the quit they begin is not cut short.
        ::raise(SIGTERM);
        ::raise(SIGHUP);
        EXPECT_TRUE(received.empty()); // nothing runs inside the handler
        platform::test::HangGuard guard("waiting for the signals");
        while (received.size() < 2)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        // Still handled during the quit: a repeated signal is the watchdog's.
        struct sigaction during {};
        ::sigaction(SIGTERM, nullptr, &during);
        EXPECT_NE(during.sa_handler, SIG_DFL);
    }
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGHUP}));
    struct sigaction now {};
    ::sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, before.sa_handler);
}

// The main thread held (it never returns to its event loop): the process ends all the same, by the signal
// it got, with the reason in the log. Each case runs in a process of its own.
TEST(TerminationTest, AHeldMainThreadEndsAfterTheGraceOrAtTheSameSignalAgain) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using std::chrono::hours;
    using std::chrono::milliseconds;
    const auto holdMainThread = [](milliseconds grace, milliseconds limit, const std::vector<int>& signals) {
        const auto app = coreApplication();
        TerminationSignals watched([](int) {}, nullptr, grace, limit);
        for (const int signal : signals)
            ::raise(signal);
        for (;;)
            ::pause();
    };
    EXPECT_EXIT(holdMainThread(milliseconds(100), hours(1), {SIGTERM}), testing::KilledBySignal(SIGTERM),
                "the main thread did not begin quitting within 100 ms of SIGTERM");
    EXPECT_EXIT(holdMainThread(milliseconds(100), hours(1), {SIGHUP}), testing::KilledBySignal(SIGHUP),
                "within 100 ms of SIGHUP");
    // A limit shorter than the grace comes first.
    EXPECT_EXIT(holdMainThread(hours(1), milliseconds(100), {SIGINT}), testing::KilledBySignal(SIGINT),
                "the quit did not end within 100 ms of SIGINT");
    // Neither would run out: only the repeated signal ends it.
    EXPECT_EXIT(holdMainThread(hours(1), hours(1), {SIGINT, SIGINT}), testing::KilledBySignal(SIGINT),
                "SIGINT came again, the main thread not answering");
    EXPECT_EXIT(holdMainThread(hours(1), hours(1), {SIGTERM, SIGHUP, SIGTERM}),
                testing::KilledBySignal(SIGTERM), "SIGTERM came again");

    // What a quit keeps (the editors' texts) is kept before the end, on the watchdog's side; a work that
    // never ends holds the end only a bounded time.
    const auto keepThenHold = [](bool stuck) {
        const auto app = coreApplication();
        TerminationSignals watched([](int) {}, nullptr, milliseconds(100), hours(1),
                                   [stuck] {
                                       std::fputs("kept without the main thread\n", stderr);
                                       while (stuck)
                                           ::pause();
                                   });
        ::raise(SIGTERM);
        for (;;)
            ::pause();
    };
    EXPECT_EXIT(keepThenHold(false), testing::KilledBySignal(SIGTERM),
                "kept without the main thread.*did not begin quitting within 100 ms of SIGTERM");
    EXPECT_EXIT(keepThenHold(true), testing::KilledBySignal(SIGTERM),
                "kept without the main thread.*did not finish in time.*did not begin quitting");

    // Plug-in code that holds the main thread is named, the innermost of nested calls.
    const auto holdInPlugin = [](const std::vector<std::string>& activities) {
        const auto app = coreApplication();
        TerminationSignals watched([](int) {}, nullptr, milliseconds(100), hours(1));
        std::vector<std::unique_ptr<PluginActivity>> scopes;
        for (const auto& what : activities)
            scopes.push_back(std::make_unique<PluginActivity>(what));
        ::raise(SIGTERM);
        for (;;)
            ::pause();
    };
    EXPECT_EXIT(
        holdInPlugin({"loading the Lua plug-in /p/loop.lua"}), testing::KilledBySignal(SIGTERM),
        "did not begin quitting within 100 ms of SIGTERM; the main thread was loading the Lua plug-in "
        "/p/loop.lua");
    EXPECT_EXIT(holdInPlugin({"running [Action a.run] 'apply()'", "running [Action b.spin] 'apply()'"}),
                testing::KilledBySignal(SIGTERM), "the main thread was running \\[Action b\\.spin\\]");
}

// A plug-in scope names its code while it lasts and gives the outer one back when it ends.
TEST(PluginActivityTest, ScopesNestAndRestore) {
    EXPECT_EQ(PluginActivity::current(), "");
    {
        const PluginActivity outer("loading the Lua plug-in /p/a.lua");
        {
            const PluginActivity inner("running [Action a.x] 'apply()'");
            EXPECT_EQ(PluginActivity::current(), "running [Action a.x] 'apply()'");
        }
        EXPECT_EQ(PluginActivity::current(), "loading the Lua plug-in /p/a.lua");
    }
    EXPECT_EQ(PluginActivity::current(), "");
}

// The quit has begun and hangs (a modal loop begun after it, a plug-in's call it returned into): the limit
// counted from the signal ends it, and so does the same signal again.
TEST(TerminationTest, AHangingQuitEndsAtItsLimitOrAtTheSameSignalAgain) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto hangInTheQuit = [](std::chrono::milliseconds limit, bool again) {
        const auto app = coreApplication();
        bool quitting = false;
        TerminationSignals watched([&](int) { quitting = true; }, nullptr, std::chrono::hours(1), limit);
        ::raise(SIGTERM);
        while (!quitting)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        if (again)
            ::raise(SIGTERM);
        for (;;)
            ::pause();
    };
    // The limit counts from the signal, so a main thread slower than it to begin the quit ends the same way
    // (the "Quitting on SIGTERM" line comes only once the main thread has begun).
    EXPECT_EXIT(hangInTheQuit(std::chrono::milliseconds(200), false), testing::KilledBySignal(SIGTERM),
                "the quit did not end within 200 ms of SIGTERM");
    EXPECT_EXIT(hangInTheQuit(std::chrono::hours(1), true), testing::KilledBySignal(SIGTERM),
                "SIGTERM came again during the quit");
}

// The program's end after the instance is gone (the application's teardown, the exit) may hang too: once
// the quit has begun, the limit still ends it.
TEST(TerminationTest, TheLimitOutlivesTheInstanceOnceTheQuitHasBegun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto hangAfterTheInstance = [] {
        const auto app = coreApplication();
        {
            bool quitting = false;
            TerminationSignals watched([&](int) { quitting = true; }, nullptr, std::chrono::hours(1),
                                       std::chrono::milliseconds(200));
            ::raise(SIGHUP);
            while (!quitting)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
        for (;;)
            ::pause();
    };
    EXPECT_EXIT(hangAfterTheInstance(), testing::KilledBySignal(SIGHUP),
                "the quit did not end within 200 ms of SIGHUP");
}

TEST(IconThemeChoiceTest, TheGtkSettingsThemeWhenInstalledElseTheFirstInstalledWellKnownOne) {
    const QString papirus = "[Settings]\ngtk-theme-name=Adwaita-dark\n gtk-icon-theme-name = Papirus \n";
    const QString quoted = "# mine\n[Settings]\ngtk-icon-theme-name=\"Yaru\"\n";
    const QString elsewhere =
        "[Other]\ngtk-icon-theme-name=Papirus\n[Settings]\ngtk-font-name=Cantarell 11\n";
    struct Case {
        const char* what;
        QStringList settings;
        QStringList installed;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"the GTK 3 settings' theme", {papirus}, {"Papirus", "Adwaita"}, "Papirus"},
        {"a quoted name, from the second file", {elsewhere, quoted}, {"Yaru", "Adwaita"}, "Yaru"},
        {"a key outside [Settings] counts for nothing", {elsewhere}, {"Papirus", "breeze"}, "breeze"},
        {"a named theme that is not installed", {papirus}, {"hicolor"}, "hicolor"},
        {"no settings: the first installed of the list", {}, {"hicolor", "breeze", "Adwaita"}, "Adwaita"},
        {"nothing installed", {papirus}, {}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IconThemeChoice::choose(c.settings,
                                          [&](const QString& name) { return c.installed.contains(name); }),
                  c.expected)
            << c.what;
}

} // namespace
} // namespace tovra
