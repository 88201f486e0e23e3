#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/MainTimers.h"
#include "Tovra/Shell/IconThemeChoice.h"
#include "Tovra/Shell/LaunchCounter.h"
#include "Tovra/Shell/Termination.h"
#include "Tovra/Shell/TerminationSignals.h"
#include "Tovra/State/TovraState.h"
#include "Tovra/tests/StandardStoreFixture.h"
#include "TovraApi/tests/support/HangGuard.h"

#include <QCoreApplication>
#include <csignal>
#include <gtest/gtest.h>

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

TEST(TerminationTest, SignalsArriveOnTheEventLoop) {
    int argc = 1;
    char name[] = "TovraTests";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    std::vector<int> received;
    {
        TerminationSignals signals([&](int signal) { received.push_back(signal); });
        ::raise(SIGHUP);
        ::raise(SIGTERM);
        EXPECT_TRUE(received.empty()); // nothing runs inside the handler
        test::HangGuard guard("waiting for the signals");
        while (received.size() < 2)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        // The quit has begun: a further signal takes its default action and ends the process.
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            struct sigaction during {};
            ::sigaction(signal, nullptr, &during);
            EXPECT_EQ(during.sa_handler, SIG_DFL) << signal;
        }
    }
    EXPECT_EQ(received, (std::vector<int>{SIGHUP, SIGTERM}));
    struct sigaction now {};
    ::sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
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
