// states, chunks, calls, errors raised from host closures, exported plain functions.
#include "Vimbra/CompatFunctions.h"
#include "Vimbra/LuaErrorImpl.h"
#include "Vimbra/tests/LuaTestSupport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <lua.hpp>

namespace vimbra::test {
namespace {

class StateAndCallTest : public LuaTest {};

class TestFailure final : public LuaError {
public:
    OSTREL_LUA_TYPE_NAME("TestFailure")
    const std::string& kind() const override { return m_kind; }
    std::int64_t code() const override { return 2; }
    const std::string& description() const override { return m_description; }

private:
    // The accessors return references, so the texts are members that live as long as the error
    // object.
    std::string m_kind = "posix";
    std::string m_description = "No such file or directory";
};

TEST_F(StateAndCallTest, VersionIsFiveFour) {
    EXPECT_EQ(vm->getVersion(), (LuaVersion{5, 4}));
}

TEST_F(StateAndCallTest, SyntaxErrorIsPrefixedAndLeavesTheErrorValue) {
    const LoadResult result = vm->load("x = = 1");
    ASSERT_TRUE(std::holds_alternative<LoadError>(result));
    const std::string message = std::get<LoadError>(result).message;
    EXPECT_TRUE(message.starts_with("Syntax error: ")) << message;
    // load(string:) names the chunk by its source text.
    EXPECT_NE(message.find("[string \"x = = 1\"]"), std::string::npos) << message;
    // A failed load still leaves one value, Lua's own message. The prefix is added just to the
    // host's LoadError, so it is cut off before the two are compared.
    EXPECT_EQ(vm->getTop(), 1);
    EXPECT_EQ(vm->getString(-1), message.substr(std::string("Syntax error: ").size()));
}

TEST_F(StateAndCallTest, LoadedChunkRuns) {
    // The leading "=" makes Lua use the rest, "sum", as the chunk's name in messages instead of
    // quoting source text.
    ASSERT_TRUE(std::holds_alternative<LoadSuccess>(vm->loadString("return 1 + 2", "=sum")));
    EXPECT_EQ(vm->getType(-1), LuaType::LuaFunction);
    const auto values = vm->callCollect(0, 1);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].as<std::int64_t>(), 3);
}

TEST_F(StateAndCallTest, SourceIsLoadedUpToItsFirstNul) {
    // The 25 counts the whole literal: eight characters of code, the zero byte and sixteen more.
    // Compiling the tail would be a syntax error, so the result 7 shows that loading stopped at
    // the zero.
    const std::string source("return 7\0 this is not Lua", 25);
    ASSERT_TRUE(std::holds_alternative<LoadSuccess>(vm->loadString(source, "=nul")));
    const auto values = vm->callCollect(0, 1);
    EXPECT_EQ(values.at(0).as<std::int64_t>(), 7);
}

TEST_F(StateAndCallTest, MissingFileCannotBeRead) {
    const LoadResult result = vm->loadFile("/nonexistent/file.lua");
    ASSERT_TRUE(std::holds_alternative<LoadError>(result));
    EXPECT_TRUE(std::get<LoadError>(result).message.starts_with("Can't read file: "));
    // An unreadable file leaves its message on the stack too, so the caller has one value to pop,
    // as after a syntax error.
    EXPECT_EQ(vm->getTop(), 1);
}

TEST_F(StateAndCallTest, FilesLoadAsTextOnly) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("vimbra-load-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto textFile = folder / "text.lua";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(textFile) << "return 'from file'";
    ASSERT_TRUE(std::holds_alternative<LoadSuccess>(vm->loadFile(textFile.string())));
    EXPECT_EQ(vm->callCollect(0, 1).at(0).as<std::string>(), "from file");

    // A precompiled chunk is refused with the syntax status.
    const auto binaryFile = folder / "binary.luac";
    auto dumped = runChunk(*vm, "return string.dump(function() return 1 end)");
    ASSERT_FALSE(dumped.error);
    vm->pushString(*dumped.values.at(0).as<std::string>());
    const Bytes bytes = *vm->getData(-1);
    vm->pop();
    // Binary mode keeps the platform from translating newline bytes inside the dump. Lua knows a
    // precompiled chunk by its first byte, the escape character.
    std::ofstream(binaryFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const LoadResult result = vm->loadFile(binaryFile.string());
    ASSERT_TRUE(std::holds_alternative<LoadError>(result));
    EXPECT_TRUE(std::get<LoadError>(result).message.starts_with("Syntax error: "))
        << std::get<LoadError>(result).message;
    // Removes the message of the refused load; the function from the text file was already used up
    // by its call.
    vm->pop();
    std::filesystem::remove_all(folder);
}

TEST_F(StateAndCallTest, ProtectedCallOfAStringErrorGivesMessageAndTraceback) {
    vm->pushInt(99); // something below, to see the stack is otherwise untouched
    ASSERT_TRUE(std::holds_alternative<LoadSuccess>(vm->loadString("error('boom')", "=chunk")));
    const InvocationResult result = vm->protectedCall(0, 0);
    // Zero results are asked for, yet a failure still leaves its message on top, where the next
    // line reads it.
    ASSERT_EQ(result, InvocationResult(CallError{LuaErrorCode::RuntimeError}));
    const std::string message = *vm->getString(-1);
    // The traceback starts where the error was raised, without the handler's own frame, as a failed
    // coroutine's does.
    EXPECT_EQ(message,
              "chunk:1: boom\nstack traceback:\n\t[C]: in function 'error'\n\tchunk:1: in main chunk");
    // The handler stays where the function was.
    EXPECT_EQ(vm->getTop(), 3);
    EXPECT_EQ(vm->getType(2), LuaType::CFunction);
    EXPECT_EQ(vm->getInt(1), 99);
}

TEST_F(StateAndCallTest, WithoutTheDebugLibraryTheMessageIsBare) {
    // The false leaves out the debug library, so no traceback can be added and the whole message
    // can be compared.
    auto bare = makeLuaVirtualMachine(false);
    // The hint "(local 't')" comes from the compiled chunk's own debug information, so it is there
    // even without the library.
    ASSERT_TRUE(std::holds_alternative<LoadSuccess>(bare->loadString("local t; return t.x", "=chunk")));
    ASSERT_TRUE(std::holds_alternative<CallError>(bare->protectedCallClean(0, 0)));
    EXPECT_EQ(bare->getString(-1), "chunk:1: attempt to index a nil value (local 't')");
}

TEST_F(StateAndCallTest, SuccessfulProtectedCallLeavesTheHandlerUnlessCleaned) {
    ASSERT_TRUE(std::holds_alternative<LoadSuccess>(vm->load("local a = 1")));
    EXPECT_EQ(vm->protectedCall(0, 0), InvocationResult(CallSuccess{0}));
    // Even with no results the handler is left behind, and the caller has to pop it.
    EXPECT_EQ(vm->getTop(), 1);
    vm->pop();
    // The clean form never grows the stack, however often it is called.
    for (int i = 0; i < 1000; ++i) {
        vm->load("return 1, 2");
        // Each round pops just what the clean form reports, two results and then one message. A
        // single slot left over per call would show up as a top of 2000 at the end.
        ASSERT_EQ(vm->protectedCallClean(0, -1), InvocationResult(CallSuccess{2}));
        vm->popSlots(2);
        vm->load("error('x')");
        ASSERT_TRUE(std::holds_alternative<CallError>(vm->protectedCallClean(0, 0)));
        vm->pop();
    }
    EXPECT_EQ(vm->getTop(), 0);
}

TEST_F(StateAndCallTest, AllResultsAreCounted) {
    // The chunk returns a function. callCollect hands this first one to the host, so the chunk is
    // loaded again and run with call, which leaves the function on the stack for the arguments to
    // go on top of it.
    vm->load("return function(a, b) return a, b, a + b end");
    vm->callCollect(0, 1);
    vm->load("return function(a, b) return a, b, a + b end");
    vm->call(0, 1);
    vm->pushInt(1);
    vm->pushInt(2);
    // With -1 all results are kept: 1, 2 and their sum 3, so the count is 3 and the last collected
    // value is 3.
    EXPECT_EQ(vm->protectedCallClean(2, -1), InvocationResult(CallSuccess{3}));
    EXPECT_EQ(vm->collect(3)[2].as<std::int64_t>(), 3);

    const auto error = runProtected(*vm, [](LuaVirtualMachine& inner) {
        inner.load("return function(a, b) return a, b, a + b end");
        inner.call(0, 1);
        const std::int32_t count =
            inner.call({AnyLuaValue(std::int64_t{1}), AnyLuaValue(std::int64_t{2})}, -1);
        EXPECT_EQ(count, 3);
        const auto values = inner.collect(count);
        EXPECT_EQ(values[0].as<std::int64_t>(), 1);
        EXPECT_EQ(values[2].as<std::int64_t>(), 3);
    });
    EXPECT_FALSE(error) << *error;
}

TEST_F(StateAndCallTest, HostErrorObjectStaysAnObject) {
    // The lambda needs its return type spelled out, because it only throws and would otherwise be
    // taken to return void.
    vm->pushThrowingClosure([](LuaVirtualMachine&) -> std::int32_t { throw TestFailure(); });
    const CollectedInvocationResult result = vm->safeCallCollect(0, 0);
    ASSERT_TRUE(std::holds_alternative<CollectedError>(result));
    // The thrown object reaches the caller as a LuaError behind a shared pointer, not flattened to
    // text, so its kind, code and description can still be read one by one.
    const auto error = std::get<CollectedError>(result).value.as<std::shared_ptr<LuaError>>();
    ASSERT_TRUE(error);
    EXPECT_EQ((*error)->kind(), "posix");
    EXPECT_EQ((*error)->code(), 2);
    EXPECT_EQ((*error)->description(), "No such file or directory");
}

TEST_F(StateAndCallTest, ScriptsSeeThrownErrorsAsObjects) {
    // A standard exception has no kind or code of its own: the script sees the type's name as
    // kind, 0 as code and what() as description. A LuaError such as TestFailure supplies all three
    // itself.
    vm->pushThrowingClosure([](LuaVirtualMachine&) -> std::int32_t { throw std::runtime_error("boom"); });
    vm->setGlobal("explode");
    vm->pushThrowingClosure([](LuaVirtualMachine&) -> std::int32_t { throw TestFailure(); });
    vm->setGlobal("missing");
    const auto result = runChunk(*vm, R"(
        local ok1, e1 = pcall(explode)
        local ok2, e2 = pcall(missing)
        return ok1, e1.kind, e1.code, math.type(e1.code), e1.description, ok2, e2.kind, e2.code, e2.description
    )");
    ASSERT_FALSE(result.error) << *result.error;
    ASSERT_EQ(result.values.size(), 9u);
    EXPECT_EQ(result.values[0].as<bool>(), false);
    EXPECT_EQ(result.values[1].as<std::string>(), "std::runtime_error");
    EXPECT_EQ(result.values[2].as<std::int64_t>(), 0);
    // math.type tells the integer 0 from the float 0.0, which the comparison in a script would
    // treat as equal.
    EXPECT_EQ(result.values[3].as<std::string>(), "integer");
    EXPECT_EQ(result.values[4].as<std::string>(), "boom");
    EXPECT_EQ(result.values[5].as<bool>(), false);
    EXPECT_EQ(result.values[6].as<std::string>(), "posix");
    EXPECT_EQ(result.values[7].as<std::int64_t>(), 2);
    EXPECT_EQ(result.values[8].as<std::string>(), "No such file or directory");
}

TEST_F(StateAndCallTest, NoExceptionEscapesFromAClosureThatCannotFail) {
    // pushClosure is meant for functions that do not throw, but an exception is still turned into
    // a Lua error. Left to run on, it would have to cross Lua's own frames.
    vm->pushClosure([](LuaVirtualMachine&) -> std::int32_t { throw std::logic_error("bug"); });
    vm->setGlobal("buggy");
    // An int is not a std::exception and has no what(), so the error gets a fixed kind and
    // description.
    vm->pushClosure([](LuaVirtualMachine&) -> std::int32_t { throw 42; });
    vm->setGlobal("weird");
    const auto result = runChunk(*vm, R"(
        local _, e1 = pcall(buggy)
        local _, e2 = pcall(weird)
        return e1.kind, e1.description, e2.kind, e2.description
    )");
    ASSERT_FALSE(result.error) << *result.error;
    EXPECT_EQ(result.values[0].as<std::string>(), "std::logic_error");
    EXPECT_EQ(result.values[1].as<std::string>(), "bug");
    EXPECT_EQ(result.values[2].as<std::string>(), "UnknownError");
    EXPECT_EQ(result.values[3].as<std::string>(), "Unknown error");
}

// A Lua error raised inside Lua code that a host closure calls passes through the closure unchanged (it is
// not taken for a host failure), and the closure's C++ frames are unwound with their destructors.
TEST_F(StateAndCallTest, LuaErrorsPassThroughHostClosures) {
    // A local struct's destructor cannot reach the test's automatic variables, so the counter is
    // static. It is then set to 0 again below, because a static would keep its count if the test
    // ran twice in one process.
    static int destroyed = 0;
    struct Guard {
        ~Guard() { ++destroyed; }
    };
    destroyed = 0;
    vm->pushThrowingClosure([](LuaVirtualMachine& inner) {
        Guard guard;
        // Slot 1 is the function the script passed in; a copy goes on top because call uses up
        // what it calls.
        inner.pushValue(1);
        inner.call(0, 0);
        ADD_FAILURE() << "not reached";
        return 0;
    });
    vm->setGlobal("callIt");
    // Level 0 keeps Lua from putting a position before the message, so the text is exactly
    // "inner".
    const auto result = runChunk(*vm, R"(
        local ok, e = pcall(callIt, function() error('inner', 0) end)
        return ok, e
    )");
    ASSERT_FALSE(result.error) << *result.error;
    EXPECT_EQ(result.values[0].as<bool>(), false);
    EXPECT_EQ(result.values[1].as<std::string>(), "inner");
    EXPECT_EQ(destroyed, 1);
}

TEST_F(StateAndCallTest, GetCheckRaisesTheTypeError) {
    vm->pushNil();
    const auto error = runProtected(*vm, [](LuaVirtualMachine& inner) {
        inner.pushNil();
        // The nullable form takes nil as a valid absence and gives nullopt; the plain form below
        // raises for the same slot.
        EXPECT_EQ(getNullableCheck<bool>(inner, -1), std::nullopt);
        getCheck<bool>(inner, -1);
        ADD_FAILURE() << "not reached";
    });
    ASSERT_TRUE(error);
    // The index -1 is reported as argument #1, its position counted from the bottom of the
    // function's own stack. firstLine drops the traceback.
    EXPECT_EQ(firstLine(*error), "bad argument #1 to '?' (boolean expected, got nil)");
    vm->pop();
}

TEST_F(StateAndCallTest, ArgumentCountChecks) {
    auto countError = [&](const std::string& code) {
        const auto result = runChunk(*vm, code);
        return result.error ? firstLine(*result.error) : std::string("no error");
    };
    vm->pushClosure([](LuaVirtualMachine& inner) {
        // The true says that the first argument is the receiver and is not counted: o:m(5) passes
        // two values and counts as 1, while o:m() counts as 0 and fails.
        inner.checkArgumentCount(true, 1);
        inner.pushInt(inner.getArgumentCount(true));
        return 1;
    });
    vm->setGlobal("method");
    vm->pushClosure([](LuaVirtualMachine& inner) {
        // With a list, the count must equal one of its entries: 2 passes, 3 raises an error that
        // names the whole list.
        inner.checkArgumentCount(false, std::vector<std::int32_t>{1, 2});
        return 0;
    });
    vm->setGlobal("oneOrTwo");
    vm->pushClosure([](LuaVirtualMachine& inner) {
        // An empty list matches no count, so even a call without arguments is refused.
        inner.checkArgumentCount(false, std::vector<std::int32_t>{});
        return 0;
    });
    vm->setGlobal("never");
    vm->pushClosure([](LuaVirtualMachine& inner) {
        inner.pushInt(inner.getArgumentCount(true));
        return 1;
    });
    vm->setGlobal("count");

    EXPECT_EQ(runChunk(*vm, "local o = {m = method}; return o:m(5)").values.at(0).as<std::int64_t>(), 1);
    EXPECT_EQ(countError("local o = {m = method}; return o:m()"),
              "Unexpected argument count: 1 expected, got 0");
    EXPECT_EQ(countError("return oneOrTwo(1, 2, 3)"), "Unexpected argument count: [1, 2] expected, got 3");
    EXPECT_EQ(countError("return oneOrTwo(1, 2)"), "no error");
    EXPECT_EQ(countError("return never()"), "Unexpected argument count: [] expected, got 0");
    // A plain call without arguments has no receiver to leave out, so the count is 0 - 1 = -1; it
    // is not held at zero.
    EXPECT_EQ(runChunk(*vm, "return count()").values.at(0).as<std::int64_t>(), -1);
}

TEST_F(StateAndCallTest, TracebackReplacesNothingBelow) {
    vm->pushString("message");
    // The message stays in slot 1, and the debug table and the finished text are added above it. A
    // caller must therefore pop three slots, not one.
    vm->traceback(1);
    ASSERT_EQ(vm->getTop(), 3);
    EXPECT_EQ(vm->getString(1), "message");
    EXPECT_EQ(vm->getType(2), LuaType::Table);
    EXPECT_TRUE(vm->getString(3)->starts_with("message\nstack traceback:"));
    vm->popSlots(3);

    auto bare = makeLuaVirtualMachine(false);
    bare->pushString("message");
    // Without the debug library nothing is pushed, so the message itself remains on top.
    bare->traceback(1);
    EXPECT_EQ(bare->getTop(), 1);
}

TEST_F(StateAndCallTest, RaisedErrorValuesArriveAsPushed) {
    // raiseError does not come back, so there is no return statement to deduce the result type
    // from, and it is written out.
    vm->pushClosure([](LuaVirtualMachine& inner) -> std::int32_t {
        inner.raiseError(AnyLuaValue(LuaErrorImpl("kind", 5, "text")));
    });
    vm->setGlobal("raise");
    const auto result =
        runChunk(*vm, "local _, e = pcall(raise); return e.kind, e.code, e.description, tostring(e)");
    ASSERT_FALSE(result.error) << *result.error;
    EXPECT_EQ(result.values[0].as<std::string>(), "kind");
    EXPECT_EQ(result.values[1].as<std::int64_t>(), 5);
    EXPECT_EQ(result.values[2].as<std::string>(), "text");
    EXPECT_EQ(result.values[3].as<std::string>(), "text"); // print(e) shows the message
}

TEST_F(StateAndCallTest, ErrorImplFromForeignExceptions) {
    // For a standard exception the kind is the type's name and the description is what().
    EXPECT_EQ(LuaErrorImpl::from(std::out_of_range("far")).kind(), "std::out_of_range");
    EXPECT_EQ(LuaErrorImpl::from(std::out_of_range("far")).description(), "far");
    // A LuaError keeps the kind it reports, "posix", and not the name of its class.
    EXPECT_EQ(LuaErrorImpl::from(TestFailure()).kind(), "posix");
    EXPECT_EQ(LuaErrorImpl::from(std::make_exception_ptr(3)).kind(), "UnknownError");
}

TEST_F(StateAndCallTest, ExportedPlainFunctions) {
    // In Lua 5.4 the registry index is -1001000 with the usual stack limit, and upvalue n lies n
    // below it, so the first is -1001001.
    EXPECT_EQ(lua_upvalueindex_compat(1), -1001001);
    lua_State* L = stateOf(*vm);
    // The function is called on the raw state that the machine wraps, so the loaded chunk lies on
    // the same stack and callCollect can run it.
    EXPECT_EQ(lua_custom_loadstring(L, "return 5", "=five"), LUA_OK);
    EXPECT_EQ(vm->callCollect(0, 1).at(0).as<std::int64_t>(), 5);
    // The lambda captures nothing, which lets it convert to a plain C function. The format and its
    // arguments give "bad value 3".
    lua_pushcfunction(L, [](lua_State* state) { return lua_error_compat(state, "bad %s %d", "value", 3); });
    EXPECT_TRUE(std::holds_alternative<CallError>(vm->protectedCallClean(0, 0)));
    EXPECT_EQ(firstLine(*vm->getString(-1)), "bad value 3");
    vm->pop();
}

} // namespace
} // namespace vimbra::test
