#include "LuaTestSupport.h"

namespace vimbra::test {

lua_State* stateOf(LuaVirtualMachine& vm) {
    return dynamic_cast<LuaVirtualMachineBase&>(vm).state();
}

std::optional<std::string> runProtected(LuaVirtualMachine& vm,
                                        const std::function<void(LuaVirtualMachine&)>& body) {
    const int top = vm.getTop();
    vm.pushClosure([&body](LuaVirtualMachine& inner) {
        body(inner);
        return 0;
    });
    const InvocationResult result = vm.protectedCallClean(0, 0);
    std::optional<std::string> error;
    if (std::holds_alternative<CallError>(result))
        error = vm.collect().description();
    EXPECT_EQ(vm.getTop(), top);
    return error;
}

ChunkResult runChunk(LuaVirtualMachine& vm, const std::string& code) {
    ChunkResult out;
    const LoadResult loaded = vm.loadString(code, "=test");
    if (const auto* error = std::get_if<LoadError>(&loaded)) {
        vm.pop();
        out.error = error->message;
        return out;
    }
    const CollectedInvocationResult result = vm.safeCallCollect(0, -1);
    if (const auto* success = std::get_if<CollectedSuccess>(&result))
        out.values = success->values;
    else
        out.error = std::get<CollectedError>(result).value.description();
    return out;
}

std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

std::atomic<int>& LiveCount::value() {
    static std::atomic<int> count{0};
    return count;
}

namespace {

std::shared_ptr<Counter> asCounter(const std::shared_ptr<LuaUserValue>& receiver) {
    return std::dynamic_pointer_cast<Counter>(receiver);
}

// Producers that check the receiver like the builder's.
MemberProducer producer(std::function<std::shared_ptr<Member>(const std::shared_ptr<Counter>&)> make) {
    return [make](const std::shared_ptr<LuaUserValue>& receiver,
                  LuaVirtualMachine& vm) -> std::shared_ptr<Member> {
        auto counter = asCounter(receiver);
        if (!counter)
            vm.raiseError(
                AnyLuaValue("Unexpected receiver type: expected Counter, got " + receiver->luaDescription()));
        return make(counter);
    };
}

MemberProducer method(const std::string& name, HostMethod::Body body) {
    return producer(
        [name, body](const std::shared_ptr<Counter>&) { return std::make_shared<HostMethod>(name, body); });
}

} // namespace

LuaMembers Counter::luaMembers() const {
    static const LuaMembers members = [] {
        LuaMembers::Map map;
        map.emplace("value", producer([](const std::shared_ptr<Counter>& self) {
                        return std::make_shared<SettableProperty>(
                            "value", [self] { return AnyLuaValue(self->value); },
                            [self](LuaVirtualMachine& vm) { self->value = *getCheck<std::int64_t>(vm, -1); });
                    }));
        map.emplace("name", producer([](const std::shared_ptr<Counter>&) {
                        return std::make_shared<ValueProperty>("name", [] { return AnyLuaValue("counter"); });
                    }));
        map.emplace("add",
                    method("add", [](LuaVirtualMachine& vm, const std::shared_ptr<LuaUserValue>& receiver) {
                        vm.checkArgumentCount(true, 1);
                        auto self = asCounter(receiver);
                        self->value += *getCheck<std::int64_t>(vm, -1);
                        vm.pushInt(self->value);
                        return 1;
                    }));
        map.emplace(
            "fail",
            method("fail", [](LuaVirtualMachine&, const std::shared_ptr<LuaUserValue>&) -> std::int32_t {
                throw std::runtime_error("counter failed");
            }));
        map.emplace("__eq", method("__eq", [](LuaVirtualMachine& vm, const std::shared_ptr<LuaUserValue>&) {
                        auto a = vm.getWrappedValue<Counter>(1), b = vm.getWrappedValue<Counter>(2);
                        vm.pushBool(a && b && a->value == b->value);
                        return 1;
                    }));
        map.emplace("__add", method("__add", [](LuaVirtualMachine& vm, const std::shared_ptr<LuaUserValue>&) {
                        // Records the operand order: first * 1000 + second.
                        auto side = [&](int index) -> std::int64_t {
                            if (auto c = vm.getWrappedValue<Counter>(index))
                                return c->value;
                            return *getCheck<std::int64_t>(vm, index);
                        };
                        vm.pushInt(side(1) * 1000 + side(2));
                        return 1;
                    }));
        map.emplace("__idiv", method("__idiv", [](LuaVirtualMachine& vm,
                                                  const std::shared_ptr<LuaUserValue>& receiver) {
                        vm.pushInt(asCounter(receiver)->value / *getCheck<std::int64_t>(vm, 2));
                        return 1;
                    }));
        map.emplace("__unm",
                    method("__unm", [](LuaVirtualMachine& vm, const std::shared_ptr<LuaUserValue>& receiver) {
                        vm.pushInt(-asCounter(receiver)->value);
                        return 1;
                    }));
        map.emplace("__len", method("__len", [](LuaVirtualMachine& vm, const std::shared_ptr<LuaUserValue>&) {
                        vm.pushInt(42);
                        return 1;
                    }));
        map.emplace("__concat",
                    method("__concat", [](LuaVirtualMachine& vm, const std::shared_ptr<LuaUserValue>&) {
                        vm.pushString("concat");
                        return 1;
                    }));
        map.emplace("__tostring", method("__tostring", [](LuaVirtualMachine& vm,
                                                          const std::shared_ptr<LuaUserValue>& receiver) {
                        vm.pushString("Counter " + std::to_string(asCounter(receiver)->value));
                        return 1;
                    }));
        map.emplace("__index",
                    method("__index", [](LuaVirtualMachine& vm, const std::shared_ptr<LuaUserValue>&) {
                        vm.pushInt(*getCheck<std::int64_t>(vm, 2) * 10);
                        return 1;
                    }));
        return LuaMembers(std::move(map));
    }();
    return members;
}

} // namespace vimbra::test
