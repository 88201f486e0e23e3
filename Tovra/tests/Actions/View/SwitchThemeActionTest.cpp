/*
 * Checks how themes are offered and picked in the search bar. The first tests cover the matching
 * of names and the provider's delivery to a collector from another thread, using themes made in
 * memory. The picker tests follow a session through its delegate: selectionChanged() previews a
 * theme, choose() writes its name to the user's configuration, and searchBarClosed() returns to
 * whatever the configuration names. That order explains why a choice survives closing and a mere
 * preview does not.
 */
#include "Tovra/Actions/View/SwitchThemeAction.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/Config/ConfigurationManager.h"
#include "Tovra/tests/LocalFileSystemForTests.h"
#include "Tovra/tests/SearchBarItemTitles.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/UI/SearchBarItemCollector.h"

#include <QColor>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace tovra {
namespace {

using test::readFile;

// Gives every theme an empty configuration, which is enough here because the tests using it
// compare titles only. Duplicate names are kept as separate files.
std::vector<ThemeFile> namedThemes(const std::vector<std::string>& names) {
    std::vector<ThemeFile> files;
    for (const auto& name : names)
        files.emplace_back(name, nodra::emptyConfig());
    return files;
}

TEST(ThemeSearchBarItemsTest, NamesAreRankedAndLikeNamedFilesAreBothOffered) {
    const auto files = namedThemes({"Light", "Dark", "Solarized Light", "Dark"});
    const struct {
        const char* query;
        std::vector<std::string> expected;
    } cases[] = {
        {"", {"Light", "Dark", "Solarized Light", "Dark"}},
        {"dark", {"Dark", "Dark"}},
        {"light", {"Light", "Solarized Light"}},
        {"\u0432\u0444\u043a\u043b", {"Dark", "Dark"}}, // "dark" typed on the Russian layout
        {"zzz", {}},
    };
    for (const auto& item : cases)
        EXPECT_EQ(test::itemTitles(makeThemeSearchBarItems(item.query, files)), item.expected) << item.query;
}

class RecordingThemeCollector final : public SearchBarItemCollector {
public:
    void collect(const std::vector<std::shared_ptr<SearchBarItem>>& items, bool isComplete) override {
        // Notes the thread on which the items arrive. A promise takes one value only, so a second
        // delivery would throw.
        delivered.set_value({test::itemTitles(items), isComplete, std::this_thread::get_id()});
    }
    struct Delivery {
        std::vector<std::string> titles;
        bool isComplete;
        std::thread::id thread;
    };
    std::promise<Delivery> delivered;
};

TEST(ThemeSearchBarItemsTest, TheProviderReadsTheFilesOffTheCallingThread) {
    // Atomic because the provider's function writes it on another thread than the one that checks
    // it.
    std::atomic<std::thread::id> readOn;
    ThemesSearchBarItemProvider provider([&] {
        readOn = std::this_thread::get_id();
        return namedThemes({"Day", "Night"});
    });
    const auto collector = std::make_shared<RecordingThemeCollector>();
    auto delivery = collector->delivered.get_future();
    provider.provide(SearchBarQuery{"ni", {}}, collector);
    // provide() hands the work to another thread, so the test waits for the result. The time limit
    // turns a lost delivery into a failure instead of a hang.
    ASSERT_EQ(delivery.wait_for(platform::test::waitLimit), std::future_status::ready);
    const auto result = delivery.get();
    EXPECT_EQ(result.titles, std::vector<std::string>{"Night"});
    EXPECT_TRUE(result.isComplete);
    EXPECT_NE(result.thread, std::this_thread::get_id());
    EXPECT_NE(readOn.load(), std::this_thread::get_id());
}

// Has the same text as a real theme but another type, so a delegate that went by the text would
// wrongly take it for the Night theme.
class OtherSearchBarItem final : public SearchBarItem {
public:
    std::string itemText() const override { return "Night"; }
};

// A real configuration manager over a temporary configuration folder with two shipped themes.
class ThemePickerTest : public testing::Test {
protected:
    ThemePickerTest() {
        test::installLocalFileSystem();
        // The shipped configuration names Day, so Day applies whenever the user's file names no
        // theme. Day is white and Night is black, which lets the background colour tell which one
        // is in force.
        folder.write("resources/conf.nodra", "behavior { theme: \"Day\" }\n");
        folder.write("resources/conf.default.nodra", "// Your settings\n");
        folder.write("resources/favorites.default.nodra", "favorites: []\n");
        folder.write("resources/Themes/day.theme", "name: \"Day\"\nbase { background: #FFFFFF }\n");
        folder.write("resources/Themes/night.theme", "name: \"Night\"\nbase { background: #000000 }\n");
    }

    // Call it after writing the user's configuration, as that is read here at once. The
    // configuration is loaded before the theme because it names the theme to load. Errors are
    // collected in shown as the message, a colon and the description.
    void makeManager() {
        manager = std::make_unique<ConfigurationManager>(
            ConfigurationManager::Locations{Path::get(folder / "config"), Path::get(folder / "resources")},
            [this](const std::exception_ptr& error, const QString& message) {
                shown.push_back(message.toStdString() + ": " + TovraError::from(error).description());
            });
        manager->reload();
        manager->reloadTheme();
    }

    ThemesSearchBarDelegate delegate() {
        return ThemesSearchBarDelegate({[this] { return manager.get(); },
                                        [this](bool reloadTheme) {
                                            // Records every request before carrying it out, so a
                                            // test can see whether the theme was to be reloaded
                                            // along with the configuration.
                                            reloads.push_back(reloadTheme);
                                            manager->reload();
                                            if (reloadTheme)
                                                manager->reloadTheme();
                                        }});
    }

    // Looks the theme up among the manager's files by exact name and returns null when there is
    // none.
    std::shared_ptr<SearchBarItem> theme(const std::string& name) {
        for (auto& file : manager->themeFiles())
            if (file.name() == name)
                return std::make_shared<ThemeSearchBarItem>(file, 0);
        return nullptr;
    }
    QColor background() const { return manager->theme().base().background; }
    std::string conf() const { return readFile(folder / "config/conf.nodra"); }

    test::TempFolder folder;
    std::unique_ptr<ConfigurationManager> manager;
    std::vector<std::string> shown;
    std::vector<bool> reloads;
};

TEST_F(ThemePickerTest, HighlightPreviewsClosingRestoresAndChoosingKeepsTheNameAndComments) {
    folder.write("config/conf.nodra", "// mine\nbehavior {\n    relativeDate: true\n}\n");
    makeManager();
    auto picker = delegate();

    picker.selectionChanged(theme("Night"));
    EXPECT_EQ(background(), QColor(0, 0, 0)) << "the highlighted theme applies at once";
    picker.selectionChanged(std::make_shared<OtherSearchBarItem>());
    EXPECT_EQ(background(), QColor(0, 0, 0)) << "another kind of item changes nothing";
    picker.searchBarClosed();
    EXPECT_EQ(background(), QColor(255, 255, 255)) << "dismissed: the configured theme again";
    // The highlight and the close make two requests between them. Only the second reloads the
    // theme, which replaces the previewed Night with the configured Day.
    EXPECT_EQ(reloads, (std::vector<bool>{false, true}));
    // Previewing must leave the user's file exactly as it was.
    EXPECT_EQ(conf(), "// mine\nbehavior {\n    relativeDate: true\n}\n");

    EXPECT_EQ(picker.choose(std::make_shared<OtherSearchBarItem>(), {}), SearchBarChosenResult::doNothing);
    picker.selectionChanged(theme("Night"));
    EXPECT_EQ(picker.choose(theme("Night"), {}), SearchBarChosenResult::close);
    // The same call that undid the preview above now keeps Night, because the configuration names
    // it since choose().
    picker.searchBarClosed();
    EXPECT_EQ(background(), QColor(0, 0, 0)) << "the chosen theme stays after closing";
    const auto text = conf();
    // Looks for fragments instead of the whole text: the comment and the other setting must
    // survive the edit, whatever layout the new theme line gets.
    EXPECT_NE(text.find("// mine"), std::string::npos) << text;
    EXPECT_NE(text.find("relativeDate: true"), std::string::npos) << text;
    EXPECT_NE(text.find("theme: \"Night\""), std::string::npos) << text;
    EXPECT_TRUE(shown.empty());
}

TEST_F(ThemePickerTest, AnUnparsableConfigurationStaysAsItIsAndTheConfiguredThemeComesBack) {
    folder.write("config/conf.nodra", "behavior { theme: \"Night\" }\n");
    makeManager();
    // Broken by hand after the last good read: the manager keeps the document it had.
    const std::string broken = "behavior { theme: \"Night\"\n// half typed\n";
    // Written after makeManager(), so the manager still holds the good document that names Night
    // while the file on disk lacks its closing brace.
    folder.write("config/conf.nodra", broken);
    auto picker = delegate();

    picker.selectionChanged(theme("Day"));
    // The bar closes even though the choice cannot be saved; the failure is reported through
    // shown.
    EXPECT_EQ(picker.choose(theme("Day"), {}), SearchBarChosenResult::close);
    picker.searchBarClosed();
    EXPECT_EQ(conf(), broken);
    ASSERT_EQ(shown.size(), 1u);
    // rfind() with position 0 tests for a prefix. The text after the colon describes the error and
    // is left open.
    EXPECT_EQ(
        shown.front().rfind("Can't save configuration file " + (folder / "config/conf.nodra") + ": ", 0), 0u)
        << shown.front();
    // Black is Night, the theme from the last good read, and not the previewed and chosen Day.
    EXPECT_EQ(background(), QColor(0, 0, 0)) << "the unsaved choice does not apply";
}

} // namespace
} // namespace tovra
