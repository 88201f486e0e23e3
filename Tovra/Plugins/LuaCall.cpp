#include "Tovra/Plugins/LuaCall.h"

#include "Ostrel/members/SuspendedCallReporter.h"
#include "Ostrel/values/LuaValues.h"
#include "Platform/Log/Log.h"
#include "Tovra/Plugins/FunctionStorage.h"
#include "Tovra/Plugins/PluginActivity.h"
#include "Tovra/Plugins/PluginCallNesting.h"

#include <memory>
#include <string_view>
#include <variant>

namespace tovra {

namespace {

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
    // The call as its failure line names it ("running [Action <id>] 'apply()'").
    constexpr std::string_view failedSuffix = " failed: ";
    const PluginActivity activity("running " +
                                  (laterFailure.ends_with(failedSuffix)
                                       ? laterFailure.substr(0, laterFailure.size() - failedSuffix.size())
                                       : laterFailure));
    const std::shared_ptr<ostrel::LuaVirtualMachine> coroutine = [&main] {
        auto thread = main.newThread();
        auto anchored = thread->retain();
        main.pop();
        return anchored;
    }();
    auto& co = *coroutine;
    // The coroutine runs a host function that looks the stored function up (a failing look-up is a Lua
    // error of the call) and calls it, free to yield. What it keeps (the arguments, the reader) stays in
    // its own frame, a C function's, which the debug library does not show to the script it calls.
    // A call that suspended may finish later, after this frame is gone: the reader then does nothing.
    const auto reading = std::make_shared<bool>(true);
    std::function<void(ostrel::LuaVirtualMachine&, std::int32_t)> read;
    if (readResults)
        read = *readResults;
    co.pushClosure([id, read = std::move(read), reading](ostrel::LuaVirtualMachine& vm) {
        const std::int32_t count = vm.getTop();
        FunctionStorage::push(vm, id);
        for (std::int32_t index = 1; index <= count; ++index)
            vm.pushValue(index);
        return vm.callThen(count, -1, [count, read, reading](ostrel::LuaVirtualMachine& done) {
            for (std::int32_t index = 0; index < count; ++index)
                done.remove(1);
            if (!read)
                return done.getTop();
            if (*reading)
                read(done, done.getTop());
            return std::int32_t{0};
        });
    });
    if (pushArgs)
        pushArgs(co);
    auto result = [&] {
        const ostrel::SuspendedCallReporter::Scope reporter(
            [laterFailure](const std::string& text) { platform::logError(laterFailure + text); });
        return co.resumeCollect(&main, argCount);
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
