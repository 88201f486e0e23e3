#pragma once

#include "Tovra/State/DefaultsValue.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovra {

// Exact conversions between stored values and the types the application reads: a number converts to a
// Boolean only when it is 0 or 1, to an integer only when it is integral and in range, to a double only
// when the double holds it exactly; a Boolean counts as the number 0 or 1; text never converts to a number
// or a Boolean. An array converts to a list of T only when every element converts.
template <class T> struct DefaultsConversion;

template <> struct DefaultsConversion<double> {
    static std::optional<double> from(const DefaultsValue& value) {
        if (const auto* number = value.get<double>())
            return *number;
        if (const auto* boolean = value.get<bool>())
            return *boolean ? 1.0 : 0.0;
        if (const auto* integer = value.get<std::int64_t>()) {
            const double converted = double(*integer);
            // 2^63 is the one double the cast back cannot hold.
            if (converted < 9223372036854775808.0 && std::int64_t(converted) == *integer)
                return converted;
        }
        return std::nullopt;
    }
    static DefaultsValue to(double value) { return value; }
};

template <> struct DefaultsConversion<std::int64_t> {
    static std::optional<std::int64_t> from(const DefaultsValue& value) {
        if (const auto* integer = value.get<std::int64_t>())
            return *integer;
        if (const auto* boolean = value.get<bool>())
            return *boolean ? 1 : 0;
        if (const auto* number = value.get<double>()) {
            if (std::trunc(*number) == *number && *number >= -9223372036854775808.0 &&
                *number < 9223372036854775808.0)
                return std::int64_t(*number);
        }
        return std::nullopt;
    }
    static DefaultsValue to(std::int64_t value) { return value; }
};

template <> struct DefaultsConversion<bool> {
    static std::optional<bool> from(const DefaultsValue& value) {
        if (const auto* boolean = value.get<bool>())
            return *boolean;
        if (value.is<std::int64_t>() || value.is<double>()) {
            const auto number = DefaultsConversion<double>::from(value);
            if (number == 0.0 || number == 1.0)
                return *number == 1.0;
        }
        return std::nullopt;
    }
    static DefaultsValue to(bool value) { return value; }
};

// Values held as they are: text, data, arrays and dictionaries.
template <class T> struct DefaultsIdentityConversion {
    static std::optional<T> from(const DefaultsValue& value) {
        if (const auto* held = value.get<T>())
            return *held;
        return std::nullopt;
    }
    static DefaultsValue to(const T& value) { return value; }
};

template <> struct DefaultsConversion<std::string> : DefaultsIdentityConversion<std::string> {};
template <>
struct DefaultsConversion<DefaultsValue::Data> : DefaultsIdentityConversion<DefaultsValue::Data> {};
template <>
struct DefaultsConversion<DefaultsValue::Array> : DefaultsIdentityConversion<DefaultsValue::Array> {};
template <>
struct DefaultsConversion<DefaultsValue::Dictionary> : DefaultsIdentityConversion<DefaultsValue::Dictionary> {
};

template <class T> struct DefaultsConversion<std::vector<T>> {
    static std::optional<std::vector<T>> from(const DefaultsValue& value) {
        const auto* array = value.get<DefaultsValue::Array>();
        if (!array)
            return std::nullopt;
        std::vector<T> result;
        result.reserve(array->size());
        for (const auto& element : *array) {
            auto converted = DefaultsConversion<T>::from(element);
            if (!converted)
                return std::nullopt;
            result.push_back(std::move(*converted));
        }
        return result;
    }
    static DefaultsValue to(const std::vector<T>& values) {
        DefaultsValue::Array array;
        array.reserve(values.size());
        for (const auto& value : values)
            array.push_back(DefaultsConversion<T>::to(value));
        return array;
    }
};

} // namespace tovra

namespace tovra {

// The entry of dictionary under key converted exactly to T; nothing when it is missing or does not convert.
template <class T>
std::optional<T> dictionaryEntry(const DefaultsValue::Dictionary& dictionary, const std::string& key) {
    const auto found = dictionary.find(key);
    if (found == dictionary.end())
        return std::nullopt;
    return DefaultsConversion<T>::from(found->second);
}

} // namespace tovra
