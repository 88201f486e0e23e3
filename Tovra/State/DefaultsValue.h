#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace tovra {

// One value of the user-defaults store: Boolean, integer, double, text, data, array or dictionary. Text
// is bytes (a path with invalid UTF-8 stays as it is); data is bytes that are never read as text.
class DefaultsValue {
public:
    using Data = std::vector<std::uint8_t>;
    using Array = std::vector<DefaultsValue>;
    using Dictionary = std::map<std::string, DefaultsValue>;
    using Storage = std::variant<bool, std::int64_t, double, std::string, Data, Array, Dictionary>;

    DefaultsValue(bool value) : m_storage(value) {}
    DefaultsValue(int value) : m_storage(std::int64_t(value)) {}
    DefaultsValue(long value) : m_storage(std::int64_t(value)) {}
    DefaultsValue(long long value) : m_storage(std::int64_t(value)) {}
    DefaultsValue(double value) : m_storage(value) {}
    DefaultsValue(const char* text) : m_storage(std::string(text)) {}
    DefaultsValue(std::string text) : m_storage(std::move(text)) {}
    DefaultsValue(Data data) : m_storage(std::move(data)) {}
    DefaultsValue(Array array) : m_storage(std::move(array)) {}
    DefaultsValue(Dictionary dictionary) : m_storage(std::move(dictionary)) {}

    // The value when it is of kind T, else null.
    template <class T> const T* get() const { return std::get_if<T>(&m_storage); }
    template <class T> bool is() const { return std::holds_alternative<T>(m_storage); }
    const Storage& storage() const { return m_storage; }

    bool operator==(const DefaultsValue&) const = default;

private:
    Storage m_storage;
};

} // namespace tovra
