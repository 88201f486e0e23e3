#include "Tovra/Plugins/LuaCall.h"

#include "Ostrel/values/LuaValues.h"
#include "Tovra/Plugins/FunctionStorage.h"

#include <variant>

namespace tovra {

namespace {

// Looks the function up inside the coroutine, so that a failing look-up is a Lua error of the call and
// the stored function runs as Lua code (free to yield).
constexpr const char* kTrampoline =
    "local function run(lookup, ...) return lookup()(...) end return run(...)";

} // namespace

LuaCallOutcome callAsCoroutine(ostrel::LuaVirtualMachine& main, std::int64_t id, std::int32_t modalDepth,
                               std::int32_t argCount,
                               const std::function<void(ostrel::LuaVirtualMachine&)>& pushArgs) {
    if (modalDepth > 0)
        return {LuaCallOutcome::Kind::Failure, {}, kPluginBusy};
    const std::shared_ptr<ostrel::LuaVirtualMachine> coroutine = [&main] {
        auto thread = main.newThread();
        auto anchored = thread->retain();
        main.pop();
        return anchored;
    }();
    auto& co = *coroutine;
    const auto loaded = co.loadString(kTrampoline, "=call");
    if (const auto* failed = std::get_if<ostrel::LoadError>(&loaded))
        return {LuaCallOutcome::Kind::Failure, {}, failed->message};
    co.pushClosure([id](ostrel::LuaVirtualMachine& vm) {
        FunctionStorage::push(vm, id);
        return 1;
    });
    if (pushArgs)
        pushArgs(co);
    auto result = co.resumeCollect(&main, argCount + 1);
    if (auto* success = std::get_if<ostrel::CollectedSuccess>(&result))
        return {LuaCallOutcome::Kind::Success, std::move(success->values), {}};
    if (const auto* error = std::get_if<ostrel::CollectedError>(&result))
        return {LuaCallOutcome::Kind::Failure, {}, error->value.description()};
    return {LuaCallOutcome::Kind::Suspended, {}, {}};
}

} // namespace tovra
