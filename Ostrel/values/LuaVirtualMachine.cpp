/*
 * Composes the machine's virtual stack primitives into the handier operations: reads that return a
 * value, calls that take or give host values, and argument checks. Calls expect the function
 * already on top of the stack, push the arguments above it and, in the collecting forms, read the
 * results from the top and pop them. The checks end in an error raised through the implementation
 * and do not return on failure.
 */
#include "Ostrel/values/LuaVirtualMachine.h"

#include "Ostrel/values/LuaValues.h"

#include <cstdlib>

namespace ostrel {

// With a below b on top, the slots go a b, a b b, a a b, b a b and, after the pop, b a. The two
// slots must exist.
void LuaVirtualMachine::swap() {
    pushValue(-1);
    copy(-3, -2);
    copy(-1, -3);
    popSlots(1);
}

AnyLuaValue LuaVirtualMachine::getGlobal(std::string_view name) {
    fetchGlobal(name);
    return collect();
}

AnyLuaValue LuaVirtualMachine::getField(std::int32_t index, std::string_view name) {
    fetchField(index, name);
    return collect();
}

AnyLuaValue LuaVirtualMachine::getElement(std::int32_t arrayIndex, std::int64_t elementIndex) {
    fetchElement(arrayIndex, elementIndex);
    return collect();
}

std::int32_t LuaVirtualMachine::call(const std::vector<AnyLuaValue>& args, std::int32_t resultCount) {
    for (const auto& arg : args)
        arg.push(*this);
    // The list's size serves as the argument count, so each push must add exactly one slot;
    // otherwise the call would take the wrong slot for the function.
    return call(static_cast<std::int32_t>(args.size()), resultCount);
}

std::vector<AnyLuaValue> LuaVirtualMachine::callCollect(const std::vector<AnyLuaValue>& args,
                                                        std::int32_t resultCount) {
    // The count that call returns goes to collect, not resultCount, which may be -1 for all
    // results.
    return collect(call(args, resultCount));
}

std::vector<AnyLuaValue> LuaVirtualMachine::callCollect(std::int32_t argCount, std::int32_t resultCount) {
    return collect(call(argCount, resultCount));
}

InvocationResult LuaVirtualMachine::protectedCallClean(std::int32_t argCount, std::int32_t resultCount) {
    const InvocationResult result = protectedCall(argCount, resultCount);
    // The handler lies just below the results: with 2 results it is at -3, with none at -1. The
    // reported count is used because resultCount may be -1. A failure leaves one error value, so
    // the handler is then at -2.
    if (const auto* success = std::get_if<CallSuccess>(&result))
        remove(-(success->count + 1));
    else
        remove(-2);
    return result;
}

InvocationResult LuaVirtualMachine::safeCall(const std::vector<AnyLuaValue>& args, std::int32_t resultCount) {
    for (const auto& arg : args)
        arg.push(*this);
    return protectedCallClean(static_cast<std::int32_t>(args.size()), resultCount);
}

CollectedInvocationResult LuaVirtualMachine::safeCallCollect(std::int32_t argCount,
                                                             std::int32_t resultCount) {
    const InvocationResult result = protectedCallClean(argCount, resultCount);
    if (const auto* success = std::get_if<CallSuccess>(&result))
        return CollectedSuccess{collect(success->count)};
    // The error object is popped first; the code comes from the local result and does not depend
    // on the stack.
    return CollectedError{collect(), std::get<CallError>(result).code};
}

CollectedInvocationResult LuaVirtualMachine::safeCallCollect(const std::vector<AnyLuaValue>& args,
                                                             std::int32_t resultCount) {
    for (const auto& arg : args)
        arg.push(*this);
    return safeCallCollect(static_cast<std::int32_t>(args.size()), resultCount);
}

bool LuaVirtualMachine::isReadableLength(std::int32_t index, std::int64_t count) {
    constexpr std::int64_t kMaxMadeElements = std::int64_t(1) << 20;
    if (count <= kMaxMadeElements)
        return true;
    // The key and value pushed by the walk shift indices counted from the top, so the table's
    // index is made absolute first.
    const std::int32_t table = absoluteIndex(index);
    std::int64_t entries = 0;
    pushNil();
    while (next(table) != 0) {
        // Drops the value but keeps the key, which next needs to find the following entry.
        popSlots(1);
        if (++entries >= count) {
            // Leaving early, the last key is still on the stack and must go. When the walk runs to
            // its end, next has already taken the key and pushed nothing, so the stack is level
            // there too.
            popSlots(1);
            return true;
        }
    }
    return false;
}

std::vector<AnyLuaValue> LuaVirtualMachine::collect(std::int32_t count) {
    std::vector<AnyLuaValue> values;
    if (count <= 0)
        return values;
    values.reserve(static_cast<std::size_t>(count));
    // Goes from the deepest slot up, for three values -3, -2, -1, which keeps stack order. The pop
    // waits until after the loop because these indices count from the top.
    for (std::int32_t i = -count; i <= -1; ++i)
        values.push_back(getValue(i));
    popSlots(count);
    return values;
}

AnyLuaValue LuaVirtualMachine::collect() {
    AnyLuaValue value = getValue(-1);
    popSlots(1);
    return value;
}

CollectedResumeResult LuaVirtualMachine::resumeCollect(LuaVirtualMachine* from, std::int32_t argCount) {
    const ResumeResult result = resume(from, argCount);
    if (const auto* success = std::get_if<CallSuccess>(&result))
        return CollectedSuccess{collect(success->count)};
    // On a suspension nothing is read or popped here: values the coroutine yielded are left to the
    // caller.
    if (std::holds_alternative<ResumeYield>(result))
        return ResumeYield{};
    return CollectedError{collect(), std::get<CallError>(result).code};
}

CollectedResumeResult LuaVirtualMachine::resumeCollect(LuaVirtualMachine* from,
                                                       const std::vector<AnyLuaValue>& args) {
    for (const auto& arg : args)
        arg.push(*this);
    return resumeCollect(from, static_cast<std::int32_t>(args.size()));
}

void LuaVirtualMachine::badArgument(std::int32_t index, std::string_view message) {
    raiseArgumentError(index, message);
    std::abort(); // raiseArgumentError does not return
}

void LuaVirtualMachine::unexpectedArgument(std::int32_t index, std::string_view expected) {
    const std::string given = typeNameAt(index, expected);
    // When both names agree, "string expected, got string" would tell the script nothing, so the
    // text becomes "invalid value".
    badArgument(index, given == expected ? std::string("invalid value")
                                         : std::string(expected) + " expected, got " + given);
}

void LuaVirtualMachine::unexpectedType(std::int32_t index, LuaType expected) {
    unexpectedArgument(index, expectedLuaName(expected));
}

std::int32_t LuaVirtualMachine::getArgumentCount(bool isMethod) {
    return getTop() - (isMethod ? 1 : 0);
}

bool LuaVirtualMachine::checkArgumentCount(bool isMethod, std::int32_t expected) {
    const std::int32_t actual = getArgumentCount(isMethod);
    if (actual == expected)
        return true;
    unexpectedArgumentCount(actual, expected);
}

bool LuaVirtualMachine::checkArgumentCount(bool isMethod, const std::vector<std::int32_t>& expected) {
    const std::int32_t actual = getArgumentCount(isMethod);
    // One match is enough; an empty list accepts no count and raises with "[]".
    for (const auto count : expected) {
        if (count == actual)
            return true;
    }
    unexpectedArgumentCount(actual, expected);
}

void LuaVirtualMachine::unexpectedArgumentCount(std::int32_t actual, std::int32_t expected) {
    raiseError(AnyLuaValue("Unexpected argument count: " + std::to_string(expected) + " expected, got " +
                           std::to_string(actual)));
}

void LuaVirtualMachine::unexpectedArgumentCount(std::int32_t actual,
                                                const std::vector<std::int32_t>& expected) {
    std::string list = "[";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (i)
            list += ", ";
        list += std::to_string(expected[i]);
    }
    list += "]";
    raiseError(
        AnyLuaValue("Unexpected argument count: " + list + " expected, got " + std::to_string(actual)));
}

} // namespace ostrel
