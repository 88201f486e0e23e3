/*
 * Tests of the configuration manager run against real files in temporary folders: reading and
 * falling back, editing in memory, saving, themes, watching and background reloads. A test usually
 * writes files, makes a manager, reloads it and compares what the keys return with what the disk
 * holds. Edits stay in memory until a save, and a changed file is seen at the next reload, so the
 * order of these calls is part of what is checked. Failing or killed writes run in child
 * processes, so that limits and signals do not touch the test program. The reloader tests hold the
 * background work in a queue and drain the main queue by hand, which makes the order of reads and
 * results exact.
 */
#include "Tovra/Config/ConfigurationManager.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/FileEvents/FileEvents.h"
#include "Platform/Log/Log.h"
#include "Platform/tests/OrdinaryUser.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/Config/ConfigurationFileWriter.h"
#include "Tovra/Config/ConfigurationFolderWatcher.h"
#include "Tovra/Config/ConfigurationReloader.h"
#include "Tovra/tests/LocalFileSystemForTests.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/Configuration/ConfigurationKeyFactory.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/Theme/StyleConfiguration.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tovra {
namespace {

using namespace std::chrono_literals;
using test::readFile;
using test::TempFolder;
using F = ConfigurationKeyFactory;
using T = KeyDoc::TypeConstraints;

// The defaults of the keys differ from the values in the default file that the fixture writes, so
// a result tells which level answered: for this key "default file" comes from the file and "key
// default" from the key itself.
const auto textKey = F::stringKey("a", "text", std::string("key default"), std::nullopt);
// Here 1 means the default file answered and 7 means the key did.
const auto numberKey = F::intKey("a", "number", std::int64_t(7), std::nullopt);
// A nullable key can also answer with no value at all, which is a third outcome beside a text from
// a file and the key's own default.
const auto soundKey =
    F::nullableStringKey("a", "sound", std::optional<std::string>("key sound"), std::nullopt);

// A configuration folder and a resource folder in a temporary folder, and the failures the manager shows.
class ConfigurationManagerTest : public testing::Test {
protected:
    // The file system has to be installed before a test saves. conf.nodra among the resources
    // supplies fallback values, while the two *.default.nodra files are the texts copied into the
    // configuration folder when the user's files are missing.
    ConfigurationManagerTest() {
        // Saving follows links with File::canonicalize, over the framework's local file system.
        test::installLocalFileSystem();
        // These three values are what a key returns when the user's document gives nothing usable
        // for it.
        resources("conf.nodra", "a { text: \"default file\", number: 1, sound: \"default sound\" }\n");
        resources("conf.default.nodra", "// Your settings\n");
        resources("favorites.default.nodra", "favorites: []\n");
    }

    // Writes a file into the resource folder and returns its path. A second call for the same name
    // replaces the text, which some tests use to empty the default file.
    std::string resources(const std::string& name, const std::string& text) {
        return folder.write("resources/" + name, text);
    }
    // Writes a file into the user's configuration folder in place, so writing to a name that is a
    // link or a FIFO would go to whatever stands there. Tests that use such entries remove them
    // first.
    std::string user(const std::string& name, const std::string& text) {
        return folder.write("config/" + name, text);
    }
    std::string userPath(const std::string& name) const { return folder / ("config/" + name); }

    // Makes a manager over the two folders. Creating it already touches the disk, since it
    // installs missing files, so a test that needs conf.nodra to be absent has to remove it after
    // this call. The callback keeps a pointer to the fixture, and the manager must therefore not
    // outlive it.
    std::unique_ptr<ConfigurationManager> make(const std::string& configurationFolder = "config") {
        ConfigurationManager::Locations locations{Path::get(folder / configurationFolder),
                                                  Path::get(folder / "resources")};
        return std::make_unique<ConfigurationManager>(
            locations, [this](const std::exception_ptr& error, const QString& message) {
                // Joins the message and the error's description, so one comparison covers both
                // what was attempted and why it failed.
                shown.push_back(message.toStdString() + ": " + TovraError::from(error).description());
            });
    }

    TempFolder folder;
    // Collects failures from all managers of one test, in the order shown. A test with two
    // managers therefore counts both together.
    std::vector<std::string> shown;
};

// Checks the first start on an empty folder and then a second start on a folder the user has
// changed.
TEST_F(ConfigurationManagerTest, CreationMakesTheFoldersAndInstallsOnlyMissingFiles) {
    const auto manager = make();
    for (const char* name : {"", "/Plugins", "/Themes"})
        EXPECT_TRUE(std::filesystem::is_directory(folder / ("config" + std::string(name)))) << name;
    EXPECT_EQ(readFile(userPath("conf.nodra")), "// Your settings\n");
    EXPECT_EQ(readFile(userPath("favorites.nodra")), "favorites: []\n");
    struct stat info {};
    ASSERT_EQ(::stat(userPath("conf.nodra").c_str(), &info), 0);
    // The mask drops the file type bits, which st_mode also holds. The installed copy is readable
    // and writable by its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(shown.empty());

    // An existing empty file is the user's; a missing shipped copy is shown, not fatal.
    folder.write("config/conf.nodra", "");
    // The user's copy and the shipped one both go, so the next manager has to install the file but
    // finds nothing to copy.
    std::filesystem::remove(folder / "config/favorites.nodra");
    std::filesystem::remove(folder / "resources/favorites.default.nodra");
    const auto again = make();
    EXPECT_EQ(readFile(userPath("conf.nodra")), "");
    EXPECT_FALSE(std::filesystem::exists(userPath("favorites.nodra")));
    // The first manager had shown nothing, so the single entry comes from the second one, and its
    // constructor still finished.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0],
              "Can't save favorites file " + userPath("favorites.nodra") + ": No such file or directory");
}

// The counter tells how many times the documents were loaded. It starts at 0, and a first read
// without a reload has to load them and count as one.
TEST_F(ConfigurationManagerTest, ReloadsCountAndAFirstReadLoadsBothFiles) {
    user("conf.nodra", "a { text: \"user file\" }");
    auto manager = make();
    EXPECT_EQ(manager->counter(), 0);
    EXPECT_EQ(manager->get(textKey), "user file") << "read before any reload";
    // The user's file has no number, so the default file's 1 answers. This shows that the first
    // read loaded that file too.
    EXPECT_EQ(manager->get(numberKey), 1);
    EXPECT_EQ(manager->counter(), 1) << "the first read counts like a reload";
    manager->reload();
    manager->reload();
    // One load by the first read and two reloads make 3. The counter does not depend on whether
    // the content changed.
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

// Each key looks through the user's document, then the default file, then its own default,
// independently of the other keys. One bad value therefore does not spoil its neighbours, while a
// file that fails to parse as a whole gives nothing for any of the three keys.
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
        // The manager has just installed a copy if the file was missing, and otherwise the file of
        // the previous case is still there. Removing it after the creation gives the "missing"
        // case a folder that really has no file.
        std::filesystem::remove(userPath("conf.nodra"));
        if (!item.userText.empty())
            user("conf.nodra", item.userText);
        manager->reload();
        EXPECT_EQ(manager->get(textKey), item.text);
        EXPECT_EQ(manager->get(numberKey), item.number);
        // For "sound: null" the result is no value and not "default sound": null on a nullable key
        // is an answer and stops the fallback. In the same case text and number are absent, so
        // they do fall back to the default file.
        EXPECT_EQ(manager->get(soundKey), item.sound);
        EXPECT_EQ(manager->configurationStatus(), item.status);
        EXPECT_EQ(manager->counter(), 1) << "the counter moves whatever the file holds";
    }

    // Missing in both files: the key's own default.
    resources("conf.nodra", "");
    // The last case left no conf.nodra, so this manager installs the shipped copy, which holds
    // nothing but a comment. With the default file emptied as well, neither document has a value
    // for the keys.
    auto manager = make();
    manager->reload();
    EXPECT_EQ(manager->get(textKey), "key default");
    EXPECT_EQ(manager->get(numberKey), 7);
    EXPECT_EQ(manager->get(soundKey), "key sound");
    // Reading one document directly gives no value where it has none. The key's own default
    // belongs to get, which goes through all the levels.
    EXPECT_EQ(manager->read(ConfigurationKind::defaultConfiguration, textKey), std::nullopt);
}

// Edits follow the key path through objects. Writing makes missing objects on the way but does not
// replace a value of another type, and removing stops where the path ends.
TEST_F(ConfigurationManagerTest, WriteAndRemoveWalkObjectsOnly) {
    user("conf.nodra", "a { number: 5 }\nx: 1\n");
    auto manager = make();
    manager->reload();
    // Keeps the document as it was before the edits. An edit publishes a new document, so this one
    // must still lack "new" at the end, and a reader holding it is not disturbed.
    const auto before = manager->conf();
    // Gives a key with three members and an empty default, for example x.b.c. With "x: 1" in the
    // file the walk meets a number at the first step, and with "new" it has to create two objects.
    const auto key3 = [](const char* first) {
        return F::stringKey(ConfigurationPath(), {first, "b", "c"}, std::string(), std::nullopt);
    };

    manager->set(ConfigurationKind::configuration, key3("x"), std::string("v"));
    EXPECT_EQ(manager->get(key3("x")), "") << "the first member holds a number: nothing is written";
    manager->set(ConfigurationKind::configuration, key3("new"), std::string("v"));
    EXPECT_EQ(manager->get(key3("new")), "v");
    // The path to the inner object, new.b, which no one wrote explicitly.
    const nodra::KeyPath made{"new", "b"};
    EXPECT_TRUE((*manager->conf())[made]->asObject()) << "objects are made on the way";
    EXPECT_FALSE((*before)[{"new"}]) << "a published document never changes";
    EXPECT_EQ(manager->counter(), 1) << "edits are not counted";

    manager->remove(ConfigurationKind::configuration, ConfigurationPath{"a", "missing", "number"});
    EXPECT_EQ(manager->get(numberKey), 5) << "a missing middle member changes nothing";
    manager->remove(ConfigurationKind::configuration, ConfigurationPath{"a", "number"});
    // After the removal the user's 5 is gone and the lookup goes on to the default file, which has
    // 1.
    EXPECT_EQ(manager->get(numberKey), 1) << "removed from the user document: the default file's";

    // The default document can be edited too. The user's document has no text here, so the edited
    // value shows through get.
    manager->set(ConfigurationKind::defaultConfiguration, textKey, std::string("edited default"));
    EXPECT_EQ(manager->get(textKey), "edited default");
    EXPECT_EQ(readFile(userPath("conf.nodra")), "a { number: 5 }\nx: 1\n") << "only in memory";
}

// A save changes the edited value inside the existing text and keeps comments and layout around
// it. If the text cannot be parsed there is no place to put the value, so the save is refused and
// the file stays as it is.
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
        // The alert names the line, as Add to Favorites' does.
        EXPECT_EQ(
            error.description(),
            "conf.nodra has errors and was not changed (line 4: Expected '}' to close the object opened "
            "on line 2, found the end of the text). Fix it and try again.");
    }
    // The variant that shows errors returns false where saveConfiguration throws, and hands the
    // same description to the callback with the path in front.
    EXPECT_FALSE(manager->saveConfigurationShowingErrors());
    EXPECT_EQ(readFile(userPath("conf.nodra")), broken) << "byte for byte";
    // The first attempt threw to its caller and showed nothing, so only the second one is listed.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Can't save configuration file " + userPath("conf.nodra") +
                            ": conf.nodra has errors and was not changed (line 4: Expected '}' to close the "
                            "object opened on line 2, found the end of the text). Fix it and try again.");

    // A missing file is written fresh.
    std::filesystem::remove(userPath("conf.nodra"));
    // The document is reloaded so that it no longer reflects the broken file before the new value
    // is set.
    manager->reload();
    manager->set(ConfigurationKind::configuration, StyleConfiguration::theme(), std::string("Dark"));
    manager->saveConfiguration();
    manager->reload();
    EXPECT_EQ(manager->get(StyleConfiguration::theme()), "Dark");
}

// A save through a symbolic link has to write the file the link leads to. Replacing the link
// itself would cut the user's file off from the place where it is kept.
TEST_F(ConfigurationManagerTest, SaveFileReplacesTheTargetOfALinkKeepingItsMode) {
    auto manager = make();
    const std::string real = folder.write("elsewhere/real.nodra", "old");
    ::chmod(real.c_str(), 0644);
    // The manager installed a regular file under this name, and a link cannot be created over an
    // existing entry.
    std::filesystem::remove(userPath("conf.nodra"));
    std::filesystem::create_symlink("../elsewhere/real.nodra", userPath("conf.nodra"));

    manager->saveFile(manager->configurationFile(), "new");
    EXPECT_TRUE(std::filesystem::is_symlink(userPath("conf.nodra"))) << "the link stays a link";
    EXPECT_EQ(readFile(real), "new");
    struct stat info {};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    // A lock file beside the target may remain. Other names would be remains of the write.
    for (const auto& entry : std::filesystem::directory_iterator(folder / "elsewhere"))
        if (entry.path().filename() != ".real.nodra.lock") {
            EXPECT_EQ(entry.path().filename(), "real.nodra") << "no temporary file is left";
        }

    // A dangling link: the file is made where it points, with 0600.
    std::filesystem::remove(real);
    manager->saveFile(manager->configurationFile(), "fresh");
    EXPECT_TRUE(std::filesystem::is_symlink(userPath("conf.nodra")));
    EXPECT_EQ(readFile(real), "fresh");
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A folder that cannot take the file: the error reaches the caller.
    const NodraFile nowhere(Path::get(folder / "missing/conf.nodra"), true);
    // The parent folder does not exist, so there is nowhere to make the file, and saveFile itself
    // throws instead of using the callback.
    EXPECT_THROW(manager->saveFile(nowhere, "x"), TovraError);
}

// Writes the file in place, as an editor that keeps its inode does.
void overwrite(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A save has to start from what the file holds at that moment, not from the text read at the last
// reload. Each case lays out files, reloads, changes the file by hand if needed, sets the theme
// and saves, then compares the text, the mode and the error.
TEST_F(ConfigurationManagerTest, AProgrammaticSaveNeverLosesWhatTheFileHolds) {
    const std::string dark = "behavior {\n    theme: \"Dark\"\n}\n";
    // The added list object is the part that the manager has not read when it saves. Losing it
    // would mean that the save wrote the older text.
    const std::string handEdited = dark + "list {\n    relativeDate: false\n}\n";
    const std::string broken = "behavior {\n    theme: \"Dark\"\n";
    const std::string unparsable = "conf.nodra has errors and was not changed (line 3: Expected '}' to close "
                                   "the object opened on line 1, "
                                   "found the end of the text). Fix it and try again.";
    struct Case {
        const char* what;
        // Lays out the files; gives the configuration folder and the file conf.nodra leads to.
        std::function<std::pair<std::string, std::string>(TempFolder&)> arrange;
        // What is done by hand after the reload.
        std::function<void(const std::string& file)> byHand;
        // The saved text, or the error that refused the save.
        std::string text;
        // Empty means that the save has to succeed.
        std::string error = {};
        // The test's files are made 0644.
        unsigned mode = 0644;
        // Root may write a file whatever its mode, so a refusal because of permissions can be seen
        // only without root's rights.
        bool asOrdinaryUser = false;
    } const cases[] = {
        {"a hand edit after the reload survives",
         [&](TempFolder& tmp) {
             return std::pair{"config", tmp.write("config/conf.nodra", dark)};
         },
         [&](const std::string& file) { overwrite(file, handEdited); },
         "behavior {\n    theme: \"Commander\"\n}\nlist {\n    relativeDate: false\n}\n"},
        {"a file broken after the reload is refused",
         [&](TempFolder& tmp) {
             return std::pair{"config", tmp.write("config/conf.nodra", dark)};
         },
         [&](const std::string& file) { overwrite(file, broken); }, broken, unparsable},
        {"a file made by hand after a reload that found none is kept",
         [&](TempFolder& tmp) {
             // Makes the folder without the file. The loop notices that the file is missing and
             // removes the copy installed by the manager before it reloads.
             std::filesystem::create_directories(tmp / "config");
             return std::pair{"config", tmp / "config/conf.nodra"};
         },
         [&](const std::string& file) { overwrite(file, handEdited); },
         "behavior {\n    theme: \"Commander\"\n}\nlist {\n    relativeDate: false\n}\n"},
        {"\"..\" in a link of a linked folder leads to the real file",
         [&](TempFolder& tmp) {
             // The folder cfg/app is a link to store/app, and conf.nodra in it points to
             // ../shared/conf.nodra. The ".." counts from the real folder, which gives
             // store/shared/conf.nodra. Shortening the path as text would give
             // cfg/shared/conf.nodra, a wrong place.
             const auto real = tmp.write("store/shared/conf.nodra", dark);
             std::filesystem::create_directories(tmp / "store/app");
             std::filesystem::create_directories(tmp / "cfg");
             std::filesystem::create_symlink("../store/app", tmp / "cfg/app");
             std::filesystem::create_symlink("../shared/conf.nodra", tmp / "store/app/conf.nodra");
             return std::pair{"cfg/app", real};
         },
         nullptr, "behavior {\n    theme: \"Commander\"\n}\n"},
        {"a 0640 file stays 0640",
         [&](TempFolder& tmp) {
             const auto file = tmp.write("config/conf.nodra", dark);
             ::chmod(file.c_str(), 0640);
             return std::pair{"config", file};
         },
         nullptr, "behavior {\n    theme: \"Commander\"\n}\n", "", 0640},
        {"a read-only file of an ordinary user is refused",
         [&](TempFolder& tmp) {
             const auto file = tmp.write("config/conf.nodra", dark);
             ::chmod(file.c_str(), 0444);
             // As root, the files are handed to the ordinary user and the temporary folder is
             // opened for passing through. Without this the save could fail because of the folder
             // or the owner and not because of the 0444 mode.
             if (::geteuid() == 0) {
                 ::chmod(tmp.path().c_str(), 0755);
                 for (const auto& path : {tmp / "config", file})
                     (void)::chown(path.c_str(), 65534, 65534);
             }
             return std::pair{"config", file};
         },
         nullptr, dark, "Permission denied", 0444, true},
        {"a hard-linked file keeps both names in step",
         [&](TempFolder& tmp) {
             const auto file = tmp.write("config/conf.nodra", dark);
             // The path returned is the second name, so the checks below read the text through a
             // name that the manager does not know. Replacing conf.nodra with a new file would
             // leave the old text there.
             std::filesystem::create_hard_link(file, tmp / "home.nodra");
             return std::pair{"config", tmp / "home.nodra"};
         },
         nullptr, "behavior {\n    theme: \"Commander\"\n}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder tmp;
        const auto [configurationFolder, file] = c.arrange(tmp);
        // Asked before the manager exists, because creating the manager installs a missing file
        // and would hide the difference.
        const bool missing = !std::filesystem::exists(file);
        ConfigurationManager manager({Path::get(tmp / configurationFolder), Path::get(folder / "resources")},
                                     [](auto&&...) {});
        // The default copy installed in place of a missing file goes before the reload.
        if (missing)
            std::filesystem::remove(file);
        manager.reload();
        if (c.byHand)
            c.byHand(file);
        // Edits the document from the reload, which by now may be older than the file.
        manager.set(ConfigurationKind::configuration, StyleConfiguration::theme(), std::string("Commander"));
        std::string error;
        if (c.asOrdinaryUser) {
            // The error's code, 0 for none.
            const auto ran = platform::test::asOrdinaryUser([&](std::string&) {
                try {
                    manager.saveConfiguration();
                    // The status carries just a number, so the error travels as its code and is
                    // turned back into text below.
                    return 0;
                } catch (const TovraError& error) {
                    return static_cast<int>(error.code());
                }
            });
            // No result means that the system does not let the test change its user. The case is
            // left out and the others go on.
            if (!ran) {
                std::cout << "skipped: cannot run as an ordinary user\n";
                continue;
            }
            error = ran->status == 0 ? "" : TovraError::posixRaw(ran->status).description();
        } else {
            try {
                manager.saveConfiguration();
            } catch (const TovraError& thrown) {
                error = thrown.description();
            }
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(readFile(file), c.text);
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.mode);
        // After a successful save the file must parse again and give the new value. After a
        // refused one there is nothing new to read back.
        if (error.empty()) {
            manager.reload();
            EXPECT_EQ(manager.get(StyleConfiguration::theme()), "Commander");
        }
        // Exists only if the ".." of the linked folder case was resolved as text. In the other
        // cases the check holds trivially.
        EXPECT_FALSE(std::filesystem::exists(tmp / "cfg/shared")) << "no stray file";
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(file).parent_path()))
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << "left behind";
    }
}

// A file with several names cannot be replaced by renaming a new file over it, since the other
// names would keep the old inode. The same inode and a link count of 2 show that the bytes were
// written into the existing file.
TEST_F(ConfigurationManagerTest, AHardLinkedFileIsWrittenInPlace) {
    const auto file = user("conf.nodra", "behavior {\n    theme: \"Dark\"\n}\n");
    std::filesystem::create_hard_link(file, folder / "other.nodra");
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    auto manager = make();
    manager->saveFile(manager->configurationFile(), "new");
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(readFile(folder / "other.nodra"), "new");
}

// An unusable file gives a problem text with its name and, where known, the line. What happens to
// the values depends on the moment: at the start there is nothing earlier to keep and the default
// file answers, while a later reload keeps the settings of the last file that parsed.
TEST_F(ConfigurationManagerTest, AFileWithAnErrorIsNamedAndALiveReloadKeepsTheSettingsBefore) {
    const std::string conf = userPath("conf.nodra");
    // Wraps a text into a function that writes it. The bytes are moved into the inner function,
    // because the parameter is gone by the time a case runs it.
    const auto text = [&](std::string bytes) {
        return [&, bytes = std::move(bytes)] { user("conf.nodra", bytes); };
    };
    // A valid setting of 20 bytes followed by as many spaces as the limit allows, so the file is
    // 20 bytes too large. Its value "large" must not appear in any result.
    const std::string tooLarge =
        "a { text: \"large\" }\n" + std::string(ConfigurationFileReader::maxFileSize, ' ');
    struct Case {
        const char* what;
        // Puts the file with the error in place.
        std::function<void()> make;
        std::string problem;
        // Readable by root: the test then reads it as nobody.
        bool onlyRootReads = false;
    } const cases[] = {
        {"a syntax error", text("// mine\na {\n    text: \"half\n"),
         "conf.nodra: line 3: Unterminated string: expected '\"' before the end of the line"},
        {"a list in place of the keys", text("// mine\n\n[1, 2]\n"),
         "conf.nodra: line 3: Expected a key, found '['"},
        {"not UTF-8", text("a {\n    text: \"caf\xe9\"\n}\n"), "conf.nodra: line 2: The text is not UTF-8"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(conf.c_str(), 0600), 0); },
         "conf.nodra: The file can't be read: it is a FIFO, not a regular file"},
        {"mode 0000",
         [&] {
             user("conf.nodra", "a { text: \"hidden\" }\n");
             ::chmod(conf.c_str(), 0);
         },
         "conf.nodra: The file can't be read: Permission denied", true},
        {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", conf); },
         "conf.nodra: The file can't be read: it is a device, not a regular file"},
        {"over the size limit", text(tooLarge),
         "conf.nodra: The file is larger than 4 MiB (" + std::to_string(tooLarge.size()) +
             " bytes) and was not read"},
    };
    // When the test runs as root, one case repeats the steps as an ordinary user. That user has to
    // pass through the folders, read the resources, and create and remove conf.nodra.
    if (::geteuid() == 0) {
        // Where nobody may read the files, and write conf.nodra.
        std::filesystem::create_directories(folder / "config");
        for (const auto& path : {folder.path(), folder / "config", folder / "resources"})
            ::chmod(path.c_str(), 0755);
        (void)::chown((folder / "config").c_str(), 65534, 65534);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The value of the key and the problem shown, as read at start-up, at a live reload after a file
        // that parsed, and at a reload read in the background.
        const auto observe = [&] {
            std::string seen;
            const auto look = [&](const char* when, const ConfigurationManager& manager) {
                seen += std::string(when) + ": " + manager.get(textKey) + " | " +
                        manager.configurationProblem() + "\n";
            };
            // The entry is removed before another is made, because the name may hold a FIFO or a
            // link to a device. Removing a link does not touch what it leads to.
            std::filesystem::remove(conf);
            c.make();
            auto manager = make();
            manager->reload();
            look("start-up", *manager);

            // Writing without this removal would block on the FIFO, which has no reader, or send
            // the text into /dev/zero.
            std::filesystem::remove(conf);
            user("conf.nodra", "a { text: \"mine\" }\n");
            manager->reload();
            look("parsed", *manager);
            std::filesystem::remove(conf);
            // The same bad file again, but now over a manager that has settings from a file that
            // parsed.
            c.make();
            manager->reload();
            look("live", *manager);
            // Reading and applying are separate steps here, as a background reload uses them. The
            // outcome has to match the direct reload.
            manager->apply(manager->readFiles(true));
            look("background", *manager);
            return seen;
        };
        std::optional<std::string> seen;
        if (!c.onlyRootReads) {
            seen = observe();
        } else if (const auto ran = platform::test::asOrdinaryUser([&](std::string& output) {
                       output = observe();
                       return 0;
                   })) {
            EXPECT_EQ(ran->status, 0);
            seen = ran->output;
        } else {
            std::cout << "skipped: cannot read as an ordinary user\n";
            continue;
        }
        // The "parsed" line ends right after the bar: a file that parses clears the problem.
        // "live" and "background" show the kept value together with the new problem.
        EXPECT_EQ(*seen, "start-up: default file | " + c.problem + "\nparsed: mine | \nlive: mine | " +
                             c.problem + "\nbackground: mine | " + c.problem + "\n");
    }
    std::filesystem::remove(conf);
    user("conf.nodra", "a {\n");
    auto manager = make();
    // Starts with an error, so the reload after the correction has a problem to clear.
    manager->reload();
    user("conf.nodra", "a { text: \"fixed\" }\n");
    manager->reload();
    EXPECT_EQ(manager->get(textKey), "fixed");
    EXPECT_EQ(manager->configurationProblem(), "");
}

// The watcher has to follow the link, since a change to the target does not alter the folder that
// holds the link. Changes are still reported under the path of the link, the one the caller knows.
TEST_F(ConfigurationManagerTest, AConfigurationFileThatIsALinkIsFollowedWhereItLeads) {
    platform::FileEvents events;
    LocalFileSystemImpl::Options options;
    options.events = &events;
    const auto files = std::make_shared<LocalFileSystemImpl>(Path::get(folder / "caches"), options);
    const auto target = folder.write("dotfiles/conf.nodra", "a { text: \"one\" }\n");
    // Exists from the start, so that the last case can turn the link to it and then change it.
    folder.write("other/conf.nodra", "");
    std::filesystem::create_directories(folder / "config");
    const std::string conf = userPath("conf.nodra");
    std::filesystem::create_symlink("../dotfiles/conf.nodra", conf);

    std::vector<std::string> changed;
    ConfigurationFolderWatcher watcher(files, Path::get(folder / "config"), Path::get(conf),
                                       [&](const std::string& path) { changed.push_back(path); });
    watcher.start();
    EXPECT_EQ(watcher.watchedTarget(), target);

    struct Case {
        const char* what;
        std::function<void()> edit;
        std::string target;
    } const cases[] = {
        {"written in place", [&] { overwrite(target, "a { text: \"two\" }\n"); }, target},
        {"written through the link", [&] { overwrite(conf, "a { text: \"three\" }\n"); }, target},
        {"replaced by an editor",
         [&] {
             // Many editors write a new file and rename it over the old one. The name stays and
             // the inode changes, so a watch tied to the old inode would miss the later edits.
             folder.write("dotfiles/.conf.nodra.swp", "a { text: \"four\" }\n");
             std::filesystem::rename(folder / "dotfiles/.conf.nodra.swp", target);
         },
         target},
        {"the link leads elsewhere, and that file is written",
         [&] {
             std::filesystem::remove(conf);
             std::filesystem::create_symlink(folder / "other/conf.nodra", conf);
             // Waits until the watcher has moved to the new target. A write before that could go
             // unnoticed.
             ASSERT_TRUE(platform::MainQueue::shared().runUntil(
                 [&] { return watcher.watchedTarget() == folder / "other/conf.nodra"; },
                 platform::test::waitLimit));
             // Forgets what the change of the link itself caused, so that the wait below is for
             // the write to the new target.
             changed.clear();
             overwrite(folder / "other/conf.nodra", "a { text: \"five\" }\n");
         },
         folder / "other/conf.nodra"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        changed.clear();
        c.edit();
        // The events arrive through the main queue, which has to run while the test waits. The
        // condition looks for the link's path among the reports, because one edit may give more
        // than one.
        EXPECT_TRUE(platform::MainQueue::shared().runUntil(
            [&] { return std::find(changed.begin(), changed.end(), conf) != changed.end(); },
            platform::test::waitLimit));
        EXPECT_EQ(watcher.watchedTarget(), c.target);
    }
}

// Gives the names in the order of the list and keeps duplicates.
std::vector<std::string> names(const std::vector<ThemeFile>& themes) {
    std::vector<std::string> result;
    for (const auto& theme : themes)
        result.push_back(theme.name());
    return result;
}

// A theme file counts if it ends in exactly ".theme", parses, and has a text as its name. Here
// just a.theme and again.theme pass; upper.THEME fails on the case of its ending, number.theme on
// the type of its name, and .theme has nothing before the ending.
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
    // Sorted so that the comparison does not depend on the order in which the folder lists its
    // files.
    std::sort(themes.begin(), themes.end());
    EXPECT_EQ(themes, (std::vector<std::string>{"A", "A"})) << "two files with one name are both listed";
    // A folder that does not exist gives an empty list and no error.
    EXPECT_TRUE(ThemeFile::load(Path::get(folder / "no such folder")).empty());
}

// The name in behavior.theme is compared exactly, with the built-in themes ahead of the user's.
// Without a match the first theme is taken, here the white built-in "Light".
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
        // Written before the manager is made, so the first read of the theme finds the configured
        // name.
        user("conf.nodra", std::string("behavior { theme: \"") + item.configured + "\" }");
        auto manager = make();
        EXPECT_EQ(manager->theme().base().background, item.background) << item.configured;
        EXPECT_EQ(manager->counter(), 1) << "the first theme read loads the configuration";
    }

    auto manager = make();
    user("conf.nodra", "behavior { theme: \"Night\" }");
    manager->reloadTheme();
    // Keeps a reference while the manager moves on to another theme. It stays usable within this
    // piece of main thread work, because replaced themes are not released at once.
    const Theme& night = manager->theme();
    EXPECT_EQ(night.appearance(), ThemeAppearance::dark);
    // A theme made from an empty document has a white background, so it can be told from the black
    // "Night".
    manager->setTheme(Theme::fromNodra(*nodra::emptyConfig()));
    EXPECT_EQ(manager->theme().base().background, QColor(Qt::white)) << "a preview replaces the theme";
    EXPECT_EQ(night.base().background, QColor(0, 0, 0)) << "a theme handed out stays valid";
    manager->reloadTheme();
    EXPECT_EQ(manager->theme().base().background, QColor(0, 0, 0)) << "until the next theme reload";
}

// Replaced themes live until the main queue has run, and after that only as long as someone holds
// them. This lets code on the main thread use plain references, without every preview staying in
// memory for good.
TEST_F(ConfigurationManagerTest, AReplacedThemeIsReleasedOnceNoOneHoldsIt) {
    auto manager = make();
    const std::weak_ptr<const Theme> first = manager->sharedTheme();
    manager->setTheme(Theme::fromNodra(*nodra::emptyConfig()));
    // A strong holder of the second theme, which must survive the release of the others.
    const std::shared_ptr<const Theme> held = manager->sharedTheme();
    // Replaces the theme six times, twice per round, with no run of the main queue in between, so
    // several replaced themes wait at once.
    for (int preview = 0; preview < 3; ++preview) {
        manager->reloadTheme();
        manager->setTheme(Theme::fromNodra(*nodra::emptyConfig()));
    }
    const std::weak_ptr<const Theme> current = manager->sharedTheme();
    EXPECT_FALSE(first.expired()) << "the main thread's work may still use a reference";

    platform::MainQueue::shared().drain();
    EXPECT_TRUE(first.expired());
    // A count of 1 shows that the manager has let go of its own share.
    EXPECT_EQ(held.use_count(), 1) << "kept by its holder alone";
    EXPECT_EQ(held->base().background, QColor(Qt::white));
    EXPECT_EQ(current.lock(), manager->sharedTheme());
}

// Runs body in a child process; its exit status.
template <class Body> int inChild(Body&& body) {
    const pid_t child = ::fork();
    // The child leaves with _exit, so it does not run the exit handlers and static destructors it
    // shares with the parent, nor go on with the remaining tests.
    if (child == 0) {
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // This is the raw status of waitpid. Callers check WIFEXITED before they take the exit code
    // from it, since a killed child has none.
    return status;
}

// Every name of the file and every other entry of its folder, with their bytes.
std::map<std::string, std::string> folderBytes(const std::string& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        entries[entry.path().filename()] = readFile(entry.path());
    return entries;
}

// A write that fails leaves the file byte for byte as it was, whichever way it is written (replaced, or in
// place for a hard-linked file), and says so; no temporary file is left.
TEST_F(ConfigurationManagerTest, AFailedWriteLeavesTheOldFileAndSaysSo) {
    struct Case {
        const char* name;
        bool hardLinked;
        std::size_t newSize;
        // The size limit of the process, else the in-place write fails after this many bytes.
        std::optional<rlim_t> sizeLimit;
        std::size_t failAfter;
        int error;
    };
    // The old text has 135 bytes. New texts of 12 or 64 KiB make the file grow, and one of 50
    // makes it shrink. In the last case 25 new bytes are already written when the error comes, so
    // the old bytes have to be back afterwards.
    const Case cases[] = {
        {"replaced, beyond the size limit", false, 64 * 1024, 4096, 0, EFBIG},
        {"hard-linked, beyond the size limit", true, 64 * 1024, 4096, 0, EFBIG},
        {"hard-linked, the disk fills up during the write", true, 12 * 1024, {}, 8192, ENOSPC},
        {"hard-linked, a shorter text, the write fails at once", true, 50, {}, 0, EIO},
        {"hard-linked, a shorter text, the write fails halfway", true, 50, {}, 25, EIO},
    };
    const std::string old = "behavior {\n    theme: \"Dark\"\n}\n// " + std::string(100, 'o') + "\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a fresh folder, so no hard link or remains of the previous case
        // enter the comparison.
        std::filesystem::remove_all(folder / "config");
        const std::string path = user("conf.nodra", old);
        if (c.hardLinked)
            std::filesystem::create_hard_link(path, userPath("conf.link"));
        const auto before = folderBytes(folder / "config");
        const std::string text(c.newSize, 'n');
        // The size limit and the simulated failure are set inside the child and end with it.
        const int status = inChild([&] {
            if (c.sizeLimit) {
                std::signal(SIGXFSZ, SIG_IGN); // the write then fails with EFBIG
                rlimit limit{*c.sizeLimit, *c.sizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            } else {
                // Makes the in-place write fail after the given number of bytes, which stands for
                // a full or faulty disk without needing one.
                ConfigurationFileWriter::failInPlaceWritesAfter(c.failAfter, c.error);
            }
            try {
                ConfigurationFileWriter::write(Path::get(path), text);
            } catch (const TovraError& error) {
                if (error.code() != c.error)
                    return 2;
                // The right code is not enough: the message must also tell the user that nothing
                // was lost.
                return error.description().ends_with(". The file is unchanged") ? 0 : 3;
            }
            return 1;
        });
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error; 2: another error; 3: another text";
        // Compares the whole folder, which covers both names of a hard-linked file and shows any
        // additional entry.
        EXPECT_EQ(folderBytes(folder / "config"), before);
    }
}

// The disk of the report: 16 KiB free on a small file system, a hard-linked conf.nodra, 12 KB of new text.
// Runs in a mount namespace of its own (with a user namespace for an ordinary user); skipped where the
// system allows neither.
TEST_F(ConfigurationManagerTest, AHardLinkedFileOnANearlyFullDiskIsLeftAsItWas) {
    const std::string mountPoint = folder / "small";
    std::filesystem::create_directories(mountPoint);
    const std::string old(120, 'o');
    const int status = inChild([&] {
        // The ids are read before unshare. In a new user namespace without a mapping the process
        // would see the overflow ids instead of its own.
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        // Root needs a mount namespace alone, while an ordinary user gets the right to mount only
        // within a user namespace of its own. The forked child has a single thread, which unshare
        // requires for a user namespace. Exit code 77 means that the set-up is not possible here.
        if (::unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return 77;
        if (uid != 0) {
            const auto put = [](const char* file, const std::string& text) { std::ofstream(file) << text; };
            // The kernel lets an unprivileged process write gid_map only after setgroups has been
            // denied, so this line comes before the maps. Each map then holds one id mapped to
            // itself, such as "1000 1000 1".
            put("/proc/self/setgroups", "deny");
            put("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
            put("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
        }
        // Making all mounts private first keeps the small file system from spreading to the rest
        // of the system. It goes away with the namespace when the child ends.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tovra-test", mountPoint.c_str(), "tmpfs", 0, "size=32k,mode=0700") != 0)
            return 77;
        const std::string file = mountPoint + "/conf.nodra";
        std::ofstream(file) << old;
        std::filesystem::create_hard_link(file, mountPoint + "/conf.link");
        // 16 KiB free.
        std::ofstream(mountPoint + "/filler") << std::string(12 * 1024, 'f');
        // With 4 KiB pages the old text takes one page and the filler three, so 16 of the 32 KiB
        // remain. Where pages have another size the sum differs, and the test is skipped.
        struct statvfs space {};
        if (::statvfs(mountPoint.c_str(), &space) != 0 || space.f_bavail * space.f_bsize != 16 * 1024)
            return 77;
        int result = 1;
        try {
            // The 12000 bytes take three pages. The free space holds one copy of them but not two,
            // and the write is expected to end with ENOSPC.
            ConfigurationFileWriter::write(Path::get(file), std::string(12 * 1000, 'n'));
        } catch (const TovraError& error) {
            result =
                error.code() == ENOSPC && error.description().ends_with(". The file is unchanged") ? 0 : 2;
        }
        // Checked ahead of the result, so a changed file is reported even if the error was the
        // expected one.
        if (readFile(file) != old || readFile(mountPoint + "/conf.link") != old)
            return 3;
        for (const auto& entry : std::filesystem::directory_iterator(mountPoint))
            if (entry.path().filename().string().find(".tmp-") != std::string::npos)
                return 4;
        return result;
    });
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no mount namespace for a small file system here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error; 2: another error; 3: the file changed; 4: a file left";
}

// What a save killed in the middle left beside conf.nodra and favorites.nodra: gone at the next start when
// it holds nothing new, else kept and named in the log.
TEST_F(ConfigurationManagerTest, TemporaryFilesOfAnInterruptedSaveGoOrAreReported) {
    user("conf.nodra", "a { text: \"saved\" }\n");
    user("favorites.nodra", "favorites: []\n");
    user(".conf.nodra.tmp-aaaaaa", "a { text: \"saved\" }\n");
    user(".conf.nodra.tmp-bbbbbb", "");
    user(".conf.nodra.tmp-cccccc", "a { text: \"newer\" }\n");
    user(".favorites.nodra.tmp-dddddd", "favorites: [\"/x\"]\n");
    user(".conf.nodra.tmp-other-name", "not the writer's");
    // Capturing starts before the manager is made, because the clean-up and its messages belong to
    // the creation.
    platform::ScopedLogCapture log;
    const auto manager = make();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "config"))
        if (entry.is_regular_file())
            names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{".conf.nodra.tmp-cccccc", ".conf.nodra.tmp-other-name",
                                        ".favorites.nodra.tmp-dddddd", "conf.nodra", "favorites.nodra"}));
    EXPECT_EQ(readFile(userPath(".conf.nodra.tmp-cccccc")), "a { text: \"newer\" }\n");
    const auto lines = log.sink().texts();
    // Counts the log lines that name the given file as kept, so a repeated report would show as 2.
    const auto reported = [&](const std::string& name) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find("An interrupted save of ") != std::string::npos &&
                   line.find(name + ": it is kept there") != std::string::npos;
        });
    };
    EXPECT_EQ(reported("/.conf.nodra.tmp-cccccc"), 1);
    EXPECT_EQ(reported("/.favorites.nodra.tmp-dddddd"), 1);
    // One line for each of the two kept files. The dropped ones and the foreign name cause none.
    EXPECT_EQ(lines.size(), 2u);
}

// A reader must find a complete text at any moment, even if the writer is killed. The two texts
// differ in letter and length, so a mixed or cut file equals neither.
TEST_F(ConfigurationManagerTest, AKilledWriterLeavesTheOldOrTheNewFile) {
    const std::string oldText(200 * 1024, 'o');
    const std::string newText(300 * 1024, 'n');
    const std::string path = user("conf.nodra", oldText);
    for (int round = 0; round < 5; ++round) {
        // The child uses the pipe to say that its first save is done, so the kill falls into the
        // later saves and not into the start of the process.
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe[0]);
            // Has no end of its own: the child saves the new and the old text in turn until the
            // signal comes.
            for (int save = 0;; ++save) {
                ConfigurationFileWriter::write(Path::get(path), save % 2 ? oldText : newText);
                if (save == 0)
                    (void)::write(pipe[1], "x", 1); // killed while saving again and again
            }
        }
        ::close(pipe[1]);
        // Blocks until the byte arrives. The parent has closed its writing end, so if the child
        // ended early the read would return 0 and not wait forever. The pause that follows grows
        // from 0 to 4 ms over the rounds, to hit different points of a save.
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

// Readers take values, themes and the counter without any lock of their own while this thread
// reloads and edits. They must find whole documents, old or new.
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
                // "one" and "two" come from the file and "three" from the edit. "default file" or
                // "key default" would mean that a reader saw a document that was empty or not
                // finished.
                if (text != "one" && text != "two" && text != "three")
                    ++wrong;
                (void)manager->theme();
                (void)manager->counter();
            }
        });
    }
    // The file is written and reloaded by the same thread, so a reload does not meet a
    // half-written file. Even rounds write "two" and odd ones "one".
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
        // Leaves an empty item in its place and does not erase it, so later items keep their
        // positions: after run(0) the next request is still number 1. An index beyond the end
        // throws.
        auto item = std::exchange(m_items.at(index), {});
        ASSERT_TRUE(item) << "run twice";
        // A separate thread, because the work must not count as running on the main thread.
        // Joining makes the read complete when run returns.
        std::thread(std::move(item)).join();
    }

private:
    std::vector<platform::WorkItem> m_items;
};

// Puts the held queue in the place of the executor's background queue for the length of one test.
class ConfigurationReloaderTest : public ConfigurationManagerTest {
protected:
    void SetUp() override {
        // Runs what earlier tests left on the main queue before the exchange, so that none of it
        // reaches the held queue.
        drainMain();
        m_previous = Internal::replaceExecutorBackgroundQueue(&queue);
    }
    void TearDown() override {
        // The held queue is a member and ends with the test, so the executor gets its former queue
        // back first, and the main queue is run after that.
        Internal::replaceExecutorBackgroundQueue(m_previous);
        drainMain();
    }
    static void drainMain() { platform::MainQueue::shared().drain(); }

    HeldBackgroundQueue queue;

private:
    // The queue that was in place before the test. The fixture does not own it.
    platform::DispatchQueue* m_previous = nullptr;
};

// A request passes through three stages: it queues the read, the read runs in the background, and
// its result is applied on the main thread. The test stops after each stage and looks at the
// value.
TEST_F(ConfigurationReloaderTest, ReadsOffTheMainThreadAndAppliesOnIt) {
    user("conf.nodra", "a { text: \"before\" }");
    std::shared_ptr<ConfigurationManager> manager = make();
    manager->reload();
    std::vector<std::string> applied;
    // Called after the new documents are in place, so reading the key here gives the new value.
    // What it refers to is declared before the reloader and outlives it.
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
    // The direct reload and the applied result make 2, so a background reload counts like any
    // other.
    EXPECT_EQ(manager->counter(), 2);
}

// When requests overlap, the result of the latest one counts, whichever read ends first. Requests
// are numbered here by their place in the queue, from 0 to 4.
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
    // Comes after read 0 has ended but before its result is applied, so that result is already out
    // of date when the main queue runs.
    reloader->request(true);
    queue.run(1);
    drainMain();
    EXPECT_EQ(applied, (std::vector<std::string>{"newer"}));
    EXPECT_EQ(manager->theme().base().background, QColor(0, 0, 0));

    // The newer read ends first; it also reads the theme that the request it superseded asked for.
    user("conf.nodra", "a { text: \"stale\" }");
    reloader->request(true);
    user("conf.nodra", "a { text: \"newest\" }\nbehavior { theme: \"Day\" }");
    // Asks for no theme itself, but supersedes request 2, which did. The wish has to carry over,
    // or the theme would stay "Night".
    reloader->request(false);
    queue.run(3);
    drainMain();
    user("conf.nodra", "a { text: \"stale\" }");
    // Read 2 runs last and finds "stale". Applying it would put an older request over the newer
    // one.
    queue.run(2);
    drainMain();
    EXPECT_EQ(applied, (std::vector<std::string>{"newer", "newest"}));
    EXPECT_EQ(manager->get(textKey), "newest");
    EXPECT_EQ(manager->theme().base().background, QColor(255, 255, 255));
    // The reload at the start, "newer" and "newest" make 3.
    EXPECT_EQ(manager->counter(), 3) << "dropped results are not counted";

    // A result that arrives after the reloader is gone is dropped.
    reloader->request(false);
    queue.run(4);
    // The read has finished and its result is waiting on the main queue when the reloader goes.
    // The result must not reach the manager or the callback.
    reloader.reset();
    drainMain();
    EXPECT_EQ(applied.size(), 2u);
    EXPECT_EQ(manager->counter(), 3);
}

} // namespace
} // namespace tovra
