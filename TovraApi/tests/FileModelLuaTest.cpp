// The Lua faces of paths, files, file systems, file information, comparators, orderings, iterators,
// errors and option sets, on real Lua states. Asynchronous members run inside coroutines whose
// completions come through the main queue.
#include "Ostrel/values/LuaValues.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/tests/WaitLimit.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/ListOrdering.h"
#include "TovraApi/FileModel/NameFileComparator.h"
#include "TovraApi/FileModel/SimpleFileIterator.h"
#include "TovraApi/FileModel/SizeFileComparator.h"
#include "TovraApi/tests/support/TestFileSystem.h"
#include "Vimbra/LuaVirtualMachineFactory.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tovra {
namespace {

using namespace ostrel;
using test::TestFileSystem;
using test::TestOperation;

// What a script returned or how it failed. The runners fill one or the other, so a test can check
// error first and then read values by index.
struct Outcome {
    std::vector<AnyLuaValue> values;
    std::optional<std::string> error; // the message, first line only
};

// Without a line break find() gives npos, and substr() then returns the whole text. Cutting the
// rest lets the tests compare error messages exactly.
std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

class FileModelLuaTest : public testing::Test {
protected:
    // The names and contents are used by many tests: a.txt holds hello, and b.tar.gz has ten
    // bytes, which is the size read back later. The file system is pushed as the base type
    // FileSystem, the type that scripts are meant to see.
    void SetUp() override {
        fs->addFolder("/docs");
        fs->addFile("/docs/a.txt", "hello");
        fs->addFile("/docs/b.tar.gz", "0123456789");
        vm->push(std::shared_ptr<FileSystem>(fs));
        vm->setGlobal("fs");
    }

    template <class T> void setGlobal(const char* name, const T& value) {
        vm->push(value);
        vm->setGlobal(name);
    }

    // Runs code as a function body in a protected call.
    Outcome run(const std::string& code) {
        Outcome out;
        // A failed load leaves its error value on the stack, and the pop below keeps the stack
        // level for the next run in the same test.
        const LoadResult loaded = vm->loadString(code, "=test");
        if (const auto* error = std::get_if<LoadError>(&loaded)) {
            vm->pop();
            out.error = error->message;
            return out;
        }
        // The chunk takes no arguments, and however many results it returns are collected, so a
        // test may return as many values as it wants to check.
        const CollectedInvocationResult result = vm->safeCallCollect(0, -1);
        if (const auto* success = std::get_if<CollectedSuccess>(&result))
            out.values = success->values;
        else
            out.error = firstLine(std::get<CollectedError>(result).value.description());
        return out;
    }

    // Runs code as the body of a coroutine and pumps the main queue until it has finished, so that
    // asynchronous members really suspend it and are resumed from the main queue.
    Outcome runInCoroutine(const std::string& code) {
        Outcome out;
        // pcall puts its success flag first, and table.pack records the count in n, so a result of
        // nil and hello is stored as true, nil, hello with n = 3. The line break before end keeps
        // a comment on the last line of the code from swallowing it.
        const LoadResult loaded =
            vm->loadString("__outcome = table.pack(pcall(function() " + code + "\nend))", "=test");
        if (const auto* error = std::get_if<LoadError>(&loaded)) {
            vm->pop();
            out.error = error->message;
            return out;
        }
        // The compiled chunk sits on the main stack, while the coroutine has a stack of its own. A
        // global carries the function from one to the other.
        vm->setGlobal("__body");
        {
            // The first resume runs the code until it finishes or an asynchronous member suspends
            // it. Script errors are caught by the pcall inside, so an error here comes from
            // outside it. Its value is read from the coroutine's stack before the thread is
            // popped.
            auto co = vm->newThread();
            co->fetchGlobal("__body");
            if (std::holds_alternative<CallError>(co->resume(nullptr, 0)))
                out.error = "the coroutine failed: " + co->getValue(-1).description();
            vm->pop();
        }
        if (out.error)
            return out;
        // The global stays nil until the pcall has returned, so its being set marks the end of the
        // script. Code that never suspended has set it already, and a completion that never comes
        // ends the wait at the limit.
        const bool finished = platform::MainQueue::shared().runUntil(
            [&] { return !vm->getGlobal("__outcome").isNull(); }, platform::test::waitLimit);
        if (!finished) {
            out.error = "not finished";
            return out;
        }
        vm->fetchGlobal("__outcome");
        // The count comes from n and not from the table's length, which Lua does not define
        // reliably when there are nils among the elements. Element 1 is the flag from pcall, and
        // the results start at 2.
        const std::int64_t count = *vm->getField(-1, "n").as<std::int64_t>();
        const bool ok = *vm->getElement(-1, 1).as<bool>();
        for (std::int64_t i = 2; i <= count; ++i)
            out.values.push_back(vm->getElement(-1, i));
        vm->pop();
        // Several tests run more than one coroutine. An old outcome left in the global would
        // satisfy the wait of the next run before its script had finished.
        vm->pushNil();
        vm->setGlobal("__outcome");
        if (!ok) {
            // After a failure the single value behind the flag is the error itself. It is turned
            // into text, and values is emptied so that no test takes it for a result.
            out.error = out.values.empty() ? std::string("nil") : firstLine(out.values[0].description());
            out.values.clear();
        }
        return out;
    }

    // Members are destroyed in reverse order, so the virtual machine goes first and the objects
    // its scripts hold are given up while this pointer still keeps the file system alive.
    std::shared_ptr<TestFileSystem> fs = TestFileSystem::make();
    std::shared_ptr<LuaVirtualMachine> vm = vimbra::makeLuaVirtualMachine(true);
};

// Reads one result as T. Problems are recorded without ending the test, and T{} is returned so
// that the remaining checks still run: a missing bool reads as false, but the test has already
// failed by then. The error text is dereferenced only when the first expectation fails, which is
// just when there is one.
template <class T> T valueAt(const Outcome& outcome, std::size_t index) {
    EXPECT_FALSE(outcome.error) << *outcome.error;
    EXPECT_LT(index, outcome.values.size());
    if (index >= outcome.values.size())
        return T{};
    const auto value = outcome.values[index].as<T>();
    EXPECT_TRUE(value) << "value " << index << " is " << outcome.values[index].description();
    return value ? *value : T{};
}

// --- Path ---------------------------------------------------------------------------------------

// A script that copies computes targets this way: a relative string resolved against another base must
// name the same entries, whatever they are named ("~" is a name here, not the home folder).
TEST_F(FileModelLuaTest, ARelativeStringResolvesToTheSameNamesBelowAnotherBase) {
    const Path source = Path::get("/src");
    const Path target = Path::get("/dst");
    setGlobal("source", source);
    setGlobal("target", target);
    // Each name could be mistaken for something else: a home folder, a parent step, a URL scheme,
    // a line end, broken UTF-8. The last is 255 bytes long, the usual limit for one name.
    const std::vector<std::string> names = {
        "~", "~user", "..x", "file:", "a\nb", "\xff\xfe", std::string(255, 'n')};
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        // Runs each name both in the middle of the relative string and, with the empty text, as
        // its last component.
        for (const std::string& below : {std::string("notes.txt"), std::string()}) {
            // The extra folder named ~ makes the relative string start with it, as in ~/notes for
            // an entry called notes. Expanding that to a home folder would lead away from the
            // target.
            Path entry = source.appendingComponent("~").appendingComponent(name);
            Path expected = target.appendingComponent("~").appendingComponent(name);
            if (!below.empty()) {
                entry = entry.appendingComponent(below);
                expected = expected.appendingComponent(below);
            }
            setGlobal("entry", entry);
            setGlobal("expected", expected);
            // The same string goes through Path's resolve, File's resolve and File's append, which
            // all have to end at the same place.
            const Outcome out = run(R"(
                local relative = entry:relativeString(source)
                return target:resolve(relative) == expected,
                       fs:get(target):resolve(relative) == fs:get(expected),
                       fs:get(target):append(relative) == fs:get(expected))");
            EXPECT_TRUE(valueAt<bool>(out, 0));
            EXPECT_TRUE(valueAt<bool>(out, 1));
            EXPECT_TRUE(valueAt<bool>(out, 2));
        }
    }
}

TEST_F(FileModelLuaTest, PathsCompareByTextAndPrintAsText) {
    setGlobal("p", Path::get("/a/b"));
    // The dot step and the trailing slash are removed when the path is made, so this one has the
    // same text as p.
    setGlobal("q", Path::get("/a/./b/"));
    setGlobal("r", Path::get("/a/c"));
    setGlobal("f", fs->file("/a/b"));
    // p == q is true although rawequal is false, so equality compares the paths and not the
    // identity of the Lua objects.
    const Outcome out = run("return p == q, p == r, p ~= r, p == f, f == p, tostring(p), rawequal(p, q)");
    EXPECT_TRUE(valueAt<bool>(out, 0));
    EXPECT_FALSE(valueAt<bool>(out, 1));
    EXPECT_TRUE(valueAt<bool>(out, 2));
    // A path and a file are simply unequal, as any two unrelated values.
    EXPECT_FALSE(valueAt<bool>(out, 3));
    EXPECT_FALSE(valueAt<bool>(out, 4));
    EXPECT_EQ(valueAt<std::string>(out, 5), "/a/b");
    EXPECT_FALSE(valueAt<bool>(out, 6)) << "every push makes a new proxy";
}

TEST_F(FileModelLuaTest, PathMembersAndTheirSnakeCaseAliases) {
    setGlobal("p", Path::get("/a/x.tar.gz"));
    setGlobal("root", Path::root());
    struct Case {
        const char* expression;
        std::string expected;
    };
    // Most members appear under both spellings. For x.tar.gz the extension is tar.gz and the
    // simple one gz. In the root row the length operator binds tighter than the concatenation, so
    // no components and the name / give 0/. The last row goes both ways: down from the root, and
    // up two steps from p to the root.
    const Case cases[] = {
        {"p.rawValue", "/a/x.tar.gz"},
        {"p.raw_value", "/a/x.tar.gz"},
        {"p.name", "x.tar.gz"},
        {"tostring(p.parent)", "/a"},
        {"tostring(p.isRoot) .. tostring(root.is_root)", "falsetrue"},
        {"p.extension", "tar.gz"},
        {"p.simpleExtension .. '|' .. p.simple_extension", "gz|gz"},
        {"table.concat(p.components, ',')", "/,a,x.tar.gz"},
        {"table.concat(p.nonRootComponents, ',')", "a,x.tar.gz"},
        {"table.concat(p.non_root_components, ',')", "a,x.tar.gz"},
        {"#root.non_root_components .. root.name", "0/"},
        {"tostring(p:resolve('c/../d'))", "/a/x.tar.gz/d"},
        {"tostring(p:resolve('/x'))", "/x"},
        {"tostring(p:hasPrefix(p.parent)) .. tostring(p.parent:has_prefix(p))", "truefalse"},
        {"p:relativeString(root) .. ' ' .. root:relative_string(p)", "a/x.tar.gz ../.."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(valueAt<std::string>(run(std::string("return ") + c.expression), 0), c.expected)
            << c.expression;
}

TEST_F(FileModelLuaTest, PathBytesThatAreNotUtf8SurviveTheRoundTrip) {
    setGlobal("p", Path::get("/a"));
    // The doubled backslash leaves the escape to Lua, which turns it into the single byte 0xe9.
    // Alone at the end of a string that byte is not valid UTF-8, so a conversion to Unicode text
    // on the way would lose or change it. The comparisons inside the script check the Lua side,
    // and the raw value below checks the C++ side.
    const Outcome out = run("local q = p:resolve('caf\\xe9') return q, q.rawValue == '/a/caf\\xe9', "
                            "q.name == 'caf\\xe9', tostring(q) == '/a/caf\\xe9', "
                            "fs:get('/a/caf\\xe9'):append('x').path.parent == q");
    // Fatal, because at(0) below would throw on the empty list that a failed run leaves.
    ASSERT_FALSE(out.error) << *out.error;
    const auto resolved = out.values.at(0).as<Path>();
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->rawValue(), "/a/caf\xe9");
    for (std::size_t i = 1; i < 5; ++i)
        EXPECT_TRUE(valueAt<bool>(out, i)) << i;
}

TEST_F(FileModelLuaTest, PathArgumentsAreChecked) {
    setGlobal("p", Path::get("/a"));
    // The receiver is not counted, so the first argument after the colon is #1.
    EXPECT_EQ(run("return p:hasPrefix('/a')").error,
              "bad argument #1 to 'hasPrefix' (Path expected, got string)");
    EXPECT_EQ(run("return p:resolve()").error,
              "Unexpected argument count for 'resolve()': expected 1, got 0");
    // A text no path can hold fails as the TovraError it is.
    const Outcome zero = run("local ok, e = pcall(p.resolve, p, 'x\\0y') return e.kind, e.code");
    // The script passes the method and its receiver to pcall separately, since a colon call would
    // run before pcall could catch anything. The caught value is still an object with kind and
    // code and not a text.
    EXPECT_EQ(valueAt<std::string>(zero, 0), "posix");
    EXPECT_EQ(valueAt<std::int64_t>(zero, 1), EINVAL);
}

// --- TovraError ------------------------------------------------------------------------------------

TEST_F(FileModelLuaTest, TovraErrorShowsKindIntegerCodeAndDescription) {
    setGlobal("e", TovraError::posix(ENOENT));
    // math.type tells the integer 2 from the float 2.0. Reading an unknown member must not raise
    // either: if it did, the whole chunk would fail and with it every check below.
    const Outcome out = run("return e.kind, e.code, math.type(e.code), e.description, e.no_such");
    EXPECT_EQ(valueAt<std::string>(out, 0), "posix");
    EXPECT_EQ(valueAt<std::int64_t>(out, 1), ENOENT);
    EXPECT_EQ(valueAt<std::string>(out, 2), "integer");
    EXPECT_EQ(valueAt<std::string>(out, 3), "No such file or directory");

    // Takes an error with a kind other than posix and a negative code through Lua and back. get()
    // leaves the value on the stack, so it is popped here.
    vm->push(TovraError("generic", -3, "Unknown"));
    const auto back = get<TovraError>(*vm, -1);
    vm->pop();
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, TovraError("generic", -3, "Unknown"));
}

// --- File systems ----------------------------------------------------------------------------------

TEST_F(FileModelLuaTest, GetTakesPathsAndAbsoluteTextOnly) {
    setGlobal("p", Path::get("/docs/a.txt"));
    // A path object, plain absolute text and a file URL all lead to the same file, and parent
    // steps are resolved before the file is made.
    const Outcome same = run("return fs:get(p) == fs:get('/docs/a.txt'), fs:get('file:///docs/a.txt') == "
                             "fs:get(p), tostring(fs:get('/docs/../docs/a.txt'))");
    EXPECT_TRUE(valueAt<bool>(same, 0));
    EXPECT_TRUE(valueAt<bool>(same, 1));
    EXPECT_EQ(valueAt<std::string>(same, 2), "/docs/a.txt");
    const auto file = run("return fs:get(p)").values.at(0).as<File>();
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, fs->file("/docs/a.txt"));

    // Everything else gets one common message: relative and empty text, a user's home folder, a
    // table and another host object. The number is refused too, although Lua itself would readily
    // turn it into a string.
    for (const char* argument : {"'rel'", "''", "5", "{}", "'~bob'", "fs"})
        EXPECT_EQ(run(std::string("return fs:get(") + argument + ")").error, "Path or path string expected")
            << argument;
    // The count is checked as well, so an extra argument is refused and not dropped.
    EXPECT_EQ(run("return fs:get()").error, "Unexpected argument count: 1 expected, got 0");
    EXPECT_EQ(run("return fs:get(p, p)").error, "Unexpected argument count: 1 expected, got 2");
}

TEST_F(FileModelLuaTest, FileSystemMembers) {
    TestFileSystem::Options options;
    // Only writeAccess is supported here, which makes moveToTrash false for this file system while
    // the default options of fs give true. The underlying file system set next is what makes it
    // read as virtual.
    options.features = {FileSystemFeature::writeAccess};
    auto other = TestFileSystem::make(options);
    other->setUnderlyingFileSystem(fs);
    setGlobal("other", std::shared_ptr<FileSystem>(other));
    // Pushes the same object a second time, so that fs == again shows equality by the object
    // behind the Lua value.
    setGlobal("again", std::shared_ptr<FileSystem>(fs));
    const Outcome out = run("return fs:supports('moveToTrash'), other:supports('moveToTrash'), "
                            "fs:supports('MoveToTrash'), fs == again, fs == other, fs.name, "
                            "fs.is_virtual, other.isVirtual, fs.isLocal, fs.parent");
    EXPECT_TRUE(valueAt<bool>(out, 0));
    EXPECT_FALSE(valueAt<bool>(out, 1));
    // supports() has three answers: true, false for a known feature that is not there, and nil for
    // an unknown name. Case matters in the name. The nil is checked directly, as valueAt would
    // report it as a failure.
    EXPECT_TRUE(out.values.at(2).isNull()) << "a name that is no feature reads as nothing";
    EXPECT_TRUE(valueAt<bool>(out, 3));
    EXPECT_FALSE(valueAt<bool>(out, 4));
    EXPECT_EQ(valueAt<std::string>(out, 5), "Test");
    EXPECT_FALSE(valueAt<bool>(out, 6));
    EXPECT_TRUE(valueAt<bool>(out, 7));
    EXPECT_FALSE(valueAt<bool>(out, 8));
    EXPECT_TRUE(out.values.at(9).isNull());
}

TEST_F(FileModelLuaTest, FlushGivesNilOrItsFailure) {
    const Outcome ok = runInCoroutine("return fs:flush(false)");
    ASSERT_FALSE(ok.error) << *ok.error;
    // Success is one explicit nil and not an empty result. The difference is visible because the
    // runner takes the count from n.
    ASSERT_EQ(ok.values.size(), 1u);
    EXPECT_TRUE(ok.values[0].isNull());

    // A flush concerns the whole file system and not one file, so the failure is registered
    // without a path. The error then comes back as the return value and is not raised.
    fs->failOn(TestOperation::flush, std::nullopt, TovraError::posix(EIO), {});
    const Outcome failed = runInCoroutine("local e = fs:flush(true) return e.kind, e.code");
    EXPECT_EQ(valueAt<std::string>(failed, 0), "posix");
    EXPECT_EQ(valueAt<std::int64_t>(failed, 1), EIO);
}

// --- Files -----------------------------------------------------------------------------------------

TEST_F(FileModelLuaTest, ReadTextRunsOffTheMainThreadAndReturnsFailureFirst) {
    // The hook may be called from a worker thread while the test waits on the main one, so the
    // counter has to be atomic.
    std::atomic<int> offMain{0};
    fs->setCallHook([&](TestOperation operation, const Path&) {
        if (operation == TestOperation::openInputStream && !platform::MainQueue::isMainThread())
            ++offMain;
    });
    // Asynchronous members that produce something return the failure first and the value second,
    // so success reads as nil, hello.
    const Outcome out = runInCoroutine("return fs:get('/docs/a.txt'):readText()");
    ASSERT_EQ(out.values.size(), 2u);
    EXPECT_TRUE(out.values[0].isNull());
    EXPECT_EQ(valueAt<std::string>(out, 1), "hello");
    EXPECT_EQ(offMain.load(), 1);

    // The last byte does not form valid UTF-8. The read itself works, but the bytes cannot be
    // given out as text, so the result is EINVAL and no partial string.
    fs->addFile("/docs/bad.txt", "caf\xe9");
    const Outcome bad = runInCoroutine("local e, t = fs:get('/docs/bad.txt'):read_text() "
                                       "return e.kind, e.code, t == nil");
    EXPECT_EQ(valueAt<std::string>(bad, 0), "posix");
    EXPECT_EQ(valueAt<std::int64_t>(bad, 1), EINVAL);
    EXPECT_TRUE(valueAt<bool>(bad, 2));

    const Outcome missing = runInCoroutine("local e, t = fs:get('/nope'):readText() return e.code");
    EXPECT_EQ(valueAt<std::int64_t>(missing, 0), ENOENT);
    // Covers all three reads above. The stream of the badly encoded file was opened before the
    // text was refused, and it has to be closed on that way out too.
    EXPECT_EQ(fs->unclosedStreamCount(), 0);
}

TEST_F(FileModelLuaTest, AppendTakesTextOnly) {
    // append resolves its text like resolve does: from /docs, ../x leads to /x, and an absolute /y
    // replaces the folder altogether.
    const Outcome out = run("local f = fs:get('/docs') return f:append('a.txt') == f:resolve('a.txt'), "
                            "tostring(f:append('../x')), tostring(f:append('/y'))");
    EXPECT_TRUE(valueAt<bool>(out, 0));
    EXPECT_EQ(valueAt<std::string>(out, 1), "/x");
    EXPECT_EQ(valueAt<std::string>(out, 2), "/y");
    // This message carries the position in the script, unlike the refusals from resolve. The chunk
    // was loaded under the name =test, and Lua shows such a name without the equals sign.
    EXPECT_EQ(run("return fs:get('/docs'):append(5)").error,
              "test:1: bad argument #1 to 'append' (string expected, got number)");
    EXPECT_EQ(run("return fs:get('/docs'):append()").error, "Unexpected argument count: 1 expected, got 0");
    EXPECT_EQ(run("return fs:get('/docs'):append('a', 'b')").error,
              "Unexpected argument count: 1 expected, got 2");
}

TEST_F(FileModelLuaTest, FilePropertiesAndSynchronousFunctions) {
    TestFileSystem::Options options;
    // With /docs as its root, this file system has no parent above that folder, while the same
    // path in fs has the parent /. No entries are added to it, so these properties come from the
    // path and the file system object and not from stored files.
    options.rootPath = Path::get("/docs");
    auto mounted = TestFileSystem::make(options);
    setGlobal("m", std::shared_ptr<FileSystem>(mounted));
    struct Case {
        const char* expression;
        std::string expected;
    };
    // A prefix is matched by whole components, so /docsx is not below /docs. Files of different
    // file systems are neither equal nor prefixes of each other, even with the same path.
    const Case cases[] = {
        {"tostring(fs:get('/docs/b.tar.gz'))", "/docs/b.tar.gz"},
        {"fs:get('/docs/b.tar.gz').name", "b.tar.gz"},
        {"fs:get('/docs/b.tar.gz').pathExtension .. fs:get('/docs/b.tar.gz').extension", "tar.gztar.gz"},
        {"fs:get('/docs/b.tar.gz').name_without_extension", "b"},
        {"tostring(fs:get('/docs/b.tar.gz').path)", "/docs/b.tar.gz"},
        {"tostring(fs:get('/docs').parent)", "/"},
        {"tostring(fs:get('/').parent) .. tostring(m:get('/docs').parent)", "nilnil"},
        {"tostring(m:get('/docs').isRoot) .. tostring(fs:get('/docs').is_root)", "truefalse"},
        {"tostring(fs:get('/docs/a').fileSystem == fs)", "true"},
        {"tostring(fs:get('/docs/a'):hasPrefix(fs:get('/docs')))", "true"},
        {"tostring(fs:get('/docsx'):hasPrefix(fs:get('/docs')))", "false"},
        {"tostring(m:get('/docs/a'):hasPrefix(fs:get('/docs')))", "false"},
        {"tostring(m:get('/docs/a') == fs:get('/docs/a'))", "false"},
        {"tostring(fs:get('/docs'):resolve('a/../b'))", "/docs/b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(valueAt<std::string>(run(std::string("return ") + c.expression), 0), c.expected)
            << c.expression;
}

TEST_F(FileModelLuaTest, AsynchronousFileOperations) {
    // The steps depend on each other and must stay in this order: the folder before the link in
    // it, the write before the rename, the rename before the delete. add() counts its arguments
    // with select, so nil results are recorded too, and the extra parentheses cut each select to
    // one value. Lua has no octal literals: 493 is 0755, 511 is 0777 and 420 is 0644.
    const Outcome out = runInCoroutine(R"(
        local docs = fs:get('/docs')
        local results = {}
        local function add(...)
            for i = 1, select('#', ...) do results[#results + 1] = tostring((select(i, ...))) end
        end
        add(docs:makeFolder(493).code)                              -- EEXIST
        add(fs:get('/docs/new'):make_folder(493))                   -- nil
        add(fs:get('/docs/new'):exists())                           -- true
        add(fs:get('/docs/new/l'):makeSymbolicLink('../a.txt', 511)) -- nil
        add(fs:get('/docs/new/l'):readSymbolicLink())               -- nil ../a.txt
        add(fs:get('/docs/new/l'):canonicalize())                   -- nil /docs/a.txt
        add(fs:get('/docs/a.txt'):readSymbolicLink())               -- nil nil
        add(fs:get('/docs/w'):writeText('written', {'create', 'exclusive'}, 420)) -- nil
        add(fs:get('/docs/w'):readText())                           -- nil written
        add(fs:get('/docs/w'):rename(fs:get('/docs/v').path))       -- nil
        add(fs:get('/docs/v'):delete())                             -- nil
        add(fs:get('/docs/v'):exists())                             -- false
        add(fs:get('/docs/a.txt'):isOnSameVolume(docs))             -- true
        return table.concat(results, ' ')
    )");
    // The words follow the calls in order. Members that read something give two words, the failure
    // and the value, while exists and isOnSameVolume give a single plain boolean. Reading the link
    // of an ordinary file is no failure: both words are nil.
    EXPECT_EQ(valueAt<std::string>(out, 0),
              std::to_string(EEXIST) + " nil true nil nil ../a.txt nil /docs/a.txt nil nil nil nil written "
                                       "nil nil false true");
    // The rename moved the written file away from this name, and the delete then removed it under
    // the new one. The link in the new folder is untouched.
    EXPECT_FALSE(fs->has("/docs/w"));
    EXPECT_EQ(fs->childNames("/docs/new"), std::vector<std::string>{"l"});
}

TEST_F(FileModelLuaTest, ModesOutsideSixteenBitsFailInsteadOfBeingCut) {
    // Cut to sixteen bits, these values would become usable modes: 65536 + 493 would turn into
    // 493, -1 into 65535 and 1 << 40 into 0. The calls would then succeed with permissions that
    // nobody asked for.
    const Outcome out = runInCoroutine("local a = fs:get('/docs/x'):makeFolder(65536 + 493) "
                                       "local b = fs:get('/docs/y'):writeText('t', {'create'}, -1) "
                                       "local c = fs:get('/docs/z'):makeSymbolicLink('a.txt', 1 << 40) "
                                       "return a.code, b.code, c.code");
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(valueAt<std::int64_t>(out, i), EINVAL) << i;
    EXPECT_FALSE(fs->has("/docs/x"));
    EXPECT_FALSE(fs->has("/docs/y"));
    EXPECT_FALSE(fs->has("/docs/z"));
    // The refusal comes before the file system is asked at all, not from an error inside it.
    EXPECT_EQ(fs->callCount(TestOperation::makeFolder), 0);
}

TEST_F(FileModelLuaTest, WriteTextFlagsComeFromTheirNames) {
    // Without "create" nothing is made; with "exclusive" an existing file is refused.
    const Outcome out = runInCoroutine("local a = fs:get('/docs/n'):writeText('x', {}, 420) "
                                       "local b = fs:get('/docs/a.txt'):writeText('x', {'create', "
                                       "'exclusive'}, 420) "
                                       "local c = fs:get('/docs/a.txt'):writeText('bye', 'create', 420) "
                                       "return a.code, b.code, c == nil");
    EXPECT_EQ(valueAt<std::int64_t>(out, 0), ENOENT);
    EXPECT_EQ(valueAt<std::int64_t>(out, 1), EEXIST);
    EXPECT_TRUE(valueAt<bool>(out, 2));
    // The old text hello is longer than the new one, so this also shows that the file is emptied
    // first. Otherwise the end of the old text would remain behind bye. The flag was given as a
    // bare name here and in a table before.
    EXPECT_EQ(fs->content("/docs/a.txt"), "bye");
}

// --- File information and its fields ------------------------------------------------------------------

TEST_F(FileModelLuaTest, ReadInfoTakesFieldNames) {
    // Two fields are asked for by table, a composite one by a single name. contains('stat') is
    // false for the first file because stat needs all six of its groups and only two were
    // requested. An empty table is contained in anything. The folder, read with stat, has to
    // answer for its other groups as well.
    const Outcome out = runInCoroutine(R"(
        local e, info = fs:get('/docs/b.tar.gz'):readInfo({'size', 'mode'})
        local e2, folder = fs:get('/docs'):read_info('stat')
        return e == nil, info.size, info.isFile, info.isFolder, info:contains({'size'}),
            info:contains('stat'), info:contains({}), info.name, info.extension, tostring(info.file),
            folder.isFolder, folder:contains({'node', 'owner', 'dateCreated', 'dateModified'}),
            math.type(info.inodeId), info.fileSystem == fs, tostring(info.path)
    )");
    EXPECT_TRUE(valueAt<bool>(out, 0));
    EXPECT_EQ(valueAt<std::int64_t>(out, 1), 10);
    EXPECT_TRUE(valueAt<bool>(out, 2));
    EXPECT_FALSE(valueAt<bool>(out, 3));
    EXPECT_TRUE(valueAt<bool>(out, 4));
    EXPECT_FALSE(valueAt<bool>(out, 5));
    EXPECT_TRUE(valueAt<bool>(out, 6));
    EXPECT_EQ(valueAt<std::string>(out, 7), "b.tar.gz");
    EXPECT_EQ(valueAt<std::string>(out, 8), "tar.gz");
    EXPECT_EQ(valueAt<std::string>(out, 9), "/docs/b.tar.gz");
    EXPECT_TRUE(valueAt<bool>(out, 10));
    EXPECT_TRUE(valueAt<bool>(out, 11));
    EXPECT_EQ(valueAt<std::string>(out, 12), "integer");
    EXPECT_TRUE(valueAt<bool>(out, 13));
    EXPECT_EQ(valueAt<std::string>(out, 14), "/docs/b.tar.gz");

    // The failure is tied to this one path. The script gets the error first and nil where the
    // information would be, not a half-filled object.
    fs->failOn(TestOperation::readInfo, "/docs/a.txt", TovraError::posix(EACCES));
    const Outcome failed = runInCoroutine("local e, i = fs:get('/docs/a.txt'):readInfo('size') "
                                          "return e.code, i == nil");
    EXPECT_EQ(valueAt<std::int64_t>(failed, 0), EACCES);
    EXPECT_TRUE(valueAt<bool>(failed, 1));
}

TEST_F(FileModelLuaTest, FileInfoFieldNamesBothWays) {
    struct Case {
        const char* name;
        FileInfoFields fields;
    };
    // Several names may stand for the same bits, as isHidden and hiddenAttribute do. The last two
    // rows are no script names, and they give an empty set and not an error.
    const Case cases[] = {
        {"node", FileInfoFields::node},
        {"mode", FileInfoFields::mode},
        {"owner", FileInfoFields::owner},
        {"size", FileInfoFields::size},
        {"dateCreated", FileInfoFields::dateCreated},
        {"dateModified", FileInfoFields::dateModified},
        {"stat", FileInfoFields::stat},
        {"isHidden", FileInfoFields::hiddenAttribute},
        {"hiddenAttribute", FileInfoFields::hiddenAttribute},
        {"darwin", FileInfoFields::darwinAttributes},
        {"darwinAttributes", FileInfoFields::darwinAttributes},
        {"icon", FileInfoFields{}},
        {"deviceInfo", FileInfoFields{}},
    };
    for (const auto& c : cases) {
        vm->pushString(c.name);
        EXPECT_EQ(get<FileInfoFields>(*vm, -1), c.fields) << c.name;
        vm->pop();
    }
    // Every name whose bits the set holds, second names included.
    vm->push(FileInfoFields::hiddenAttribute | FileInfoFields::size | FileInfoFields::icon);
    // Pushing a set gives a table of names. stat is missing because only one of its six groups is
    // present, and icon has no name to show. The script sorts the table first, so the test does
    // not depend on the order.
    vm->setGlobal("fields");
    EXPECT_EQ(valueAt<std::string>(run("table.sort(fields) return table.concat(fields, ',')"), 0),
              "hiddenAttribute,isHidden,size");
}

TEST_F(FileModelLuaTest, FileInfoHiddenIsTheFlagAloneAndNameIsThePaths) {
    // No field group is marked as loaded here, and the members are filled by hand. That separates
    // what the C++ methods answer from what scripts see.
    FileInfo info(fs->file("/docs/a.txt"));
    info.flags = FileFlags::isHidden;
    info.setName("Report.txt");
    info.size = 7;
    setGlobal("info", info);
    const Outcome out =
        run("return info.isHidden, info.is_hidden, info.name, info.size, info.isFile, info.dateAdded");
    // The C++ method wants the hidden group and says no, while the script property reads the flag
    // alone and says yes. The assigned name is passed over in the same way: the script gets a.txt
    // from the path. isFile still depends on its group.
    EXPECT_FALSE(info.isHidden());
    EXPECT_TRUE(valueAt<bool>(out, 0));
    EXPECT_TRUE(valueAt<bool>(out, 1));
    EXPECT_EQ(valueAt<std::string>(out, 2), "a.txt");
    EXPECT_EQ(valueAt<std::int64_t>(out, 3), 7);
    EXPECT_FALSE(valueAt<bool>(out, 4)) << "mode was not loaded";
    EXPECT_EQ(valueAt<std::int64_t>(out, 5), 0);
}

// --- Comparators and orderings ------------------------------------------------------------------------

TEST_F(FileModelLuaTest, ComparatorsAndOrderings) {
    // Makes an ordinary file with permissions 0644 and a chosen size, and marks both groups as
    // loaded so that comparators may use them. The path need not exist, since only the value is
    // compared.
    const auto infoOf = [&](const char* path, std::int64_t size) {
        FileInfo info(fs->file(path));
        info.fields = FileInfoFields::size | FileInfoFields::mode;
        info.mode = 0100644;
        info.size = size;
        return info;
    };
    // Names and sizes are chosen to disagree, so the two comparators must give opposite results.
    // By name, 9 comes before 10 as a number and case is ignored, whereas plain byte order would
    // put File10 first. By size, 5 is greater than 1.
    setGlobal("nine", infoOf("/file9", 5));
    setGlobal("ten", infoOf("/File10", 1));
    // instance() gives a pointer to const, while the value pushed here is a pointer to a non-const
    // FileComparator, hence the cast.
    setGlobal("byName", std::shared_ptr<FileComparator>(
                            std::const_pointer_cast<NameFileComparator>(NameFileComparator::instance())));
    setGlobal("ordering", ListOrdering(SizeFileComparator::instance(), false, true));
    const Outcome out =
        run("return byName.id, byName:compare(nine, ten), byName:compare(ten, nine), "
            "byName:compare(nine, nine), ordering.compare(nine, ten), ordering.isAscending, "
            "ordering.isFoldersOnTop, ordering.show_folders_on_top, ordering.is_folders_on_top");
    EXPECT_EQ(valueAt<std::string>(out, 0), "name");
    EXPECT_EQ(valueAt<std::int64_t>(out, 1), -1);
    EXPECT_EQ(valueAt<std::int64_t>(out, 2), 1);
    EXPECT_EQ(valueAt<std::int64_t>(out, 3), 0);
    EXPECT_EQ(valueAt<std::int64_t>(out, 4), 1) << "the comparator's result, without the direction";
    EXPECT_FALSE(valueAt<bool>(out, 5));
    EXPECT_TRUE(valueAt<bool>(out, 6));
    EXPECT_TRUE(valueAt<bool>(out, 7));
    EXPECT_TRUE(valueAt<bool>(out, 8));

    // The second info is argument #2, since the comparator itself is not counted.
    EXPECT_EQ(run("return byName:compare(nine, 'x')").error,
              "bad argument #2 to 'compare' (FileInfo expected, got string)");
    // The ordering's compare is a free function: its errors name it as the script called it.
    const std::pair<const char*, const char*> refused[] = {
        {"return ordering.compare(nine)", "Unexpected argument count for 'compare()': expected 2, got 1"},
        {"return ordering.compare(nine, ten, ten)",
         "Unexpected argument count for 'compare()': expected 2, got 3"},
        {"return ordering.compare('x', ten)", "bad argument #1 to 'compare' (FileInfo expected, got string)"},
        {"local c = ordering.compare return c(nine, {})",
         "bad argument #2 to 'compare' (FileInfo expected, got table)"},
    };
    for (const auto& [script, error] : refused)
        EXPECT_EQ(run(script).error, error) << script;
}

// tostring names every file-model object, and a refused argument names what was given, never nil for a
// value or the address of a host object.
TEST_F(FileModelLuaTest, ObjectsNameThemselvesAndRefusedArgumentsNameWhatWasGiven) {
    FileInfo info(fs->file("/docs/a.txt"));
    setGlobal("info", info);
    setGlobal("file", fs->file("/docs"));
    setGlobal("p", Path::get("/docs"));
    setGlobal("ordering", ListOrdering(SizeFileComparator::instance(), false, true));
    setGlobal("byName", std::shared_ptr<FileComparator>(
                            std::const_pointer_cast<NameFileComparator>(NameFileComparator::instance())));
    // Objects with settings show them: the ordering prints its comparator, direction and folder
    // placement. Files and paths print as their bare path, because scripts use tostring to get
    // that text.
    const std::pair<const char*, std::string> names[] = {
        {"fs", "FileSystem(" + fs->name() + ")"},
        {"info", "FileInfo(/docs/a.txt)"},
        {"ordering", "ListOrdering(size, descending, folders on top)"},
        {"byName", "FileComparator(name)"},
        {"file:getChildren()", "FileIterator"},
        {"file", "/docs"},
        {"p", "/docs"},
    };
    for (const auto& [code, expected] : names)
        EXPECT_EQ(valueAt<std::string>(run("return tostring(" + std::string(code) + ")"), 0), expected)
            << code;

    // Host objects are named by their type, such as Path or FileSystem, but a userdata from Lua's
    // own library is just userdata. Numbers are not accepted as strings, and nil appears only
    // where nil was really passed. In the last row the dot call puts the table in the receiver's
    // place, so the message is about the receiver and not about argument #1.
    const std::pair<const char*, const char*> refusals[] = {
        {"file:resolve(5)", "bad argument #1 to 'resolve' (string expected, got number)"},
        {"file:resolve({})", "bad argument #1 to 'resolve' (string expected, got table)"},
        {"file:resolve(nil)", "bad argument #1 to 'resolve' (string expected, got nil)"},
        {"p:resolve(true)", "bad argument #1 to 'resolve' (string expected, got boolean)"},
        {"p:resolve(p)", "bad argument #1 to 'resolve' (string expected, got Path)"},
        {"p:resolve(io.stdout)", "bad argument #1 to 'resolve' (string expected, got userdata)"},
        {"file:readInfo(math.maxinteger)", "bad argument #1 to 'readInfo' (table expected, got number)"},
        {"info:contains(fs)", "bad argument #1 to 'contains' (table expected, got FileSystem)"},
        {"p:hasPrefix(io.stdout)", "bad argument #1 to 'hasPrefix' (Path expected, got userdata)"},
        {"file.resolve({}, 'x')",
         "Unexpected receiver type for 'resolve()': expected a host object, got table"},
    };
    for (const auto& [code, expected] : refusals)
        EXPECT_EQ(run("return " + std::string(code)).error, expected) << code;
}

// --- Iterators -------------------------------------------------------------------------------------------

TEST_F(FileModelLuaTest, IteratorsFromScripts) {
    // The folder starts with two files. next() takes the first, and to_array(0) has no limit and
    // collects what is left, here one file. A further next() gives nil for both failure and file,
    // which is how a script recognises the end.
    const Outcome out = runInCoroutine(R"(
        local it = fs:get('/docs'):getChildren()
        local e1, first = it:next()
        local e2, rest = it:to_array(0)
        local e3, last = it:next()
        return e1 == nil and tostring(first), e2 == nil and #rest, tostring(rest[1]), e3, last
    )");
    // The script returns the text only if the failure was nil. Otherwise the value would be false
    // and reading it as a string would fail here.
    EXPECT_EQ(valueAt<std::string>(out, 0), "/docs/a.txt");
    EXPECT_EQ(valueAt<std::int64_t>(out, 1), 1);
    EXPECT_EQ(valueAt<std::string>(out, 2), "/docs/b.tar.gz");
    EXPECT_TRUE(out.values.at(3).isNull());
    EXPECT_TRUE(out.values.at(4).isNull());

    // Getting the iterator still works in this case. The failure shows when the files are pulled,
    // as the first result of toArray, with no partial list beside it.
    fs->failOn(TestOperation::getChildren, "/docs", TovraError::posix(EACCES));
    const Outcome failed = runInCoroutine("local it = fs:get('/docs'):getChildren() "
                                          "local e, files = it:toArray(2) return e.code, files == nil");
    EXPECT_EQ(valueAt<std::int64_t>(failed, 0), EACCES);
    EXPECT_TRUE(valueAt<bool>(failed, 1));

    // Closing the virtual machine releases the objects that scripts left behind, without waiting
    // for a garbage collection. It must come before the count, and nothing after it may run a
    // script.
    vm.reset();
    EXPECT_EQ(fs->liveIteratorCount(), 0) << "toArray disposes; collected iterators are released";
}

// --- Output stream flags -----------------------------------------------------------------------------

TEST_F(FileModelLuaTest, OutputStreamFlagNamesBothWays) {
    // The names are sorted in the script before joining, so the check holds in whatever order the
    // set lists them.
    setGlobal("both", FileOutputStreamFlags::create | FileOutputStreamFlags::exclusive);
    EXPECT_EQ(valueAt<std::string>(run("table.sort(both) return table.concat(both, ',')"), 0),
              "create,exclusive");
    // The unknown name adds no bits and does not spoil the two known ones.
    vm->push(std::vector<std::string>{"create", "exclusive", "bogus"});
    EXPECT_EQ(get<FileOutputStreamFlags>(*vm, -1)->rawValue(), O_CREAT | O_EXCL);
    vm->pop();
    // A single string is accepted in place of a table of names, which is the form scripts use when
    // they pass just one flag.
    vm->pushString("exclusive");
    EXPECT_EQ(get<FileOutputStreamFlags>(*vm, -1), FileOutputStreamFlags::exclusive);
    vm->pop();
}

} // namespace
} // namespace tovra
