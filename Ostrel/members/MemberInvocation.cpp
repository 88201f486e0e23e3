#include "Ostrel/members/MemberInvocation.h"

#include "Ostrel/members/SuspendedCallReporter.h"
#include "Ostrel/values/Descriptions.h"
#include "Ostrel/values/LuaError.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/GlobalQueue.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/MainTimers.h"
#include "Platform/Log/Log.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <typeinfo>

namespace ostrel::Internal {

namespace {

// How often a completion looks again whether the state still waits on the user.
constexpr std::chrono::milliseconds kWaitingOnUserRetry{50};

[[noreturn]] void raiseText(LuaVirtualMachine& vm, std::string text) {
    vm.raiseError(AnyLuaValue(std::move(text)));
}

std::string typeNameOf(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

// A result that nobody takes: said through the coroutine's reporter, else as a warning.
void reportDropped(const SuspendedCallReporter::Report& report, const PendingHostCall& call,
                   const char* why) {
    const std::string text = "Dropped the result of '" + call.name() + "()': " + why;
    if (report)
        report(text);
    else
        platform::logWarning(text);
}

// Resumes the coroutine that waits for the call, unless its state has gone meanwhile or the coroutine no
// longer waits (a script closed it). While a host function of the state waits on the user, the resume waits
// too. What there is to say goes through the reporter the coroutine had when it suspended.
void complete(const std::shared_ptr<PendingHostCall>& call,
              const std::shared_ptr<LuaVirtualMachine>& coroutine,
              const SuspendedCallReporter::Report& report) {
    if (!coroutine->isOpen()) {
        reportDropped(report, *call, "its Lua state was closed");
        return;
    }
    if (coroutine->isWaitingOnUser()) {
        platform::runAfter(kWaitingOnUserRetry,
                           [call, coroutine, report] { complete(call, coroutine, report); });
        return;
    }
    call->finished = true;
    const CollectedResumeResult result = [&] {
        const SuspendedCallReporter::Scope scope(report);
        return coroutine->resumeCollect(nullptr, 0);
    }();
    if (!call->delivered) {
        reportDropped(report, *call, "the coroutine that waited for it was closed");
        return;
    }
    if (const auto* error = std::get_if<CollectedError>(&result)) {
        if (report)
            report(error->value.description());
        else
            platform::logError("Lua runtime error: " + error->value.description());
    }
}

std::int32_t awaitHostCall(LuaVirtualMachine& vm, std::shared_ptr<PendingHostCall> call) {
    return vm.yieldWithContinuation([call](LuaVirtualMachine& resumed) -> std::int32_t {
        // Resumed by someone else (a script's coroutine.resume) before the host call ended: keep waiting.
        if (!call->finished)
            return awaitHostCall(resumed, call);
        call->delivered = true;
        return call->deliver(resumed);
    });
}

} // namespace

void raiseArgumentCount(LuaVirtualMachine& vm, std::string_view name, std::int32_t expected,
                        std::int32_t count) {
    raiseText(vm, "Unexpected argument count for '" + std::string(name) + "()': expected " +
                      std::to_string(expected) + ", got " + std::to_string(std::max(count, 0)));
}

void raiseMissingReceiver(LuaVirtualMachine& vm, std::string_view name, std::int32_t index) {
    const LuaType type = vm.getType(index);
    if (type == LuaType::Null || type == LuaType::Undefined)
        raiseText(vm, "Receiver is not passed for '" + std::string(name) + "()'");
    raiseText(vm, "Unexpected receiver type for '" + std::string(name) + "()': expected a host object, got " +
                      std::string(type == LuaType::LightUserData ? "light userdata" : luaName(type)));
}

void raiseArgumentType(LuaVirtualMachine& vm, std::string_view name, std::int32_t position,
                       std::string_view expected, std::int32_t index) {
    std::string given;
    const LuaType type = vm.getType(index);
    if (type == LuaType::UserData) {
        // A host object by its type name; any other userdata by its kind.
        const auto box = vm.isUserValue(index) ? vm.getUserValue(index) : nullptr;
        given = box && box->value() ? std::string(box->value()->luaTypeName()) : std::string("userdata");
    } else if ((type == LuaType::Int || type == LuaType::Double) &&
               (expected == "integer" || expected == "float")) {
        given = type == LuaType::Int ? "integer" : "float";
    } else if (type == LuaType::LightUserData) {
        given = "light userdata";
    } else {
        given = luaName(type);
    }
    const std::string prefix =
        "bad argument #" + std::to_string(position) + " to '" + std::string(name) + "' (";
    // A value of the expected kind that does not fit (a range past the integers, a list longer than its
    // elements).
    if (given == expected)
        raiseText(vm, prefix + "invalid value)");
    raiseText(vm, prefix + std::string(expected) + " expected, got " + given + ")");
}

void raiseReturnType(LuaVirtualMachine& vm, std::string_view name, std::string_view description) {
    raiseText(vm, "Unexpected return type for '" + std::string(name) +
                      "()': " + "expected 'LuaValue' or 'nil', got " + std::string(description));
}

void raiseUnexpectedReceiver(LuaVirtualMachine& vm, std::string_view expectedType,
                             const LuaUserValue* receiver) {
    raiseText(vm, "Unexpected receiver type: expected " + std::string(expectedType) + ", got " +
                      (receiver ? receiver->luaDescription() : std::string("nil")));
}

void pushFailure(LuaVirtualMachine& vm, std::string_view name, const std::exception_ptr& failure) {
    std::shared_ptr<LuaUserValue> error;
    std::string description;
    try {
        std::rethrow_exception(failure);
    } catch (LuaError& thrown) {
        // The object that was thrown crosses as is; the exception pointer keeps it alive.
        error = std::shared_ptr<LuaUserValue>(std::make_shared<std::exception_ptr>(failure), &thrown);
    } catch (const std::exception& thrown) {
        description = typeNameOf(typeid(thrown)) + "(" + quotedText(thrown.what()) + ")";
    } catch (...) {
        description = "an exception of unknown type";
    }
    if (!error)
        raiseReturnType(vm, name, description);
    vm.pushUserValue(std::move(error));
}

bool canSuspendHere(LuaVirtualMachine& vm) {
    return platform::MainQueue::isMainThread() && vm.isYieldable();
}

std::int32_t suspendForHostCall(LuaVirtualMachine& vm, std::shared_ptr<PendingHostCall> call) {
    // Pinned before anything is posted: the completion may find the coroutine released by the script.
    std::shared_ptr<LuaVirtualMachine> coroutine = vm.retain();
    platform::globalQueue().async([call, coroutine, report = SuspendedCallReporter::current()]() mutable {
        {
            const platform::BlockingScope hostCall; // host calls read files and wait on services
            call->run();
        }
        // Everything the call holds is let go on the main thread, after the completion.
        platform::mainQueue().async([call = std::move(call), coroutine = std::move(coroutine),
                                     report = std::move(report)] { complete(call, coroutine, report); });
    });
    return awaitHostCall(vm, std::move(call));
}

} // namespace ostrel::Internal
