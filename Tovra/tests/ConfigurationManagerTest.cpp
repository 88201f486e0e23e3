#include "Tovra/Config/ConfigurationManager.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/Config/ConfigurationFileWriter.h"
#include "Tovra/Config/ConfigurationReloader.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/Configuration/ConfigurationKeyFactory.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/Theme/StyleConfiguration.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tovra {
namespace {

using test::readFile;
using test::TempFolder;
using F = ConfigurationKeyFactory;
using T = KeyDoc::TypeConstraints;

const auto textKey = F::stringKey("a", "text", std::string("key default"), std::nullopt);
const auto numberKey = F::intKey("a", "number", std::int64_t(7), std::nullopt);
const auto soundKey =
    F::nullableStringKey("a", "sound", std::optional<std::string>("key sound"), std::nullopt);

// A configuration folder and a resource folder in a temporary folder, and the failures the manager shows.
class ConfigurationManagerTest : public testing::Test {
protected:
    ConfigurationManagerTest() {
        resources("conf.nodra", "a { text: \"default file\", number: 1, sound: \"default sound\" }\n");
        resources("conf.default.nodra", "// Your settings\n");
        resources("favorites.default.nodra", "favorites: []\n");
    }

    std::string resources(const std::string& name, const std::string& text) {
        return folder.write("resources/" + name, text);
    }
    std::string user(const std::string& name, const std::string& text) {
        return folder.write("config/" + name, text);
    }
    std::string userPath(const std::string& name) const { return folder / ("config/" + name); }

    std::unique_ptr<ConfigurationManager> make() {
        ConfigurationManager::Locations locations{Path::get(folder / "config"),
                                                  Path::get(folder / "resources")};
        return std::make_unique<ConfigurationManager>(
            locations, [this](const std::exception_ptr& error, const QString& message) {
                shown.push_back(message.toStdString() + ": " + TovraError::from(error).description());
            });
    }

    TempFolder folder;
    std::vector<std::string> shown;
};

TEST_F(ConfigurationManagerTest, CreationMakesTheFoldersAndInstallsOnlyMissingFiles) {
    const auto manager = make();
    for (const char* name : {"", "/Plugins", "/Themes"})
        EXPECT_TRUE(std::filesystem::is_directory(folder / ("config" + std::string(name)))) << name;
    EXPECT_EQ(readFile(userPath("conf.nodra")), "// Your settings\n");
    EXPECT_EQ(readFile(userPath("favorites.nodra")), "favorites: []\n");
    struct stat info {};
    ASSERT_EQ(::stat(userPath("conf.nodra").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(shown.empty());

    // An existing empty file is the user's; a missing shipped copy is shown, not fatal.
    folder.write("config/conf.nodra", "");
    std::filesystem::remove(folder / "config/favorites.nodra");
    std::filesystem::remove(folder / "resources/favorites.default.nodra");
    const auto again = make();
    EXPECT_EQ(readFile(userPath("conf.nodra")), "");
    EXPECT_FALSE(std::filesystem::exists(userPath("favorites.nodra")));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Can't save favorites: No such file or directory");
}

TEST_F(ConfigurationManagerTest, ReloadsCountAndAFirstReadLoadsBothFiles) {
    user("conf.nodra", "a { text: \"user file\" }");
    auto manager = make();
    EXPECT_EQ(manager->counter(), 0);
    EXPECT_EQ(manager->get(textKey), "user file") << "read before any reload";
    EXPECT_EQ(manager->get(numberKey), 1);
    EXPECT_EQ(manager->counter(), 1) << "the first read counts like a reload";
    manager->reload();
    manager->reload();
    EXPECT_EQ(manager->counter(), 3) << "unchanged files still count";

    auto fresh = make();
    fresh->reload();
    EXPECT_EQ(fresh->counter(), 1);
    EXPECT_EQ(fresh->get(textKey), "user file");
    EXPECT_EQ(fresh->counter(), 1) << "a read after the reload reads the loaded documents";
    user("conf.nodra", "a { text: \"changed\" }");
    EXPECT_EQ(fresh->get(textKey), "user file") << "only a reload reads the files";
    fresh->reload();
    EXPECT_EQ(fresh->get(textKey), "changed");
}

TEST_F(ConfigurationManagerTest, EachKeyFallsBackOnItsOwn) {
    const std::string invalidUtf8 = "a { text: \"\xff\" }";
    const struct Case {
        const char* what;
        std::string userText; // empty: no conf.nodra
        std::string text;
        std::int64_t number;
        std::optional<std::string> sound;
        ConfigurationFileStatus status;
    } cases[] = {
        {"user values win", "a { text: \"mine\", number: 2, sound: \"mine\" }", "mine", 2, "mine",
         ConfigurationFileStatus::parsed},
        {"a mistyped value takes the default file's", "a { text: 5, number: \"two\" }", "default file", 1,
         "default sound", ConfigurationFileStatus::parsed},
        {"null on an optional text is no value", "a { sound: null }", "default file", 1, std::nullopt,
         ConfigurationFileStatus::parsed},
        {"a syntax error empties the user document", "a { text: \"mine\" ", "default file", 1,
         "default sound", ConfigurationFileStatus::syntaxError},
        {"a list root empties the user document", "[1, 2]", "default file", 1, "default sound",
         ConfigurationFileStatus::syntaxError},
        {"not UTF-8", invalidUtf8, "default file", 1, "default sound", ConfigurationFileStatus::notUtf8},
        {"a missing file", "", "default file", 1, "default sound", ConfigurationFileStatus::missing},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        auto manager = make();
        std::filesystem::remove(userPath("conf.nodra"));
        if (!item.userText.empty())
            user("conf.nodra", item.userText);
        manager->reload();
        EXPECT_EQ(manager->get(textKey), item.text);
        EXPECT_EQ(manager->get(numberKey), item.number);
        EXPECT_EQ(manager->get(soundKey), item.sound);
        EXPECT_EQ(manager->configurationStatus(), item.status);
        EXPECT_EQ(manager->counter(), 1) << "the counter moves whatever the file holds";
    }

    // Missing in both files: the key's own default.
    resources("conf.nodra", "");
    auto manager = make();
    manager->reload();
    EXPECT_EQ(manager->get(textKey), "key default");
    EXPECT_EQ(manager->get(numberKey), 7);
    EXPECT_EQ(manager->get(soundKey), "key sound");
    EXPECT_EQ(manager->read(ConfigurationKind::defaultConfiguration, textKey), std::nullopt);
}

TEST_F(ConfigurationManagerTest, WriteAndRemoveWalkObjectsOnly) {
    user("conf.nodra", "a { number: 5 }\nx: 1\n");
    auto manager = make();
    manager->reload();
    const auto before = manager->conf();
    const auto key3 = [](const char* first) {
        return F::stringKey(ConfigurationPath(), {first, "b", "c"}, std::string(), std::nullopt);
    };

    manager->set(ConfigurationKind::configuration, key3("x"), std::string("v"));
    EXPECT_EQ(manager->get(key3("x")), "") << "the first member holds a number: nothing is written";
    manager->set(ConfigurationKind::configuration, key3("new"), std::string("v"));
    EXPECT_EQ(manager->get(key3("new")), "v");
    const nodra::KeyPath made{"new", "b"};
    EXPECT_TRUE((*manager->conf())[made]->asObject()) << "objects are made on the way";
    EXPECT_FALSE((*before)[{"new"}]) << "a published document never changes";
    EXPECT_EQ(manager->counter(), 1) << "edits are not counted";

    manager->remove(ConfigurationKind::configuration, ConfigurationPath{"a", "missing", "number"});
    EXPECT_EQ(manager->get(numberKey), 5) << "a missing middle member changes nothing";
    manager->remove(ConfigurationKind::configuration, ConfigurationPath{"a", "number"});
    EXPECT_EQ(manager->get(numberKey), 1) << "removed from the user document: the default file's";

    manager->set(ConfigurationKind::defaultConfiguration, textKey, std::string("edited default"));
    EXPECT_EQ(manager->get(textKey), "edited default");
    EXPECT_EQ(readFile(userPath("conf.nodra")), "a { number: 5 }\nx: 1\n") << "only in memory";
}

TEST_F(ConfigurationManagerTest, SavingTheUserDocumentKeepsCommentsAndRefusesAnUnparsableFile) {
    user("conf.nodra", "// my settings\nbehavior {\n    theme: \"Dark\" // the dark one\n}\n");
    auto manager = make();
    manager->set(ConfigurationKind::configuration, StyleConfiguration::theme(), std::string("Commander"));
    manager->saveConfiguration();
    EXPECT_EQ(readFile(userPath("conf.nodra")),
              "// my settings\nbehavior {\n    theme: \"Commander\" // the dark one\n}\n");

    const std::string broken = "// my settings\nbehavior {\n    theme: \"Dark\"\n";
    user("conf.nodra", broken);
    manager->reload();
    manager->set(ConfigurationKind::configuration, StyleConfiguration::theme(), std::string("Commander"));
    try {
        manager->saveConfiguration();
        ADD_FAILURE() << "saved over a file with errors";
    } catch (const TovraError& error) {
        EXPECT_EQ(error.description(), "conf.nodra has errors and was not changed. Fix it and try again.");
    }
    EXPECT_FALSE(manager->saveConfigurationShowingErrors());
    EXPECT_EQ(readFile(userPath("conf.nodra")), broken) << "byte for byte";
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Can't save configuration: conf.nodra has errors and was not changed. Fix it and try "
                        "again.");

    // A missing file is written fresh.
    std::filesystem::remove(userPath("conf.nodra"));
    manager->reload();
    manager->set(ConfigurationKind::configuration, StyleConfiguration::theme(), std::string("Dark"));
    manager->saveConfiguration();
    manager->reload();
    EXPECT_EQ(manager->get(StyleConfiguration::theme()), "Dark");
}

TEST_F(ConfigurationManagerTest, SaveFileReplacesTheTargetOfALinkWithMode0600) {
    auto manager = make();
    const std::string real = folder.write("elsewhere/real.nodra", "old");
    ::chmod(real.c_str(), 0644);
    std::filesystem::remove(userPath("conf.nodra"));
    std::filesystem::create_symlink("../elsewhere/real.nodra", userPath("conf.nodra"));

    manager->saveFile(manager->configurationFile(), "new");
    EXPECT_TRUE(std::filesystem::is_symlink(userPath("conf.nodra"))) << "the link stays a link";
    EXPECT_EQ(readFile(real), "new");
    struct stat info {};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    for (const auto& entry : std::filesystem::directory_iterator(folder / "elsewhere"))
        EXPECT_EQ(entry.path().filename(), "real.nodra") << "no temporary file is left";

    // A dangling link: the file is made where it points.
    std::filesystem::remove(real);
    manager->saveFile(manager->configurationFile(), "fresh");
    EXPECT_TRUE(std::filesystem::is_symlink(userPath("conf.nodra")));
    EXPECT_EQ(readFile(real), "fresh");

    // A folder that cannot take the file: the error reaches the caller.
    const NodraFile nowhere(Path::get(folder / "missing/conf.nodra"), true);
    EXPECT_THROW(manager->saveFile(nowhere, "x"), TovraError);
}

std::vector<std::string> names(const std::vector<ThemeFile>& themes) {
    std::vector<std::string> result;
    for (const auto& theme : themes)
        result.push_back(theme.name());
    return result;
}

TEST_F(ConfigurationManagerTest, ThemeFilesSkipWhatIsNotANamedTheme) {
    user("Themes/a.theme", "name: \"A\"\nbase { background: #102030 }");
    user("Themes/upper.THEME", "name: \"Upper\"");
    user("Themes/nameless.theme", "base { background: #102030 }");
    user("Themes/number.theme", "name: 5");
    user("Themes/latin1.theme", "name: \"Caf\xe9\"");
    user("Themes/broken.theme", "name: \"Broken\"\nbase {");
    user("Themes/.theme", "name: \"Hidden\"");
    user("Themes/again.theme", "name: \"A\"");
    auto themes = names(ThemeFile::load(Path::get(folder / "config/Themes")));
    std::sort(themes.begin(), themes.end());
    EXPECT_EQ(themes, (std::vector<std::string>{"A", "A"})) << "two files with one name are both listed";
    EXPECT_TRUE(ThemeFile::load(Path::get(folder / "no such folder")).empty());
}

TEST_F(ConfigurationManagerTest, TheConfiguredThemeIsPickedByExactNameBuiltInFirst) {
    resources("Themes/light.theme", "name: \"Light\"\nbase { background: #FFFFFF, appearance: \"light\" }");
    user("Themes/dark.theme", "name: \"Night\"\nbase { background: #000000, appearance: \"dark\" }");
    user("Themes/light.theme", "name: \"Light\"\nbase { background: #FF0000 }");
    const struct {
        const char* configured;
        QColor background;
    } cases[] = {
        {"Night", QColor(0, 0, 0)},
        {"Light", QColor(255, 255, 255)}, // the built-in one, never the user's of the same name
        {"night", QColor(255, 255, 255)}, // case counts: the first theme
        {"Nowhere", QColor(255, 255, 255)},
    };
    for (const auto& item : cases) {
        user("conf.nodra", std::string("behavior { theme: \"") + item.configured + "\" }");
        auto manager = make();
        EXPECT_EQ(manager->theme().base().background, item.background) << item.configured;
        EXPECT_EQ(manager->counter(), 1) << "the first theme read loads the configuration";
    }

    auto manager = make();
    user("conf.nodra", "behavior { theme: \"Night\" }");
    manager->reloadTheme();
    const Theme& night = manager->theme();
    EXPECT_EQ(night.appearance(), ThemeAppearance::dark);
    manager->setTheme(Theme::fromNodra(*nodra::emptyConfig()));
    EXPECT_EQ(manager->theme().base().background, QColor(Qt::white)) << "a preview replaces the theme";
    EXPECT_EQ(night.base().background, QColor(0, 0, 0)) << "a theme handed out stays valid";
    manager->reloadTheme();
    EXPECT_EQ(manager->theme().base().background, QColor(0, 0, 0)) << "until the next theme reload";
}

TEST_F(ConfigurationManagerTest, AReplacedThemeIsReleasedOnceNoOneHoldsIt) {
    auto manager = make();
    const std::weak_ptr<const Theme> first = manager->sharedTheme();
    manager->setTheme(Theme::fromNodra(*nodra::emptyConfig()));
    const std::shared_ptr<const Theme> held = manager->sharedTheme();
    for (int preview = 0; preview < 3; ++preview) {
        manager->reloadTheme();
        manager->setTheme(Theme::fromNodra(*nodra::emptyConfig()));
    }
    const std::weak_ptr<const Theme> current = manager->sharedTheme();
    EXPECT_FALSE(first.expired()) << "the main thread's work may still use a reference";

    platform::MainQueue::shared().drain();
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(held.use_count(), 1) << "kept by its holder alone";
    EXPECT_EQ(held->base().background, QColor(Qt::white));
    EXPECT_EQ(current.lock(), manager->sharedTheme());
}

// Runs body in a child process; its exit status.
template <class Body> int inChild(Body&& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST_F(ConfigurationManagerTest, AWriteBeyondTheFileSizeLimitFailsAndKeepsTheFile) {
    const std::string path = user("conf.nodra", "old text");
    const std::string big(64 * 1024, 'x');
    const int status = inChild([&] {
        std::signal(SIGXFSZ, SIG_IGN); // the write then fails with EFBIG
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            ConfigurationFileWriter::write(Path::get(path), big);
        } catch (const TovraError& error) {
            return error.code() == EFBIG ? 0 : 2;
        }
        return 1;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error; 2: another error";
    EXPECT_EQ(readFile(path), "old text");
    for (const auto& entry : std::filesystem::directory_iterator(folder / "config"))
        EXPECT_EQ(entry.path().filename(), "conf.nodra") << "no temporary file is left";
}

TEST_F(ConfigurationManagerTest, AKilledWriterLeavesTheOldOrTheNewFile) {
    const std::string oldText(200 * 1024, 'o');
    const std::string newText(300 * 1024, 'n');
    const std::string path = user("conf.nodra", oldText);
    for (int round = 0; round < 5; ++round) {
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe[0]);
            for (int save = 0;; ++save) {
                ConfigurationFileWriter::write(Path::get(path), save % 2 ? oldText : newText);
                if (save == 0)
                    (void)::write(pipe[1], "x", 1); // killed while saving again and again
            }
        }
        ::close(pipe[1]);
        char ready;
        ASSERT_EQ(::read(pipe[0], &ready, 1), 1);
        ::close(pipe[0]);
        ::usleep(1000 * round);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string text = readFile(path);
        EXPECT_TRUE(text == oldText || text == newText)
            << "round " << round << ": " << text.size() << " bytes";
    }
}

TEST_F(ConfigurationManagerTest, ReadsFromManyThreadsDuringReloadsAndEdits) {
    user("conf.nodra", "a { text: \"one\" }");
    auto manager = make();
    // Loaded before the readers start: a first load by a reader could otherwise meet the rewrite below
    // halfway (the test writes the file in place) and publish an empty document for a moment.
    ASSERT_EQ(manager->get(textKey), "one");
    std::atomic<bool> done = false;
    std::atomic<int> wrong = 0;
    std::vector<std::thread> readers;
    for (int index = 0; index < 8; ++index) {
        readers.emplace_back([&] {
            while (!done) {
                const std::string text = manager->get(textKey);
                if (text != "one" && text != "two" && text != "three")
                    ++wrong;
                (void)manager->theme();
                (void)manager->counter();
            }
        });
    }
    for (int round = 0; round < 200; ++round) {
        user("conf.nodra", round % 2 ? "a { text: \"one\" }" : "a { text: \"two\" }");
        manager->reload();
        manager->set(ConfigurationKind::configuration, textKey, std::string("three"));
        if (round % 10 == 0)
            manager->reloadTheme();
    }
    done = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(wrong, 0);
}

// Holds the background work of reloads until the test runs it, each item on a thread of its own.
class HeldBackgroundQueue final : public platform::DispatchQueue {
public:
    void async(platform::WorkItem item) override { m_items.push_back(std::move(item)); }
    std::string label() const override { return "held"; }
    std::size_t size() const { return m_items.size(); }
    // Runs the item queued at position index (counting from the first) and waits for it.
    void run(std::size_t index) {
        auto item = std::exchange(m_items.at(index), {});
        ASSERT_TRUE(item) << "run twice";
        std::thread(std::move(item)).join();
    }

private:
    std::vector<platform::WorkItem> m_items;
};

class ConfigurationReloaderTest : public ConfigurationManagerTest {
protected:
    void SetUp() override {
        drainMain();
        m_previous = Internal::replaceExecutorBackgroundQueue(&queue);
    }
    void TearDown() override {
        Internal::replaceExecutorBackgroundQueue(m_previous);
        drainMain();
    }
    static void drainMain() { platform::MainQueue::shared().drain(); }

    HeldBackgroundQueue queue;

private:
    platform::DispatchQueue* m_previous = nullptr;
};

TEST_F(ConfigurationReloaderTest, ReadsOffTheMainThreadAndAppliesOnIt) {
    user("conf.nodra", "a { text: \"before\" }");
    std::shared_ptr<ConfigurationManager> manager = make();
    manager->reload();
    std::vector<std::string> applied;
    ConfigurationReloader reloader(manager, [&] {
        EXPECT_TRUE(platform::MainQueue::isMainThread());
        applied.push_back(manager->get(textKey));
    });

    user("conf.nodra", "a { text: \"changed\" }");
    reloader.request(false);
    drainMain();
    EXPECT_EQ(manager->get(textKey), "before") << "the request reads nothing on the main thread";
    ASSERT_EQ(queue.size(), 1u);
    queue.run(0);
    EXPECT_EQ(manager->get(textKey), "before") << "the result is applied on the main thread only";
    // What is applied is what the background read found, not the file as it is now.
    user("conf.nodra", "a { text: \"too late\" }");
    drainMain();
    EXPECT_EQ(applied, (std::vector<std::string>{"changed"}));
    EXPECT_EQ(manager->get(textKey), "changed");
    EXPECT_EQ(manager->counter(), 2);
}

TEST_F(ConfigurationReloaderTest, ANewerRequestSupersedesAReadInFlight) {
    user("Themes/night.theme", "name: \"Night\"\nbase { background: #000000 }");
    user("Themes/day.theme", "name: \"Day\"\nbase { background: #FFFFFF }");
    std::shared_ptr<ConfigurationManager> manager = make();
    manager->reload();
    std::vector<std::string> applied;
    auto reloader =
        std::make_unique<ConfigurationReloader>(manager, [&] { applied.push_back(manager->get(textKey)); });

    // The older read ends first; its result is dropped when it arrives.
    user("conf.nodra", "a { text: \"older\" }");
    reloader->request(false);
    queue.run(0);
    user("conf.nodra", "a { text: \"newer\" }\nbehavior { theme: \"Night\" }");
    reloader->request(true);
    queue.run(1);
    drainMain();
    EXPECT_EQ(applied, (std::vector<std::string>{"newer"}));
    EXPECT_EQ(manager->theme().base().background, QColor(0, 0, 0));

    // The newer read ends first; it also reads the theme that the request it superseded asked for.
    user("conf.nodra", "a { text: \"stale\" }");
    reloader->request(true);
    user("conf.nodra", "a { text: \"newest\" }\nbehavior { theme: \"Day\" }");
    reloader->request(false);
    queue.run(3);
    drainMain();
    user("conf.nodra", "a { text: \"stale\" }");
    queue.run(2);
    drainMain();
    EXPECT_EQ(applied, (std::vector<std::string>{"newer", "newest"}));
    EXPECT_EQ(manager->get(textKey), "newest");
    EXPECT_EQ(manager->theme().base().background, QColor(255, 255, 255));
    EXPECT_EQ(manager->counter(), 3) << "dropped results are not counted";

    // A result that arrives after the reloader is gone is dropped.
    reloader->request(false);
    queue.run(4);
    reloader.reset();
    drainMain();
    EXPECT_EQ(applied.size(), 2u);
    EXPECT_EQ(manager->counter(), 3);
}

} // namespace
} // namespace tovra
