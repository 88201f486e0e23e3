#include "Tovra/Plugins/LuaCall.h"

#include "Ostrel/members/SuspendedCallReporter.h"
#include "Ostrel/values/LuaValues.h"
#include "Platform/Log/Log.h"
#include "Tovra/Plugins/FunctionStorage.h"
#include "Tovra/Plugins/PluginCallNesting.h"

#include <memory>
#include <variant>

namespace tovra {

namespace {

// Looks the function up inside the coroutine, so that a failing look-up is a Lua error of the call and
// the stored function runs as Lua code (free to yield).
constexpr const char* kTrampoline =
    "local function run(lookup, ...) return lookup()(...) end return run(...)";
// The same, handing the results to the reader before the coroutine returns.
constexpr const char* kReadingTrampoline =
    "local function run(lookup, read, ...) return read(lookup()(...)) end return run(...)";

LuaCallOutcome
runCoroutineCall(ostrel::LuaVirtualMachine& main, std::int64_t id, std::int32_t modalDepth,
                 std::int32_t argCount, const std::function<void(ostrel::LuaVirtualMachine&)>& pushArgs,
                 const std::function<void(ostrel::LuaVirtualMachine&, std::int32_t)>* readResults,
                 const std::string& laterFailure) {
    if (modalDepth > 0)
        return {LuaCallOutcome::Kind::Failure, {}, kPluginBusy, true};
    const PluginCallNesting nesting;
    if (nesting.refused())
        return {LuaCallOutcome::Kind::Failure, {}, kPluginCallsNestedTooDeeply, true};
    const std::shared_ptr<ostrel::LuaVirtualMachine> coroutine = [&main] {
        auto thread = main.newThread();
        auto anchored = thread->retain();
        main.pop();
        return anchored;
    }();
    auto& co = *coroutine;
    const auto loaded = co.loadString(readResults ? kReadingTrampoline : kTrampoline, "=call");
    if (const auto* failed = std::get_if<ostrel::LoadError>(&loaded))
        return {LuaCallOutcome::Kind::Failure, {}, failed->message};
    co.pushClosure([id](ostrel::LuaVirtualMachine& vm) {
        FunctionStorage::push(vm, id);
        return 1;
    });
    std::int32_t extra = 1;
    // A call that suspended may finish later, after this frame is gone: the reader then does nothing.
    const auto reading = std::make_shared<bool>(true);
    if (readResults) {
        co.pushClosure([read = *readResults, reading](ostrel::LuaVirtualMachine& vm) {
            if (*reading)
                read(vm, vm.getTop());
            return 0;
        });
        extra = 2;
    }
    if (pushArgs)
        pushArgs(co);
    auto result = [&] {
        const ostrel::SuspendedCallReporter::Scope reporter(
            [laterFailure](const std::string& text) { platform::logError(laterFailure + text); });
        return co.resumeCollect(&main, argCount + extra);
    }();
    *reading = false;
    if (auto* success = std::get_if<ostrel::CollectedSuccess>(&result))
        return {LuaCallOutcome::Kind::Success, std::move(success->values), {}};
    if (const auto* error = std::get_if<ostrel::CollectedError>(&result))
        return {LuaCallOutcome::Kind::Failure, {}, error->value.description()};
    return {LuaCallOutcome::Kind::Suspended, {}, {}};
}

} // namespace

LuaCallOutcome callAsCoroutine(ostrel::LuaVirtualMachine& main, std::int64_t id, std::int32_t modalDepth,
                               std::int32_t argCount,
                               const std::function<void(ostrel::LuaVirtualMachine&)>& pushArgs,
                               const std::string& laterFailure) {
    return runCoroutineCall(main, id, modalDepth, argCount, pushArgs, nullptr, laterFailure);
}

LuaCallOutcome
callAsCoroutineReading(ostrel::LuaVirtualMachine& main, std::int64_t id, std::int32_t modalDepth,
                       std::int32_t argCount, const std::function<void(ostrel::LuaVirtualMachine&)>& pushArgs,
                       const std::function<void(ostrel::LuaVirtualMachine&, std::int32_t)>& readResults,
                       const std::string& laterFailure) {
    return runCoroutineCall(main, id, modalDepth, argCount, pushArgs, &readResults, laterFailure);
}

} // namespace tovra
