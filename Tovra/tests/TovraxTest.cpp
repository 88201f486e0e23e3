/*
 * Runs small Lua scripts against the tovrax functions and checks their results, their error
 * messages and their effects outside the interpreter. Script holds a virtual machine with the API
 * installed and turns a run into either values or an error text. The dialog tests put a handler in
 * place before the script runs, since the alert call does not return until its dialog is answered.
 * The execute tests start real programs and wait, up to a limit, for what these leave on disk.
 */
#include "Tovra/Plugins/Tovrax.h"

#include "Ostrel/values/LuaValues.h"
#include "Platform/tests/SpawnRecord.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/Plugins/FunctionStorage.h"
#include "Tovra/Plugins/LuaApiTables.h"
#include "Tovra/Plugins/LuaPluginBuilder.h"
#include "Tovra/tests/DialogTestSupport.h"
#include "Tovra/tests/TempFolder.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/FileModel/Path.h"
#include "Vimbra/LuaVirtualMachineFactory.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QThread>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <unistd.h>
#include <variant>

namespace tovra {
namespace {

using test::TempFolder;

// A state with the tables installed; run() answers the script's results or its error.
struct Script {
    // The virtual machine is a member with an initializer, so it exists before this body runs
    // although it is declared further down.
    Script() {
        createLuaApiTables(*vm);
        registerLuaApi(*vm, std::make_shared<FunctionStorage>(), std::make_shared<LuaPluginBuilder>(),
                       std::make_shared<std::int32_t>(0));
    }

    // A script that returns nothing leaves both members empty, so success is told by the empty
    // error and not by the values.
    struct Outcome {
        std::vector<ostrel::AnyLuaValue> values;
        std::string error;
    };
    Outcome run(const std::string& code) {
        const auto loaded = vm->loadString(code, "test");
        if (const auto* failed = std::get_if<ostrel::LoadError>(&loaded)) {
            // A failed load leaves its message on the Lua stack. Taking it off keeps the stack
            // level for the next run of the same Script.
            vm->pop();
            return {{}, failed->message};
        }
        // Calls the loaded chunk without arguments; -1 is Lua's LUA_MULTRET, which asks for all
        // results.
        auto ran = vm->safeCallCollect(0, -1);
        if (auto* success = std::get_if<ostrel::CollectedSuccess>(&ran))
            return {std::move(success->values), {}};
        return {{}, std::get<ostrel::CollectedError>(ran).value.description()};
    }
    // Gives the first result as text, or its description when it is no text. A script without
    // results also comes back as "error: ", so scripts passed here have to return something.
    std::string text(const std::string& code) {
        const auto outcome = run(code);
        return outcome.values.empty()
                   ? "error: " + outcome.error
                   : outcome.values[0].as<std::string>().value_or(outcome.values[0].description());
    }

    std::shared_ptr<ostrel::LuaVirtualMachine> vm = vimbra::makeLuaVirtualMachine(true);
};

// The error's first line: the message without the traceback.
std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

TEST(Tovrax, ValueFunctions) {
    Script script;
    EXPECT_TRUE(std::regex_match(script.text("return tovrax.uuid()"),
                                 std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));
    EXPECT_EQ(script.text("return tovrax.getHomeDirectory()"), Path::userHome().rawValue());
    EXPECT_EQ(script.text("return tovrax.getMimeType('text/plain')"), "text/plain");
    // tostring() turns nil into the text "nil", which text() can return like any other.
    EXPECT_EQ(script.text("return tostring(tovrax.getApplicationUrl('no-such-application.desktop'))"), "nil");
    TempFolder folder;
    const auto file = folder.write("notes.txt", "plain words\n");
    EXPECT_EQ(script.text("return tovrax.getUti('" + file + "')"), "text/plain");
    // The slash binds tighter than the plus signs, so the path is joined first and then put
    // between the Lua quotes.
    EXPECT_EQ(script.text("return tostring(tovrax.getUti('" + folder / "missing" + "'))"), "nil");
    // A name that is not UTF-8 is that file, not its look-alike (a folder here).
    folder.write("bad\xff", "plain words\n");
    std::filesystem::create_directories(folder / "bad\xef\xbf\xbd");
    // The doubled backslash leaves \255 for Lua to turn into the byte 0xff. If the name were
    // converted to U+FFFD, the lookup would find the folder and not the text file.
    EXPECT_EQ(script.text("return tovrax.getUti('" + folder / "bad\\255" + "')"), "text/plain");
    // Checks just that the call succeeds; the wording of the size is left open.
    EXPECT_FALSE(script.text("return tovrax.formatSize(2048)").starts_with("error"));
    // An unknown application raises no error in the script.
    EXPECT_EQ(script.run("tovrax.openFile('/tmp/x', 'no-such-application.desktop')").error, "");
    EXPECT_EQ(script.run("tovrax.launchApplication('no-such-application.desktop')").error, "");
}

TEST(Tovrax, AccessAndArgumentErrors) {
    struct Case {
        const char* code;
        const char* expected; // the result, or the error's first line
    };
    // The mode is the nine characters read as three octal digits: rwxr-xr-x is 7, 5, 5, or 7*64 +
    // 5*8 + 5 = 493, and rw-r--r-- is 6, 4, 4, or 420. The messages come in two forms, one
    // starting with the chunk name "test" and line, the other without a position. The texts are
    // compared exactly, so changed wording fails here.
    const Case cases[] = {
        {"return tovrax.access('rwxr-xr-x')", "493"},
        {"return tovrax.access('rw-r--r--')", "420"},
        {"return tovrax.access('---------')", "0"},
        {"return tovrax.access('rwx')", "[string \"test\"]:1: bad argument #1 to 'access' (9 characters such "
                                        "as \"rwxr-xr-x\" expected, got 3)"},
        {"return tovrax.access('rwxrwxrwz')",
         "[string \"test\"]:1: bad argument #1 to 'access' ('x' or '-' expected at character 9, got 'z')"},
        {"return tovrax.access(7)",
         "[string \"test\"]:1: bad argument #1 to 'access' (string expected, got number)"},
        {"return tovrax.formatSize(1.5)",
         "[string \"test\"]:1: bad argument #1 to 'formatSize' (integer expected, got float)"},
        {"return tovrax.uuid(1)", "Unexpected argument count: 0 expected, got 1"},
        {"return tovrax.alert()", "Unexpected argument count: [1, 2, 3] expected, got 0"},
        {"return tovrax.alert('a', 'b', {}, 4)", "Unexpected argument count: [1, 2, 3] expected, got 4"},
        {"return tovrax.alert('a', 'b', 3)", "Unexpected value for parameter #3 'buttons'. Allowed types: "
                                             "string, string array."},
        {"return tovrax.alert(1)",
         "[string \"test\"]:1: bad argument #1 to 'alert' (string expected, got number)"},
        {"tovrax.openUrls({'https://example.org/', 'not a url'})", "not a url is not a valid URL"},
        {"tovrax.openFiles(3)",
         "[string \"test\"]:1: bad argument #1 to 'openFiles' (string expected, got number)"},
        {"tovrax.execute('/bin/true', 'text')",
         "[string \"test\"]:1: bad argument #2 to 'execute' (table expected, got string)"},
        {"tovrax.execute('/bin/true', {}, 3)",
         "[string \"test\"]:1: bad argument #3 to 'execute' (string expected, got number)"},
        {"tovrax.execute('/bin/true', {}, nil, 'env')",
         "[string \"test\"]:1: bad argument #4 to 'execute' (table expected, got string)"},
        {"tovrax.clipboard.setString()", "Unexpected argument count: 1 expected, got 0"},
        {"tovrax.clipboard.setString('/tmp/a\\255')", "The clipboard's text must be UTF-8"},
    };
    // One state serves all the cases, so an error in one must leave it usable for the next.
    Script script;
    for (const auto& c : cases) {
        const auto outcome = script.run(c.code);
        // A case that unexpectedly succeeds without a result gives an empty text, which matches
        // none of the expectations.
        const std::string got = outcome.error.empty()
                                    ? (outcome.values.empty() ? "" : outcome.values[0].description())
                                    : firstLine(outcome.error);
        EXPECT_EQ(got, c.expected) << c.code;
    }
}

TEST(Tovrax, AlertAnswersWithTheButtonPressed) {
    // Qt needs the application object before any widget is made, so it comes first and outlives
    // the dialogs.
    test::WidgetApplication application;
    struct Case {
        const char* code;
        const char* press;
        std::int64_t expected;
    };
    // Buttons count from 1. "Close" is there when the script names none, and a single text works
    // like a list of one. The fourth button is shown, but pressing it answers 0.
    const Case cases[] = {
        {"return tovrax.alert('Message')", "Close", 1},
        {"return tovrax.alert('Message', 'Details', {'One', 'Two', 'Three'})", "Two", 2},
        {"return tovrax.alert('Message', 'Details', {'1', '2', '3', 'Four'})", "Four", 0},
        {"return tovrax.alert('Message', 'Details', 'Only')", "Only", 1},
    };
    for (const auto& c : cases) {
        Script script;
        QStringList titles;
        // Must be registered before the script runs, because alert() blocks until the dialog ends.
        test::whenDialogRuns([&](QDialog& dialog) {
            auto& box = static_cast<QMessageBox&>(dialog);
            // buttons() returns a list of its own, so the loop can go on after a click has closed
            // the dialog.
            for (auto* button : box.buttons()) {
                titles << button->text();
                if (button->text() == c.press)
                    button->click();
            }
        });
        const auto outcome = script.run(c.code);
        ASSERT_EQ(outcome.values.size(), 1u) << c.code << outcome.error;
        EXPECT_EQ(outcome.values[0].as<std::int64_t>(), c.expected) << c.code;
        // Tells a wrong answer apart from a button that was not in the dialog at all.
        EXPECT_TRUE(titles.contains(c.press)) << c.code;
    }
}

// Escape and closing the window press the button titled "Cancel" where there is one, and no button (0)
// otherwise, whatever the order; a title's "&" shows as it is and marks no key.
TEST(Tovrax, EscapeAndCloseAnswerCancelOrNoButton) {
    test::WidgetApplication application;
    struct Case {
        const char* code;
        bool escape; // Escape, else the window closes
        std::int64_t expected;
    };
    // With 'Save', 'Cancel' and "Don't Save" the answer is 2, the place of "Cancel". The title
    // '&Cancel' is taken literally and is not "Cancel", so that case answers 0.
    const Case cases[] = {
        {"return tovrax.alert('Message', 'Details', {'One', 'Two', 'Three'})", true, 0},
        {"return tovrax.alert('Message', 'Details', {'One', 'Two', 'Three'})", false, 0},
        {"return tovrax.alert('Message', 'Details', {'Save', 'Cancel', \"Don't Save\"})", true, 2},
        {"return tovrax.alert('Message', 'Details', {'Save', 'Cancel', \"Don't Save\"})", false, 2},
        {"return tovrax.alert('Message', 'Details', {'Cancel', 'Other'})", true, 1},
        {"return tovrax.alert('Message')", true, 0},
        {"return tovrax.alert('Message', 'Details', 'Only')", true, 0},
        {"return tovrax.alert('Message', 'Details', {})", true, 0},
        {"return tovrax.alert('Message', 'Details', {'&Cancel', 'B&&C', '&Two'})", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.escape ? " Escape" : " close"));
        Script script;
        int visible = 0;
        bool mnemonics = false;
        test::whenDialogRuns([&](QDialog& dialog) {
            auto& box = static_cast<QMessageBox&>(dialog);
            for (auto* button : box.buttons()) {
                // Hidden buttons are left out of the count, so a dialog that showed the user no
                // button would fail the check below.
                visible += button->isVisible() ? 1 : 0;
                // Looks at the visible buttons with titles of their own; standard buttons may
                // bring a shortcut from Qt.
                mnemonics = mnemonics || (button->isVisible() && !button->shortcut().isEmpty() &&
                                          box.standardButton(button) == QMessageBox::NoButton);
            }
            if (c.escape)
                QTest::keyClick(&box, Qt::Key_Escape);
            else
                box.close();
        });
        const auto outcome = script.run(c.code);
        ASSERT_EQ(outcome.values.size(), 1u) << outcome.error;
        EXPECT_EQ(outcome.values[0].as<std::int64_t>(), c.expected);
        // Holds for the empty list too: the user still sees something to press.
        EXPECT_GE(visible, 1);
        EXPECT_FALSE(mnemonics);
    }
}

TEST(Tovrax, ExecuteStartsDetachedWithArgumentsFolderAndExactlyTheGivenEnvironment) {
    TempFolder folder;
    const std::string out = folder / "out.txt";
    Script script;
    // The argument after the shell code becomes $0, here the output file, and the rest become $@.
    // The shell writes to a temporary name and renames it at the end, so the test cannot read a
    // half-written file. The backslashes pass through C++, Lua and the shell, and printf receives
    // \n.
    const auto outcome =
        script.run("tovrax.execute('/bin/sh', {'-c', 'pwd > \"$0.tmp\"; printf \"%s\\\\n\" \"$@\" "
                   ">> \"$0.tmp\"; env >> \"$0.tmp\"; mv \"$0.tmp\" \"$0\"', '" +
                   out + "', 'one', 'two words'}, '" + folder.path() + "', {ONLY_VARIABLE = 'yes'})");
    ASSERT_EQ(outcome.error, "");
    std::string written;
    // The script returns without waiting for the program, so the file is polled until it has
    // content or the limit is reached.
    for (const auto giveUp = std::chrono::steady_clock::now() + platform::test::waitLimit;
         written.empty() && std::chrono::steady_clock::now() < giveUp;) {
        QThread::msleep(10);
        written = test::readFile(out);
    }
    // The first line is the working folder. "two words" on a line of its own shows that an
    // argument with a blank is not split.
    EXPECT_TRUE(written.starts_with(folder.path() + "\none\ntwo words\n")) << written;
    EXPECT_NE(written.find("ONLY_VARIABLE=yes"), std::string::npos) << written;
    // The shell adds PWD of its own; nothing is inherited.
    EXPECT_EQ(written.find("HOME="), std::string::npos) << written;
    EXPECT_EQ(written.find("PATH="), std::string::npos) << written;
    // The ended child is collected by the spawner's own thread; the limit only stops a hang.
    for (const auto giveUp = std::chrono::steady_clock::now() + platform::test::waitLimit;
         platform::test::zombieChildren() > 0 && std::chrono::steady_clock::now() < giveUp;)
        QThread::msleep(10);
    EXPECT_FALSE(platform::test::zombieChildren() > 0);
}

// A folder whose name is not UTF-8 beside the decoy a conversion through UTF-16 would make of it (U+FFFD):
// the program, its arguments, working folder and environment get the texts' bytes.
TEST(Tovrax, ExecuteHandsOverTheBytesOfTextsThatAreNotUtf8) {
    TempFolder folder;
    const std::string real = folder / "\xff";
    // Both folders get a working recorder. A converted path would then start the decoy, whose
    // record the last check looks for, instead of failing for lack of a program.
    for (const auto& name : {real, folder / "\xef\xbf\xbd"}) {
        std::filesystem::create_directories(name);
        platform::test::placeSpawnRecorder(TOVRA_SPAWN_RECORDER, name + "/tool");
    }
    const std::string program = real + "/tool";
    // The folder expected when the script names none: the child starts in the test's own.
    const std::string here = std::filesystem::current_path().string();
    const struct Case {
        const char* what;
        std::string code;
        std::vector<std::string> argv;
        std::string folder;
        // Left empty where the case gives no environment, and then not compared.
        std::optional<std::vector<std::string>> environment;
    } cases[]{
        {"arguments",
         "tovrax.execute(P, {'\\255', F .. '/\\255'})",
         {program, "\xff", real + "/\xff"},
         here,
         std::nullopt},
        {"working folder", "tovrax.execute(P, {}, F)", {program}, real, std::nullopt},
        {"environment",
         "tovrax.execute(P, {}, nil, {V = '\\255'})",
         {program},
         here,
         std::vector<std::string>{"V=\xff"}},
    };
    Script script;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the program and its folder before each script as P and F. Their raw 0xff byte
        // stands in the Lua source itself, which is fine since Lua strings can hold any byte.
        ASSERT_EQ(script.run("local P, F = '" + program + "', '" + real + "' " + c.code).error, "");
        // Waits for the record of the real program; a start of the decoy would leave none here and
        // stop the test.
        const auto record = platform::test::awaitSpawnRecord(program);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->argv, c.argv);
        EXPECT_EQ(record->workingFolder, c.folder);
        if (c.environment) {
            EXPECT_EQ(record->environment, *c.environment);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "\xef\xbf\xbd/tool.record"));
}

TEST(Tovrax, ClipboardRoundTrip) {
    test::WidgetApplication application;
    Script script;
    // Setting and reading happen in one script, with the second statement giving the result.
    EXPECT_EQ(script.text("tovrax.clipboard.setString('copied') return tovrax.clipboard.getString()"),
              "copied");
    // A cleared clipboard reads as nil, not as an empty text.
    EXPECT_EQ(script.text("tovrax.clipboard.clear() return tostring(tovrax.clipboard.getString())"), "nil");
}

} // namespace
} // namespace tovra
