/*
 * Tests the store behind the defaults file: values set in memory reach the file on synchronize or
 * on destruction, and a second store opened on the same folder shows what was really written.
 * Around this round trip the tests change, damage, link or lock the file and check what the store
 * keeps, moves aside or reports. Blocks in braces end a store's life where the test needs its last
 * write to be done. Each test works in temporary folders of its own, and captured logs show what
 * the user is told.
 */
#include "Tovra/State/UserDefaults.h"

#include "Platform/Log/Log.h"
#include "Tovra/State/DefaultsJson.h"
#include "Tovra/tests/DefaultsValuePrinting.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/FileModel/Path.h"

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <sys/stat.h>

namespace tovra {
namespace {

using test::readFile;
using test::TempFolder;
namespace fs = std::filesystem;

using Data = DefaultsValue::Data;
using Array = DefaultsValue::Array;
using Dictionary = DefaultsValue::Dictionary;

// Sorted, because a directory is listed in no fixed order and the tests compare whole lists or
// pick a name by index. Folders are listed as well, without their contents.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// An array inside levels - 1 more arrays.
DefaultsValue nestedArrays(std::size_t levels) {
    // The first array is already one level, so the loop starts at 1: for levels = 3 it wraps twice
    // and gives [[[]]].
    DefaultsValue value = Array{};
    for (std::size_t level = 1; level < levels; ++level)
        value = Array{std::move(value)};
    return value;
}

// {"a": value} with value the arrays or objects nested levels deep around 1.
std::string nestedFile(std::size_t levels, bool objects) {
    // For levels = 2 this gives {"a": [[1]]} or {"a": {"k":{"k":1}}}. The outer object is one
    // level more, so levels = maxDepth is one deeper than the limit.
    std::string text = "{\"a\": ";
    for (std::size_t level = 0; level < levels; ++level)
        text += objects ? "{\"k\":" : "[";
    text += "1";
    text.append(levels, objects ? '}' : ']');
    return text + "}";
}

TEST(UserDefaultsTest, EveryValueKindRoundTripsThroughTheFileByteExact) {
    // Not valid UTF-8: it holds the bytes ff and fe and ends in a lead byte with nothing after it.
    // A path may look like this and must come back unchanged.
    const std::string invalidPath = "/home/\xff\xfe/caf\xc3\xa9/\xc3";
    // The values a plain JSON file would lose or confuse. JSON has no infinity and no bytes, and a
    // dictionary whose key is "$data" looks just like the file's own form for data, yet has to
    // return as a dictionary. The explicit length 3 keeps the zero byte in "a\0b", where a plain
    // literal would end at "a".
    const struct {
        const char* key;
        DefaultsValue value;
    } cases[] = {
        {"bool.true", true},
        {"bool.false", false},
        {"int.zero", 0},
        {"int.min", std::numeric_limits<std::int64_t>::min()},
        {"int.max", std::numeric_limits<std::int64_t>::max()},
        {"double.fraction", 2.5},
        {"double.integral", 2.0}, // stays a double, not an integer
        {"double.tiny", 5e-324},
        {"double.negativeZero", -0.0},
        {"double.infinity", -std::numeric_limits<double>::infinity()},
        {"text.empty", ""},
        {"text.unicode", "caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x98\x80"},
        {"text.zeroByte", std::string("a\0b", 3)},
        {"text.invalidUtf8", invalidPath},
        {"text.lonelySurrogate", "\xed\xa0\x80"},
        {"data.empty", Data{}},
        {"data.bytes", Data{0, 255, 'a', 0x80}},
        {"data.utf8Bytes", Data{'h', 'i'}}, // data stays data even when it reads as text
        {"array.mixed", Array{1, "two", 3.0, Array{false}, Data{7}}},
        {"dictionary.escapedKeys",
         Dictionary{{"$text", "not a form"}, {"$$x", 1}, {"", 2}, {"\xff", 3}, {"plain", Dictionary{}}}},
        {"dictionary.looksLikeAForm", Dictionary{{"$data", "AAAA"}}},
        {"$key.atTopLevel", "dollar"},
        {"\x80key", "invalid key at top level"},
        // With the file's object: the deepest nesting read.
        {"array.deepest", nestedArrays(DefaultsJson::maxDepth - 1)},
    };

    TempFolder temp;
    // Neither of the two folders exists yet, so the store has to create the whole path.
    const std::string folder = temp / "state/org.dovel.tovra";
    {
        UserDefaults store(folder);
        for (const auto& item : cases)
            store.set(item.key, item.value);
        // Kept out of the table because NaN is not equal to itself and the comparison below would
        // fail.
        store.set("double.nan", std::numeric_limits<double>::quiet_NaN());
    }

    // No synchronize was called: the file exists because the store was destroyed at the end of the
    // block.
    const std::string bytes = readFile(folder + "/defaults.json");
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(nlohmann::json::accept(bytes)) << "the file stays valid JSON";
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits. Folder and file are open to their owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((folder + "/defaults.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const UserDefaults reloaded(folder);
    EXPECT_EQ(reloaded.loadProblem(), std::nullopt);
    for (const auto& item : cases) {
        const auto value = reloaded.object(item.key);
        ASSERT_TRUE(value) << item.key;
        EXPECT_EQ(*value, item.value) << item.key;
    }
    // -0.0 compares equal to 0.0, so the loop above would not notice a lost sign.
    EXPECT_TRUE(std::signbit(*reloaded.object("double.negativeZero")->get<double>()));
    EXPECT_TRUE(std::isnan(*reloaded.object("double.nan")->get<double>()));
    EXPECT_EQ(*reloaded.object("text.invalidUtf8")->get<std::string>(), invalidPath);
}

TEST(UserDefaultsTest, LastChangeWinsAndRemovalsAreWritten) {
    TempFolder temp;
    {
        UserDefaults store(temp.path());
        store.set("a", 1);
        // "b" is set and removed before any write, so it must never reach the file. Removing a key
        // that was never set does no harm.
        store.set("b", 2);
        store.set("a", "replaced");
        store.remove("b");
        store.remove("never.set");
        EXPECT_EQ(store.object("a"), DefaultsValue("replaced")) << "reads see writes before any flush";
        store.synchronize();
        // Set after the last synchronize, so it is left to the destructor to write.
        store.set("c", true);
    }
    const UserDefaults reloaded(temp.path());
    EXPECT_EQ(reloaded.object("a"), DefaultsValue("replaced"));
    EXPECT_EQ(reloaded.object("b"), std::nullopt);
    EXPECT_EQ(reloaded.object("c"), DefaultsValue(true)) << "destruction writes what is pending";
    EXPECT_EQ(filesIn(temp.path()), std::vector<std::string>{"defaults.json"}) << "no temporary file is left";
}

// The file changed on disk after the store read or wrote it (by hand, by another program): a write keeps
// its values, with the store's own changes since its last write made on them, and the store reads them.
TEST(UserDefaultsTest, AWriteKeepsWhatChangedOnDiskSinceTheLastReadOrWrite) {
    TempFolder temp;
    temp.write("defaults.json", "{\"kept\": 1, \"mine\": 1, \"gone\": 1}");
    UserDefaults store(temp.path());
    store.set("mine", 2);
    store.synchronize();
    for (const bool byHandFirst : {true, false}) {
        SCOPED_TRACE(byHandFirst ? "after a read" : "after a write");
        // Each key stands for one case: "kept" and "added" changed only on disk and must be taken
        // over, while "mine" and "gone" are also changed by the store, whose change wins over the
        // 3 on disk.
        temp.write("defaults.json", "{\"kept\": 2, \"mine\": 3, \"gone\": 3, \"added\": \"x\"}");
        platform::ScopedLogCapture log;
        // In the second round the store already holds 4 for "mine" and no "gone", so these calls
        // change nothing in memory. They must still count as changes, or the values just put on
        // disk would win.
        store.set("mine", 4);
        store.remove("gone");
        store.synchronize();
        const UserDefaults reread(temp.path());
        // The running store must show the merged values as well, not just a store that reads the
        // file anew.
        for (const UserDefaults* read : std::initializer_list<const UserDefaults*>{&store, &reread}) {
            EXPECT_EQ(read->object("kept"), DefaultsValue(2));
            EXPECT_EQ(read->object("added"), DefaultsValue("x"));
            EXPECT_EQ(read->object("mine"), DefaultsValue(4));
            EXPECT_EQ(read->object("gone"), std::nullopt);
        }
    }
    // Unchanged on disk: the store's values are written as they are.
    store.set("kept", 5);
    store.synchronize();
    EXPECT_EQ(UserDefaults(temp.path()).object("kept"), DefaultsValue(5));
    // Damaged on disk since: kept aside, never written over.
    temp.write("defaults.json", "{\"half");
    platform::ScopedLogCapture log;
    store.set("kept", 6);
    store.synchronize();
    const auto names = filesIn(temp.path());
    // The name "defaults.json" is the beginning of the other one and so sorts first; names[1] is
    // the damaged file put aside.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(readFile(temp / names[1]), "{\"half");
    EXPECT_EQ(UserDefaults(temp.path()).object("kept"), DefaultsValue(6));
}

TEST(UserDefaultsTest, DamagedFilesAreKeptAsideReportedAndReplacedAtTheNextWrite) {
    // The length given for the garbage keeps its zero bytes; without it the text would end at the
    // first one. 9223372036854775808 is one more than the largest 64-bit integer and must not wrap
    // or turn into a double. The two very deep files must be refused without running out of stack.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"truncated JSON", "{\n\t\"core.launchedBefore\": tr"},
        {"binary garbage", std::string("\x00\xff\x13\x37\x89\x00garbage", 12)},
        {"top-level array", "[1, 2, 3]"},
        {"empty file", ""},
        {"unknown $ form", "{\"a\": {\"$nope\": 1}}"},
        {"bad base64", "{\"a\": {\"$data\": \"***\"}}"},
        {"null value", "{\"a\": null}"},
        {"integer out of range", "{\"a\": 9223372036854775808}"},
        {"invalid UTF-8 in a string", "{\"a\": \"\xff\"}"},
        {"nested one level deeper than the limit", nestedFile(DefaultsJson::maxDepth, false)},
        {"arrays nested 1,000,000 levels", nestedFile(1000000, false)},
        {"objects nested 300,000 levels", nestedFile(300000, true)},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        TempFolder temp;
        temp.write("defaults.json", item.bytes);
        platform::ScopedLogCapture log;

        UserDefaults store(temp.path());
        EXPECT_EQ(store.object("a"), std::nullopt);
        const auto names = filesIn(temp.path());
        // The damaged file was moved, not copied: until the next write there is no defaults.json.
        ASSERT_EQ(names.size(), 1u);
        const std::string aside = names[0];
        EXPECT_TRUE(aside.starts_with("defaults.json.corrupt-")) << aside;
        EXPECT_EQ(readFile(temp / aside), item.bytes) << "kept unchanged";
        ASSERT_TRUE(store.loadProblem());
        EXPECT_NE(store.loadProblem()->find(aside), std::string::npos) << *store.loadProblem();
        const auto lines = log.sink().lines();
        // One warning and no more, and like loadProblem it names the file put aside, so that the
        // user can find it.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, platform::LogLevel::Warning);
        EXPECT_NE(lines[0].text.find(aside), std::string::npos) << lines[0].text;

        store.set("a", 1);
        store.synchronize();
        EXPECT_EQ(UserDefaults(temp.path()).object("a"), DefaultsValue(1));
        // The write that makes a new defaults.json must leave the damaged one alone.
        EXPECT_EQ(readFile(temp / aside), item.bytes);
    }
}

TEST(UserDefaultsTest, TwoDamagedFilesInOneSecondGetTwoNames) {
    TempFolder temp;
    platform::ScopedLogCapture log;
    // The two stores open right after each other, most likely within one second. If both files
    // were given the same name, the second would replace the first and one file would be left.
    temp.write("defaults.json", "first");
    { UserDefaults store(temp.path()); }
    temp.write("defaults.json", "second");
    { UserDefaults store(temp.path()); }
    const auto names = filesIn(temp.path());
    ASSERT_EQ(names.size(), 2u);
    // Compared as a set, since the test does not rely on which name sorts first.
    std::set<std::string> contents{readFile(temp / names[0]), readFile(temp / names[1])};
    EXPECT_EQ(contents, (std::set<std::string>{"first", "second"}));
}

TEST(UserDefaultsTest, AFileThatCannotBeReadIsNeverReplaced) {
    TempFolder temp;
    // A folder in the file's place cannot be read as a file, not even by root, whom a mode without
    // read permission would not stop. As it is not empty, a rename cannot replace it either.
    fs::create_directories(temp / "defaults.json/inside");
    platform::ScopedLogCapture log;

    UserDefaults store(temp.path());
    ASSERT_TRUE(store.loadProblem());
    EXPECT_TRUE(log.sink().contains(*store.loadProblem()));
    store.set("core.terminalHeight", 120.0);
    store.synchronize();
    // Not being able to save must not lose the change for the running program.
    EXPECT_EQ(store.object("core.terminalHeight"), DefaultsValue(120.0)) << "changes stay in memory";
    EXPECT_TRUE(fs::is_directory(temp / "defaults.json/inside"));
    EXPECT_EQ(filesIn(temp.path()), std::vector<std::string>{"defaults.json"});
}

TEST(UserDefaultsTest, TemporaryFilesOfAnEarlierCrashGo) {
    TempFolder temp;
    temp.write("defaults.json", "{\"kept\": true}");
    // Leftovers are known by name, with or without a leading dot, and go when a store is opened.
    // Half-written content in them must not disturb the values read from the real file.
    temp.write("defaults.json.tmp-a1B2c3", "{\"half");
    temp.write(".defaults.json.tmp-d4E5f6", "{\"half");
    temp.write("other.json", "not ours");

    const UserDefaults store(temp.path());
    EXPECT_EQ(store.object("kept"), DefaultsValue(true));
    EXPECT_EQ(filesIn(temp.path()), (std::vector<std::string>{"defaults.json", "other.json"}));
}

// The file as the user set it up: a link stays a link (what it leads to is written), a file the user made
// read-only is left as it is (said once), another mode is kept; as root too.
TEST(UserDefaultsTest, TheFileKeepsTheLinkAndTheModeTheUserGaveIt) {
    {
        TempFolder temp;
        temp.write("real.json", "{\"kept\": true}");
        fs::create_directories(temp / "state");
        // A relative link is resolved from the folder that holds it, so it leads to real.json
        // beside "state".
        fs::create_symlink("../real.json", temp / "state/defaults.json");
        {
            UserDefaults store(temp / "state");
            EXPECT_EQ(store.object("kept"), DefaultsValue(true));
            store.set("core.terminalHeight", 120.0);
        }
        EXPECT_TRUE(fs::is_symlink(temp / "state/defaults.json"));
        EXPECT_EQ(fs::read_symlink(temp / "state/defaults.json"), "../real.json");
        EXPECT_EQ(UserDefaults(temp / "state").object("core.terminalHeight"), DefaultsValue(120.0));
        // No temporary file may be left, neither next to the link nor next to the file it leads
        // to.
        EXPECT_EQ(filesIn(temp / "state"), std::vector<std::string>{"defaults.json"});
        EXPECT_EQ(filesIn(temp.path()), (std::vector<std::string>{"real.json", "state"}));
    }
    {
        // A link to a file not made yet: made where it leads.
        TempFolder temp;
        fs::create_directories(temp / "state");
        fs::create_symlink("../real.json", temp / "state/defaults.json");
        // The unnamed store is destroyed at the end of the statement, so the file is written
        // before the next line looks at it.
        UserDefaults(temp / "state").set("core.terminalHeight", 120.0);
        EXPECT_TRUE(fs::is_symlink(temp / "state/defaults.json"));
        EXPECT_NE(readFile(temp / "real.json").find("core.terminalHeight"), std::string::npos);
    }
    {
        TempFolder temp;
        const std::string path = temp.write("defaults.json", "{\"kept\": true}");
        ::chmod(path.c_str(), 0444);
        platform::ScopedLogCapture log;
        {
            // Replacing a file by rename needs write permission on its folder, not on the file,
            // and root may write in spite of 0444. The mode alone would not protect the file; the
            // store has to respect it.
            UserDefaults store(temp.path());
            store.set("core.terminalHeight", 120.0);
            store.synchronize();
            store.set("core.terminalHeight", 130.0);
            // The second attempt must stay silent: the log compared below holds a single line for
            // both.
            store.synchronize();
            EXPECT_EQ(store.object("core.terminalHeight"), DefaultsValue(130.0)) << "kept in memory";
        }
        EXPECT_EQ(readFile(path), "{\"kept\": true}");
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0444u);
        const auto texts = log.sink().texts();
        EXPECT_EQ(texts, std::vector<std::string>{"The user defaults file " + path +
                                                  " is read-only: window positions and other state are not "
                                                  "saved to it"});
        EXPECT_EQ(filesIn(temp.path()), std::vector<std::string>{"defaults.json"});
    }
    {
        TempFolder temp;
        const std::string path = temp.write("defaults.json", "{}");
        ::chmod(path.c_str(), 0640);
        // The write has to carry over 0640 instead of the 0600 that a newly made file gets.
        UserDefaults(temp.path()).set("core.terminalHeight", 120.0);
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        EXPECT_NE(readFile(path).find("core.terminalHeight"), std::string::npos);
    }
}

TEST(UserDefaultsTest, StandardFolderFollowsXdgStateHome) {
    const std::string fallback = Path::userHome().rawValue() + "/.local/state/org.dovel.tovra";
    // The slash at the end must not be doubled. A relative, empty or missing value falls back to
    // the folder under the user's home.
    EXPECT_EQ(UserDefaults::standardFolderFor("/var/tmp/state/"), "/var/tmp/state/org.dovel.tovra");
    EXPECT_EQ(UserDefaults::standardFolderFor("relative/state"), fallback) << "only absolute paths count";
    EXPECT_EQ(UserDefaults::standardFolderFor(""), fallback);
    EXPECT_EQ(UserDefaults::standardFolderFor(std::nullopt), fallback);
}

} // namespace
} // namespace tovra
