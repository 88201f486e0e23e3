/*
 * Converts host values to and from Lua stack slots through specialisations of LuaValueTraits,
 * picked at compile time by the host type. A specialisation names the Lua kind it stands for,
 * pushes a value, reads a slot into an optional and supplies a type name and a description; those
 * for containers and optionals hand the inner value to the specialisation of its own type. A read
 * reports a mismatch as an empty optional, which getCheck turns into a Lua argument error.
 * Table-shaped values are written field by field into a new table on top of the stack and read
 * back the same way, with the stack level again after each field.
 */
#pragma once

// The LuaValue conformances of the standard host types, of user values and of
// AnyLuaValue and std::optional, with getCheck and getNullableCheck.

#include "Ostrel/members/LuaBox.h"
#include "Ostrel/values/AnyLuaValue.h"
#include "Ostrel/values/Bytes.h"
#include "Ostrel/values/Descriptions.h"
#include "Ostrel/values/Geometry.h"
#include "Ostrel/values/LuaMarkers.h"
#include "Ostrel/values/LuaValue.h"
#include "Ostrel/values/LuaVirtualMachine.h"
#include "Ostrel/values/TextEncoding.h"

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace ostrel {

// --- Reads and pushes by type ----------------------------------------------------------------------

template <LuaValueType T> void push(LuaVirtualMachine& vm, const T& value) {
    LuaValueTraits<T>::push(vm, value);
}

// The slot as a T, or nothing; never raises.
template <LuaValueType T> std::optional<T> get(LuaVirtualMachine& vm, std::int32_t index) {
    return LuaValueTraits<T>::get(vm, index);
}

// As get, but a slot that does not hold a T raises Lua's argument error (LuaVirtualMachine::unexpectedType).
template <LuaValueType T> std::optional<T> getCheck(LuaVirtualMachine& vm, std::int32_t index) {
    auto value = LuaValueTraits<T>::get(vm, index);
    // The traits only report that the read failed; the expected kind is handed over here so that
    // the error can name it.
    if (!value)
        vm.unexpectedType(index, LuaValueTraits<T>::luaType);
    return value;
}

// Nothing, without error, for a nil slot; otherwise getCheck. An index above the top is not nil.
template <LuaValueType T> std::optional<T> getNullableCheck(LuaVirtualMachine& vm, std::int32_t index) {
    // Tested first so that nil returns before getCheck can raise. A slot of some other unsuitable
    // kind still ends in the argument error.
    if (vm.getType(index) == LuaType::Null)
        return std::nullopt;
    return getCheck<T>(vm, index);
}

// --- Integers --------------------------------------------------------------------------------------

template <class T>
concept LuaIntegerType =
    std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, wchar_t> &&
    !std::same_as<T, char8_t> && !std::same_as<T, char16_t> && !std::same_as<T, char32_t>;

// The concept shuts out bool and the character types, but signed char and unsigned char pass, so
// std::int8_t and std::uint8_t cross as numbers and not as text.
template <class T>
requires LuaIntegerType<T>
struct LuaValueTraits<T> {
    static constexpr LuaType luaType = LuaType::Int;

    static void push(LuaVirtualMachine& vm, const T& value) {
        // Only an unsigned type of 64 bits can exceed the Lua integer range, so for narrower or
        // signed types the test is compiled out. As std::uint64_t, 9223372036854775807 still goes
        // as an integer, while 9223372036854775808 goes as a float.
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t)) {
            // No exact Lua integer: such values cross as the nearest float.
            if (value > static_cast<T>(std::numeric_limits<std::int64_t>::max())) {
                vm.pushDouble(static_cast<double>(value));
                return;
            }
        }
        vm.pushInt(static_cast<std::int64_t>(value));
    }

    static std::optional<T> get(LuaVirtualMachine& vm, std::int32_t index) {
        const auto value = vm.getInt(index);
        if (!value)
            return std::nullopt;
        // The value is range-checked, not truncated: 300 read as std::uint8_t gives nothing
        // instead of 44. The limits are widened to std::int64_t so that both sides of each
        // comparison have the same type.
        if constexpr (std::is_signed_v<T>) {
            if (*value < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                *value > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                return std::nullopt;
        } else {
            if (*value < 0)
                return std::nullopt;
            // For a 64-bit unsigned type the maximum does not fit in std::int64_t: the cast would
            // give -1 and the comparison would refuse even 0. Any non-negative Lua integer fits
            // such a type, so no upper test is needed.
            if constexpr (sizeof(T) < sizeof(std::int64_t)) {
                if (*value > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                    return std::nullopt;
            }
        }
        return static_cast<T>(*value);
    }

    // Built from signedness and width, so the name does not depend on which built-in type is
    // behind an alias: long and long long both give Int64 where both have 64 bits.
    static std::string typeName() {
        return std::string(std::is_signed_v<T> ? "Int" : "UInt") + std::to_string(sizeof(T) * 8);
    }
    static std::string describe(const T& value, bool) { return std::to_string(value); }
};

// --- Floating point, booleans, texts, bytes, encodings ----------------------------------------------

template <> struct LuaValueTraits<double> {
    static constexpr LuaType luaType = LuaType::Double;
    static void push(LuaVirtualMachine& vm, const double& value) { vm.pushDouble(value); }
    static std::optional<double> get(LuaVirtualMachine& vm, std::int32_t index) {
        return vm.getDouble(index);
    }
    static std::string typeName() { return "Double"; }
    static std::string describe(const double& value, bool) { return formatDouble(value); }
};

template <> struct LuaValueTraits<float> {
    static constexpr LuaType luaType = LuaType::Double;
    static void push(LuaVirtualMachine& vm, const float& value) { vm.pushDouble(value); }
    static std::optional<float> get(LuaVirtualMachine& vm, std::int32_t index) {
        // Read as a double and then narrowed, so digits beyond float precision are lost: 0.1 read
        // here and pushed again reaches Lua as about 0.10000000149.
        if (const auto value = vm.getDouble(index))
            return static_cast<float>(*value);
        return std::nullopt;
    }
    static std::string typeName() { return "Float"; }
    static std::string describe(const float& value, bool) { return formatFloat(value); }
};

template <> struct LuaValueTraits<bool> {
    static constexpr LuaType luaType = LuaType::Bool;
    static void push(LuaVirtualMachine& vm, const bool& value) { vm.pushBool(value); }
    static std::optional<bool> get(LuaVirtualMachine& vm, std::int32_t index) { return vm.getBool(index); }
    static std::string typeName() { return "Bool"; }
    static std::string describe(const bool& value, bool) { return value ? "true" : "false"; }
};

template <> struct LuaValueTraits<std::string> {
    static constexpr LuaType luaType = LuaType::String;
    static void push(LuaVirtualMachine& vm, const std::string& value) { vm.pushString(value); }
    static std::optional<std::string> get(LuaVirtualMachine& vm, std::int32_t index) {
        return vm.getString(index);
    }
    static std::string typeName() { return "String"; }
    // Containers and optionals ask for the debug form of what they hold, so a text inside a list
    // is quoted while the same text on its own is returned bare.
    static std::string describe(const std::string& value, bool debug) {
        return debug ? quotedText(value) : value;
    }
};

// Shares Lua's string kind with std::string. The slot itself does not tell the two apart; the host
// type the caller asks for decides whether it is read through getData or getString.
template <> struct LuaValueTraits<Bytes> {
    static constexpr LuaType luaType = LuaType::String;
    static void push(LuaVirtualMachine& vm, const Bytes& value) { vm.pushData(value); }
    static std::optional<Bytes> get(LuaVirtualMachine& vm, std::int32_t index) { return vm.getData(index); }
    static std::string typeName() { return "Bytes"; }
    static std::string describe(const Bytes& value, bool) { return std::to_string(value.size()) + " bytes"; }
};

template <> struct LuaValueTraits<TextEncoding> {
    static constexpr LuaType luaType = LuaType::Int;
    static void push(LuaVirtualMachine& vm, const TextEncoding& value) {
        // Goes through the unsigned conversion, so an identifier above 9223372036854775807 follows
        // the same float rule as any std::uint64_t.
        LuaValueTraits<std::uint64_t>::push(vm, value.identifier());
    }
    static std::optional<TextEncoding> get(LuaVirtualMachine& vm, std::int32_t index) {
        const auto value = vm.getInt(index);
        // The sign test keeps the cast from wrapping: -1 would otherwise become identifier
        // 18446744073709551615. Whether the number belongs to a known encoding is not checked
        // here.
        if (!value || *value < 0)
            return std::nullopt;
        return TextEncoding(static_cast<std::uint64_t>(*value));
    }
    static std::string typeName() { return "TextEncoding"; }
    static std::string describe(const TextEncoding& value, bool) { return value.name(); }
};

// --- Markers ---------------------------------------------------------------------------------------

template <> struct LuaValueTraits<LuaNull> {
    static constexpr LuaType luaType = LuaType::Null;
    static void push(LuaVirtualMachine& vm, const LuaNull&) { vm.pushNil(); }
    static std::optional<LuaNull> get(LuaVirtualMachine& vm, std::int32_t index) { return vm.getNull(index); }
    static std::string typeName() { return "LuaNull"; }
    static std::string describe(const LuaNull&, bool) { return "LuaNull()"; }
};

namespace Internal {
// The markers of tables and functions carry no reference to a Lua value: there is nothing to push, and
// they push nil.
template <class Marker, LuaType Kind> struct MarkerTraits {
    static constexpr LuaType luaType = Kind;
    static void push(LuaVirtualMachine& vm, const Marker&) { vm.pushNil(); }
    static std::optional<Marker> get(LuaVirtualMachine& vm, std::int32_t index) {
        // The kind has to match exactly: a C function does not read as LuaFunction, nor a Lua
        // function as LuaCFunction. The marker returned only records that the slot held such a
        // value.
        if (vm.getType(index) == Kind)
            return Marker{};
        return std::nullopt;
    }
};
std::string describeAddress(std::string_view typeName, const void* address);
} // namespace Internal

template <> struct LuaValueTraits<LuaTable> : Internal::MarkerTraits<LuaTable, LuaType::Table> {
    static std::string typeName() { return "LuaTable"; }
    static std::string describe(const LuaTable&, bool) { return "LuaTable()"; }
};

template <> struct LuaValueTraits<LuaFunction> : Internal::MarkerTraits<LuaFunction, LuaType::LuaFunction> {
    static std::string typeName() { return "LuaFunction"; }
    static std::string describe(const LuaFunction&, bool) { return "LuaFunction()"; }
};

template <> struct LuaValueTraits<LuaCFunction> : Internal::MarkerTraits<LuaCFunction, LuaType::CFunction> {
    static std::string typeName() { return "LuaCFunction"; }
    static std::string describe(const LuaCFunction&, bool) { return "LuaCFunction()"; }
};

template <> struct LuaValueTraits<LuaUserData> {
    static constexpr LuaType luaType = LuaType::UserData;
    // Nil is pushed although the marker holds an address, because a full userdata is a block that
    // Lua owns and cannot be recreated from its address. A light userdata is nothing but its
    // pointer, so LuaLightUserData can be pushed back.
    static void push(LuaVirtualMachine& vm, const LuaUserData&) { vm.pushNil(); }
    static std::optional<LuaUserData> get(LuaVirtualMachine& vm, std::int32_t index) {
        if (const auto address = vm.getUserData(index))
            return LuaUserData{*address};
        return std::nullopt;
    }
    static std::string typeName() { return "LuaUserData"; }
    static std::string describe(const LuaUserData& value, bool) {
        return Internal::describeAddress("LuaUserData", value.ptr);
    }
};

template <> struct LuaValueTraits<LuaLightUserData> {
    static constexpr LuaType luaType = LuaType::LightUserData;
    static void push(LuaVirtualMachine& vm, const LuaLightUserData& value) {
        vm.pushLightUserData(value.ptr);
    }
    static std::optional<LuaLightUserData> get(LuaVirtualMachine& vm, std::int32_t index) {
        // The condition tests the optional, not the pointer in it. A present null pointer
        // therefore still gives a marker, which describes itself as LuaLightUserData(ptr: nil).
        if (const auto address = vm.getLightUserData(index))
            return LuaLightUserData{*address};
        return std::nullopt;
    }
    static std::string typeName() { return "LuaLightUserData"; }
    static std::string describe(const LuaLightUserData& value, bool) {
        return Internal::describeAddress("LuaLightUserData", value.ptr);
    }
};

// --- Table-shaped values ---------------------------------------------------------------------------

namespace Internal {

// Reads the named fields of the table at the index with the reader; nothing when the slot is not a table
// or a field is missing or of another kind. The stack is left as found.
template <class Field, std::size_t N, class Reader>
std::optional<std::array<Field, N>> readFields(LuaVirtualMachine& vm, std::int32_t index,
                                               const std::array<std::string_view, N>& names, Reader read) {
    if (vm.getType(index) != LuaType::Table)
        return std::nullopt;
    // Field must be default-constructible, as the array starts out filled with empty values. It is
    // returned only after all N names have been read, so a caller does not see a half-filled
    // result.
    std::array<Field, N> values{};
    for (std::size_t i = 0; i < N; ++i) {
        // The stack is at its starting height each time this runs, so a relative index such as -1
        // still names the table on later turns.
        vm.fetchField(index, names[i]);
        const std::optional<Field> value = read(vm);
        // Popped before the result is tested, so that the early return for an unsuitable field
        // also leaves the stack level. The value has been copied out of the slot by then.
        vm.pop();
        if (!value)
            return std::nullopt;
        values[i] = *value;
    }
    return values;
}

// A reader for readFields: the fetched field is on top of the stack, and the reader must leave it
// there because readFields does the pop.
inline std::optional<double> readDouble(LuaVirtualMachine& vm) {
    return vm.getDouble(-1);
}
inline std::optional<std::int64_t> readInt(LuaVirtualMachine& vm) {
    return vm.getInt(-1);
}

// Expects the table on top of the stack. The pushed value moves the table to -2, and setField
// takes the value off again, so calls can follow one another without adjusting the index.
inline void setDoubleField(LuaVirtualMachine& vm, std::string_view name, double value) {
    vm.pushDouble(value);
    vm.setField(-2, name);
}

// Follows the same stack rule as setDoubleField, but keeps the bounds of ranges as Lua integers,
// which the integer reader expects when they come back.
inline void setIntField(LuaVirtualMachine& vm, std::string_view name, std::int64_t value) {
    vm.pushInt(value);
    vm.setField(-2, name);
}

} // namespace Internal

template <> struct LuaValueTraits<Size> {
    static constexpr LuaType luaType = LuaType::Table;
    static void push(LuaVirtualMachine& vm, const Size& value) {
        // The first count reserves room for list entries, the second for named fields. The table
        // stays on top of the stack as the pushed value once its fields are set.
        vm.createTable(0, 2);
        Internal::setDoubleField(vm, "width", value.width);
        Internal::setDoubleField(vm, "height", value.height);
    }
    static std::optional<Size> get(LuaVirtualMachine& vm, std::int32_t index) {
        // Both fields are required: {width = 3} gives nothing, not a Size with height 0.
        const auto fields =
            Internal::readFields<double, 2>(vm, index, {"width", "height"}, Internal::readDouble);
        if (!fields)
            return std::nullopt;
        return Size{(*fields)[0], (*fields)[1]};
    }
    static std::string typeName() { return "Size"; }
    static std::string describe(const Size& value, bool) {
        return "(" + formatDouble(value.width) + ", " + formatDouble(value.height) + ")";
    }
};

template <> struct LuaValueTraits<Point> {
    static constexpr LuaType luaType = LuaType::Table;
    static void push(LuaVirtualMachine& vm, const Point& value) {
        vm.createTable(0, 2);
        Internal::setDoubleField(vm, "x", value.x);
        Internal::setDoubleField(vm, "y", value.y);
    }
    static std::optional<Point> get(LuaVirtualMachine& vm, std::int32_t index) {
        // Fields other than the named ones are not looked at, so a table pushed from a Rect also
        // reads as a Point and yields its origin.
        const auto fields = Internal::readFields<double, 2>(vm, index, {"x", "y"}, Internal::readDouble);
        if (!fields)
            return std::nullopt;
        return Point{(*fields)[0], (*fields)[1]};
    }
    static std::string typeName() { return "Point"; }
    static std::string describe(const Point& value, bool) {
        return "(" + formatDouble(value.x) + ", " + formatDouble(value.y) + ")";
    }
};

template <> struct LuaValueTraits<Rect> {
    static constexpr LuaType luaType = LuaType::Table;
    static void push(LuaVirtualMachine& vm, const Rect& value) {
        // Origin and size are flattened into one table with four fields, not nested as two tables.
        vm.createTable(0, 4);
        Internal::setDoubleField(vm, "x", value.origin.x);
        Internal::setDoubleField(vm, "y", value.origin.y);
        Internal::setDoubleField(vm, "width", value.size.width);
        Internal::setDoubleField(vm, "height", value.size.height);
    }
    static std::optional<Rect> get(LuaVirtualMachine& vm, std::int32_t index) {
        // The numeric positions used below follow the order of this name list, so the two have to
        // change together.
        const auto fields =
            Internal::readFields<double, 4>(vm, index, {"x", "y", "width", "height"}, Internal::readDouble);
        if (!fields)
            return std::nullopt;
        return Rect{{(*fields)[0], (*fields)[1]}, {(*fields)[2], (*fields)[3]}};
    }
    static std::string typeName() { return "Rect"; }
    static std::string describe(const Rect& value, bool) {
        return "(" + formatDouble(value.origin.x) + ", " + formatDouble(value.origin.y) + ", " +
               formatDouble(value.size.width) + ", " + formatDouble(value.size.height) + ")";
    }
};

template <> struct LuaValueTraits<TextRange> {
    static constexpr LuaType luaType = LuaType::Table;
    // Lua sees the two ends while the host keeps start and length: location 2 with length 3
    // crosses as {from = 2, to = 5}, and get turns that back into length 3. The position in to is
    // just past the range.
    static void push(LuaVirtualMachine& vm, const TextRange& value) {
        vm.createTable(0, 2);
        Internal::setIntField(vm, "from", value.location);
        std::int64_t to = 0;
        // The builtin reports overflow instead of running into the undefined behaviour of a signed
        // sum. Location 9223372036854775807 with length 1 takes this branch and stores
        // 9223372036854775808 as a float.
        if (__builtin_add_overflow(value.location, value.length, &to)) {
            // No exact Lua integer for the end: it crosses as the nearest float.
            vm.pushDouble(static_cast<double>(value.location) + static_cast<double>(value.length));
            vm.setField(-2, "to");
        } else {
            Internal::setIntField(vm, "to", to);
        }
    }
    static std::optional<TextRange> get(LuaVirtualMachine& vm, std::int32_t index) {
        const auto fields =
            Internal::readFields<std::int64_t, 2>(vm, index, {"from", "to"}, Internal::readInt);
        if (!fields)
            return std::nullopt;
        const auto from = (*fields)[0], to = (*fields)[1];
        // A range whose length has no 64-bit value ({from = math.mininteger, to = math.maxinteger}) is
        // refused.
        std::int64_t length = 0;
        // Only an overflowing difference is refused. The order of the ends is not checked, so
        // {from = 5, to = 2} reads as location 5 with length -3.
        if (__builtin_sub_overflow(to, from, &length))
            return std::nullopt;
        return TextRange{from, length};
    }
    static std::string typeName() { return "TextRange"; }
    static std::string describe(const TextRange& value, bool) {
        return "{" + std::to_string(value.location) + ", " + std::to_string(value.length) + "}";
    }
};

template <> struct LuaValueTraits<IntRange> {
    static constexpr LuaType luaType = LuaType::Table;
    // Uses the same field names as TextRange but carries both bounds unchanged, so there is no sum
    // or difference that could overflow. The table {from = 2, to = 5} reads as 2..<5 here and as
    // location 2, length 3 there.
    static void push(LuaVirtualMachine& vm, const IntRange& value) {
        vm.createTable(0, 2);
        Internal::setIntField(vm, "from", value.lower);
        Internal::setIntField(vm, "to", value.upper);
    }
    static std::optional<IntRange> get(LuaVirtualMachine& vm, std::int32_t index) {
        const auto fields =
            Internal::readFields<std::int64_t, 2>(vm, index, {"from", "to"}, Internal::readInt);
        if (!fields)
            return std::nullopt;
        return IntRange{(*fields)[0], (*fields)[1]};
    }
    static std::string typeName() { return "Range"; }
    static std::string describe(const IntRange& value, bool) {
        return std::to_string(value.lower) + "..<" + std::to_string(value.upper);
    }
};

// --- Any value and optionals -----------------------------------------------------------------------

template <> struct LuaValueTraits<AnyLuaValue> {
    // Any kind; a read never fails, so the kind is never named in a type error.
    static constexpr LuaType luaType = LuaType::Undefined;
    static void push(LuaVirtualMachine& vm, const AnyLuaValue& value) { value.push(vm); }
    static std::optional<AnyLuaValue> get(LuaVirtualMachine& vm, std::int32_t index);
    static std::string typeName() { return "LuaValue"; }
    static std::string describe(const AnyLuaValue& value, bool debug) {
        return debug ? value.debugDescription() : value.description();
    }
};

// An optional value: nil when absent. A nil slot reads as a present absent value.
template <class T>
requires LuaValueType<T>
struct LuaValueTraits<std::optional<T>> {
    // Takes over the kind of T, so a failed getCheck names the kind of the wrapped value, although
    // nil would have been accepted too.
    static constexpr LuaType luaType = LuaValueTraits<T>::luaType;
    static void push(LuaVirtualMachine& vm, const std::optional<T>& value) {
        if (value)
            LuaValueTraits<T>::push(vm, *value);
        else
            vm.pushNil();
    }
    // The outer optional says whether the read succeeded, the inner one whether there was a value.
    // With T = double, nil gives a present outer around an empty inner, 1.5 fills both, and a
    // table leaves the outer empty.
    static std::optional<std::optional<T>> get(LuaVirtualMachine& vm, std::int32_t index) {
        // Has to come before T reads the slot: AnyLuaValue accepts any kind, so with that T a nil
        // would otherwise come back as a present value instead of an absent one.
        if (vm.getType(index) == LuaType::Null)
            return std::optional<T>();
        if (auto value = LuaValueTraits<T>::get(vm, index))
            return std::optional<T>(std::move(*value));
        return std::nullopt;
    }
    static std::string typeName() { return "Optional<" + LuaValueTraits<T>::typeName() + ">"; }
    static std::string describe(const std::optional<T>& value, bool) {
        if (!value)
            return "nil";
        // The debug form is used whatever flag the caller passed, so that an optional text can be
        // told from an optional number.
        const std::string inner = LuaValueTraits<T>::describe(*value, true);
        return optionalDescription(&inner);
    }
};

// --- User values -----------------------------------------------------------------------------------

// A user value held by value (Path, File …): pushed as a proxy of a copy; read back from a proxy of the
// same type (or a type derived from it).
template <class T>
requires(isUserValueType<T> && !std::is_abstract_v<T>) struct LuaValueTraits<T> {
    // Abstract types are excluded above because neither make_shared nor a result by value could
    // create one. They cross through the std::shared_ptr specialisation instead.
    static constexpr LuaType luaType = LuaType::UserData;
    // The proxy gets an object of its own, so assigning to the host value later does not reach
    // Lua. If value refers to an object of a type derived from T, only its T part is copied.
    static void push(LuaVirtualMachine& vm, const T& value) { vm.pushUserValue(std::make_shared<T>(value)); }
    static std::optional<T> get(LuaVirtualMachine& vm, std::int32_t index) {
        const auto box = vm.getUserValue(index);
        if (!box)
            return std::nullopt;
        // The type of the boxed object is known only at run time, hence the dynamic cast. It gives
        // null for an unrelated type and for an empty pointer, and both read as nothing. On
        // success the object is copied out, so the caller's result is separate from the one Lua
        // holds.
        if (const auto* object = dynamic_cast<const T*>(box->value().get()))
            return *object;
        return std::nullopt;
    }
    static std::string typeName() { return std::string(T::luaStaticTypeName); }
    static std::string describe(const T& value, bool) { return value.luaDescription(); }
};

// A user value shared by pointer (file systems and other reference types, or an interface type): the
// proxy shares the object; a null pointer pushes nil.
template <class T>
requires isUserValueType<T>
struct LuaValueTraits<std::shared_ptr<T>> {
    static constexpr LuaType luaType = LuaType::UserData;
    static void push(LuaVirtualMachine& vm, const std::shared_ptr<T>& value) {
        if (value)
            vm.pushUserValue(value);
        else
            vm.pushNil();
    }
    static std::optional<std::shared_ptr<T>> get(LuaVirtualMachine& vm, std::int32_t index) {
        const auto box = vm.getUserValue(index);
        if (!box)
            return std::nullopt;
        // The result shares ownership with the proxy, so the object outlives the proxy for as long
        // as the host keeps the pointer. Although push writes nil for a null pointer, get does not
        // return a present null; a caller that has to accept nil can use getNullableCheck.
        if (auto object = std::dynamic_pointer_cast<T>(box->value()))
            return object;
        return std::nullopt;
    }
    static std::string typeName() { return std::string(T::luaStaticTypeName); }
    static std::string describe(const std::shared_ptr<T>& value, bool) {
        return value ? value->luaDescription() : "nil";
    }
};

// --- Lists and maps --------------------------------------------------------------------------------

namespace Internal {

// Must not return: the callers cast their size to std::int32_t right after the test and rely on
// this to keep larger sizes away from the cast.
[[noreturn]] void raiseTooManyEntries(LuaVirtualMachine& vm);

template <class T> void pushElement(LuaVirtualMachine& vm, const T& element, std::int64_t key) {
    // Present optionals are unwrapped and pushed as their element type. A list of 7, nothing, 9
    // sets t[1] = 7 and t[3] = 9. Lua may report either 1 or 3 as the length of a table with such
    // a gap, so a list with absent elements may read back shorter.
    if constexpr (IsOptional<T>::value) {
        // An absent element is skipped: its key stays empty and later elements keep their positions.
        if (!element)
            return;
        LuaValueTraits<typename IsOptional<T>::Element>::push(vm, *element);
    } else {
        LuaValueTraits<T>::push(vm, element);
    }
    // The table was on top before the push, so it is at -2 now. Taking the value off again is left
    // to setElement, which the next call depends on.
    vm.setElement(-2, key);
}

template <class Map, class T> void pushMap(LuaVirtualMachine& vm, const Map& map) {
    // createTable is given 32-bit counts, so a size above 2147483647 is refused before anything is
    // pushed and before the cast could change it.
    if (map.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        raiseTooManyEntries(vm);
    vm.createTable(0, static_cast<std::int32_t>(map.size()));
    for (const auto& [key, value] : map) {
        if constexpr (IsOptional<T>::value) {
            // Skipped before anything is pushed, so the stack stays level and the key does not
            // appear in the table at all. The size reserved above may then be more than is used.
            if (!value)
                continue;
        }
        LuaValueTraits<T>::push(vm, value);
        // The key goes in as a Lua string: "1" makes t["1"], not t[1]. getMap reads both of these
        // as "1".
        vm.setField(-2, key);
    }
}

// The key on top of the stack as text: integers in decimal, floats in their shortest text, strings as
// read; nothing for other kinds.
std::optional<std::string> keyText(LuaVirtualMachine& vm);

template <class Map, class T> std::optional<Map> getMap(LuaVirtualMachine& vm, std::int32_t index) {
    // Made absolute because the loop keeps a key, and for a while a value, above the table. With
    // the table at -1, that index would name the key as soon as the first nil is pushed.
    const std::int32_t table = vm.absoluteIndex(index);
    if (vm.getType(table) != LuaType::Table)
        return std::nullopt;
    Map map;
    // A nil key asks next for the first entry. Each call replaces the key with the following key
    // and value, and the last one takes the key off and pushes nothing, so the stack is level when
    // the loop ends.
    vm.pushNil();
    while (vm.next(table) != 0) {
        // Takes the value off the stack and leaves the key on top, where keyText reads it and the
        // following call of next needs it.
        const AnyLuaValue value = vm.collect();
        auto converted = value.as<T>();
        // A value that is not a T drops this entry only; the read as a whole still succeeds. The
        // key is still in place, so the walk can go on.
        if (!converted)
            continue;
        // The key must keep its kind in the slot, since next looks it up to find the following
        // entry; turning a number into a string in place would upset the walk. keyText therefore
        // picks the read by kind. Where t[1] and t["1"] both exist, both become "1" and the one
        // visited later wins, in an order Lua does not define.
        if (auto key = keyText(vm))
            map.insert_or_assign(std::move(*key), std::move(*converted));
    }
    return map;
}

template <class T> std::string describeMap(const auto& map) {
    std::string out = "[";
    bool first = true;
    for (const auto& [key, value] : map) {
        if (!first)
            out += ", ";
        first = false;
        out += quotedText(key) + ": " + LuaValueTraits<T>::describe(value, true);
    }
    // An empty map prints as [:] to set it apart from an empty list, which prints as [].
    return map.empty() ? "[:]" : out + "]";
}

} // namespace Internal

template <class T, class Allocator>
requires LuaValueType<T>
struct LuaValueTraits<std::vector<T, Allocator>> {
    using List = std::vector<T, Allocator>;
    static constexpr LuaType luaType = LuaType::Table;

    static void push(LuaVirtualMachine& vm, const List& list) {
        if (list.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            Internal::raiseTooManyEntries(vm);
        vm.createTable(static_cast<std::int32_t>(list.size()), 0);
        // Lua lists start at 1, so list[0] goes to t[1]. The key advances for skipped elements
        // too, which is what keeps the positions after an absent one.
        std::int64_t key = 1;
        for (const auto& element : list)
            Internal::pushElement(vm, element, key++);
    }

    // Elements 1 … #t, read as getValue reads them; those that are not a T are skipped. A length that a
    // metamethod made too large to walk is refused (isReadableLength).
    static std::optional<List> get(LuaVirtualMachine& vm, std::int32_t index) {
        const auto length = vm.getLength(index);
        if (!length || !vm.isReadableLength(index, *length))
            return std::nullopt;
        List list;
        // A length of 0 that passed the test above gives an empty list, which is a successful read
        // and differs from the nothing returned for a refused slot.
        for (std::int64_t key = 1; key <= *length; ++key) {
            // The same index is used on each turn, so a relative one stays right only because
            // getElement leaves the stack level.
            const AnyLuaValue element = vm.getElement(index, key);
            // Skipped elements leave no gap: {1, "x", 3} read as integers gives 1 and 3. A
            // position in the result therefore need not match the Lua key.
            if (auto converted = element.as<T>())
                list.push_back(std::move(*converted));
        }
        return list;
    }

    static std::string typeName() { return "Array<" + LuaValueTraits<T>::typeName() + ">"; }
    static std::string describe(const List& list, bool) {
        std::string out = "[";
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i)
                out += ", ";
            out += LuaValueTraits<T>::describe(list[i], true);
        }
        return out + "]";
    }
};

// Only std::string keys are covered. Number keys become text when read, so a table with t[1] that
// is read and pushed again comes back with t["1"].
template <class T, class Compare, class Allocator>
requires LuaValueType<T>
struct LuaValueTraits<std::map<std::string, T, Compare, Allocator>> {
    using Map = std::map<std::string, T, Compare, Allocator>;
    static constexpr LuaType luaType = LuaType::Table;
    static void push(LuaVirtualMachine& vm, const Map& map) { Internal::pushMap<Map, T>(vm, map); }
    static std::optional<Map> get(LuaVirtualMachine& vm, std::int32_t index) {
        return Internal::getMap<Map, T>(vm, index);
    }
    static std::string typeName() { return "Dictionary<String, " + LuaValueTraits<T>::typeName() + ">"; }
    static std::string describe(const Map& map, bool) { return Internal::describeMap<T>(map); }
};

// Converts as std::map does and reports the same type name. Only the order differs: push and
// describe follow the container's iteration order, which is unspecified here, so the description
// of equal maps can vary.
template <class T, class Hash, class Equal, class Allocator>
requires LuaValueType<T>
struct LuaValueTraits<std::unordered_map<std::string, T, Hash, Equal, Allocator>> {
    using Map = std::unordered_map<std::string, T, Hash, Equal, Allocator>;
    static constexpr LuaType luaType = LuaType::Table;
    static void push(LuaVirtualMachine& vm, const Map& map) { Internal::pushMap<Map, T>(vm, map); }
    static std::optional<Map> get(LuaVirtualMachine& vm, std::int32_t index) {
        return Internal::getMap<Map, T>(vm, index);
    }
    static std::string typeName() { return "Dictionary<String, " + LuaValueTraits<T>::typeName() + ">"; }
    static std::string describe(const Map& map, bool) { return Internal::describeMap<T>(map); }
};

// --- Default operations of the machine that need the conversions ---------------------------------

template <class T> std::shared_ptr<T> LuaVirtualMachine::getWrappedValue(std::int32_t index) {
    // The pointer counterpart of the std::shared_ptr read: it shares the boxed object without
    // copying it. A null result covers both a slot without a user value and an object that is not
    // a T, so the caller cannot tell these apart.
    const auto box = getUserValue(index);
    if (!box)
        return nullptr;
    return std::dynamic_pointer_cast<T>(box->value());
}

} // namespace ostrel
