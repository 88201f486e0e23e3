/*
 * Converts configuration values to Lua values and back. Towards the configuration,
 * convertToNodraValue() tries one C++ type after another and recurses through objectOf() for the
 * members of maps; towards Lua, a visitor walks the value tree. push() and read() apply these
 * conversions to a Lua stack. The directions are not symmetric: a configuration array of booleans
 * becomes a Lua list, but converting that list back gives null.
 */
#include "TovraApi/Configuration/NodraValueConversion.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace tovra {

namespace {

using ostrel::AnyLuaValue;
using LuaMap = std::map<std::string, AnyLuaValue>;
using LuaUnorderedMap = std::unordered_map<std::string, AnyLuaValue>;

// Recurses through convertToNodraValue(), so null members are left out at each depth: {a: 1, b:
// nil} gives an object with only a.
template <class Map> nodra::ValuePtr objectOf(const Map& map) {
    auto object = nodra::emptyObject();
    for (const auto& [key, member] : map) {
        auto converted = NodraValueConversion::convertToNodraValue(member);
        if (!converted->isNull())
            object->set(key, std::move(converted));
    }
    return object;
}

nodra::ValuePtr arrayOfTexts(const std::vector<std::string>& texts) {
    std::vector<nodra::ValuePtr> elements;
    elements.reserve(texts.size());
    for (const auto& text : texts)
        elements.push_back(nodra::toNodra(text));
    return nodra::array(std::move(elements));
}

// A list of Lua values that are all texts.
std::optional<std::vector<std::string>> textsOf(const std::vector<AnyLuaValue>& list) {
    std::vector<std::string> texts;
    for (const auto& element : list) {
        auto text = element.as<std::string>();
        // One element that is not a text rejects the whole list; an empty list passes and gives an
        // empty vector, not nullopt.
        if (!text)
            return std::nullopt;
        texts.push_back(std::move(*text));
    }
    return texts;
}

// An empty result means that there is nothing to hand over, which differs from a null literal:
// that gives a result holding LuaNull. Containers skip empty results, so one unparsable member
// does not lose the others.
class NodraConvertingVisitor final : public nodra::NodraVisitor<std::optional<AnyLuaValue>, std::nullptr_t> {
public:
    using Result = std::optional<AnyLuaValue>;

    Result visitIdentifier(const nodra::NodraIdentifier&, const std::nullptr_t&) override { return {}; }
    Result visitDocument(const nodra::NodraDocument& node, const std::nullptr_t& context) override {
        if (!node.root())
            return {};
        return node.root()->accept(*this, context);
    }
    Result visitObject(const nodra::NodraObject& node, const std::nullptr_t& context) override {
        LuaMap map;
        for (const auto& [key, member] : node) {
            // Tests whether there is a result, not its value, so members that are false, 0 or null
            // stay in the map.
            if (auto converted = member->accept(*this, context))
                map.insert_or_assign(key, std::move(*converted));
        }
        return AnyLuaValue(std::move(map));
    }
    Result visitArray(const nodra::NodraArray& node, const std::nullptr_t& context) override {
        std::vector<AnyLuaValue> list;
        for (const auto& element : node) {
            // Skipped elements leave no gap: if the second of three converts to nothing, the third
            // moves up to second place.
            if (auto converted = element->accept(*this, context))
                list.push_back(std::move(*converted));
        }
        return AnyLuaValue(std::move(list));
    }
    Result visitNull(const nodra::NodraNullLiteral&, const std::nullptr_t&) override {
        return AnyLuaValue(ostrel::LuaNull::instance);
    }
    Result visitBool(const nodra::NodraBoolLiteral& node, const std::nullptr_t&) override {
        return AnyLuaValue(node.value());
    }
    Result visitString(const nodra::NodraStringLiteral& node, const std::nullptr_t&) override {
        return AnyLuaValue(node.value());
    }
    Result visitError(const nodra::NodraErrorValue&, const std::nullptr_t&) override { return {}; }
    Result visitInt(const nodra::NodraIntLiteral& node, const std::nullptr_t&) override {
        return AnyLuaValue(node.value());
    }
    Result visitDouble(const nodra::NodraDoubleLiteral& node, const std::nullptr_t&) override {
        return AnyLuaValue(node.value());
    }
};

NodraConvertingVisitor& sharedVisitor() {
    static NodraConvertingVisitor visitor; // stateless, so sharing it across threads is safe
    return visitor;
}

// The narrower integer types, widened.
template <class T> bool widen(const AnyLuaValue& value, std::int64_t& out) {
    if (auto number = value.as<T>()) {
        out = static_cast<std::int64_t>(*number);
        return true;
    }
    return false;
}

} // namespace

// The first type that matches decides, so the order of the tests matters. Each test asks whether
// as<T>() gave a result, not what it holds, so false and 0 become literals too.
nodra::ValuePtr NodraValueConversion::convertToNodraValue(const AnyLuaValue& value) {
    if (auto text = value.as<std::string>())
        return nodra::toNodra(*text);
    if (auto flag = value.as<bool>())
        return nodra::toNodra(*flag);
    if (auto number = value.as<std::int64_t>())
        return nodra::toNodraInt(*number);
    if (auto number = value.as<float>())
        return nodra::toNodra(*number);
    if (auto number = value.as<double>())
        return nodra::toNodra(*number);
    if (auto texts = value.as<std::vector<std::string>>())
        return arrayOfTexts(*texts);
    if (auto list = value.as<std::vector<AnyLuaValue>>()) {
        // A list with other elements does not return here but goes on to the tests below.
        if (auto texts = textsOf(*list))
            return arrayOfTexts(*texts);
    }
    if (auto map = value.as<LuaMap>())
        return objectOf(*map);
    if (auto map = value.as<LuaUnorderedMap>())
        return objectOf(*map);
    if (auto number = value.as<std::uint64_t>()) {
        // Above the range of configuration integers: nothing exact to write.
        if (*number > static_cast<std::uint64_t>(INT64_MAX))
            return nodra::toNodra(nullptr);
        // The check above must come before this cast: 9223372036854775807 still fits, while one
        // more would turn negative.
        return nodra::toNodraInt(static_cast<std::int64_t>(*number));
    }
    std::int64_t number = 0;
    // The || stops at the first width that matches, which leaves its value in number.
    if (widen<std::int32_t>(value, number) || widen<std::uint32_t>(value, number) ||
        widen<std::int16_t>(value, number) || widen<std::uint16_t>(value, number) ||
        widen<std::int8_t>(value, number) || widen<std::uint8_t>(value, number))
        return nodra::toNodraInt(number);
    return nodra::toNodra(nullptr);
}

std::optional<AnyLuaValue> NodraValueConversion::convertFromNodraValue(const nodra::NodraValue& value) {
    return value.accept(sharedVisitor(), nullptr);
}

void NodraValueConversion::push(ostrel::LuaVirtualMachine& vm, const nodra::NodraValue& value) {
    if (auto converted = convertFromNodraValue(value))
        converted->push(vm);
    else
        vm.pushNil();
}

nodra::ValuePtr NodraValueConversion::read(ostrel::LuaVirtualMachine& vm, std::int32_t index) {
    // Reading the table as a map comes first; if that fails, the slot takes the general route
    // below, like a slot of another type.
    if (vm.getType(index) == ostrel::LuaType::Table) {
        if (auto map = ostrel::get<LuaMap>(vm, index))
            return objectOf(*map);
    }
    return convertToNodraValue(vm.getValue(index));
}

} // namespace tovra
