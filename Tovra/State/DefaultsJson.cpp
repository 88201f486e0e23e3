#include "Tovra/State/DefaultsJson.h"

#include "Platform/Text/Text.h"

#include <QByteArray>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace tovra {

namespace {

using json = nlohmann::json;

std::string toBase64(const char* bytes, std::size_t size) {
    return QByteArray(bytes, qsizetype(size)).toBase64().toStdString();
}

std::optional<std::string> fromBase64(const json& value) {
    if (!value.is_string())
        return std::nullopt;
    const auto& text = value.get_ref<const std::string&>();
    auto result = QByteArray::fromBase64Encoding(QByteArray(text.data(), qsizetype(text.size())),
                                                 QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return result.decoded.toStdString();
}

std::string encodeKey(const std::string& key) {
    if (!platform::text::isValidUtf8(key))
        return "$~" + toBase64(key.data(), key.size());
    if (key.starts_with("$"))
        return "$" + key;
    return key;
}

std::optional<std::string> decodeKey(const std::string& key) {
    if (!key.starts_with("$"))
        return key;
    if (key.starts_with("$$"))
        return key.substr(1);
    if (key.starts_with("$~"))
        return fromBase64(json(key.substr(2)));
    return std::nullopt;
}

json encodeDouble(double value) {
    if (std::isfinite(value))
        return value;
    return {{"$double", std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf"}};
}

std::optional<DefaultsValue> decodeSpecial(const std::string& form, const json& payload) {
    if (form == "$text") {
        if (auto bytes = fromBase64(payload))
            return DefaultsValue(std::move(*bytes));
    } else if (form == "$data") {
        if (auto bytes = fromBase64(payload))
            return DefaultsValue(DefaultsValue::Data(bytes->begin(), bytes->end()));
    } else if (form == "$double" && payload.is_string()) {
        const auto& text = payload.get_ref<const std::string&>();
        if (text == "nan")
            return DefaultsValue(std::numeric_limits<double>::quiet_NaN());
        if (text == "inf")
            return DefaultsValue(std::numeric_limits<double>::infinity());
        if (text == "-inf")
            return DefaultsValue(-std::numeric_limits<double>::infinity());
    }
    return std::nullopt;
}

} // namespace

json DefaultsJson::encode(const DefaultsValue& value) {
    return std::visit(
        [](const auto& item) -> json {
            using T = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<T, double>) {
                return encodeDouble(item);
            } else if constexpr (std::is_same_v<T, std::string>) {
                if (platform::text::isValidUtf8(item))
                    return item;
                return {{"$text", toBase64(item.data(), item.size())}};
            } else if constexpr (std::is_same_v<T, DefaultsValue::Data>) {
                return {{"$data", toBase64(reinterpret_cast<const char*>(item.data()), item.size())}};
            } else if constexpr (std::is_same_v<T, DefaultsValue::Array>) {
                json array = json::array();
                for (const auto& element : item)
                    array.push_back(encode(element));
                return array;
            } else if constexpr (std::is_same_v<T, DefaultsValue::Dictionary>) {
                return encode(item);
            } else {
                return item;
            }
        },
        value.storage());
}

json DefaultsJson::encode(const DefaultsValue::Dictionary& dictionary) {
    json object = json::object();
    for (const auto& [key, value] : dictionary)
        object[encodeKey(key)] = encode(value);
    return object;
}

std::optional<DefaultsValue> DefaultsJson::decode(const json& value) {
    switch (value.type()) {
    case json::value_t::boolean:
        return DefaultsValue(value.get<bool>());
    case json::value_t::number_integer:
        return DefaultsValue(value.get<std::int64_t>());
    case json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return DefaultsValue(std::int64_t(number));
    }
    case json::value_t::number_float:
        return DefaultsValue(value.get<double>());
    case json::value_t::string:
        return DefaultsValue(value.get<std::string>());
    case json::value_t::array: {
        DefaultsValue::Array array;
        array.reserve(value.size());
        for (const auto& element : value) {
            auto decoded = decode(element);
            if (!decoded)
                return std::nullopt;
            array.push_back(std::move(*decoded));
        }
        return DefaultsValue(std::move(array));
    }
    case json::value_t::object: {
        if (value.size() == 1) {
            const auto only = value.begin();
            if (only.key() == "$text" || only.key() == "$data" || only.key() == "$double")
                return decodeSpecial(only.key(), only.value());
        }
        auto dictionary = decodeDictionary(value);
        if (!dictionary)
            return std::nullopt;
        return DefaultsValue(std::move(*dictionary));
    }
    default:
        return std::nullopt;
    }
}

std::optional<DefaultsValue::Dictionary> DefaultsJson::decodeDictionary(const json& value) {
    if (!value.is_object())
        return std::nullopt;
    DefaultsValue::Dictionary dictionary;
    for (auto item = value.begin(); item != value.end(); ++item) {
        auto decodedKey = decodeKey(item.key());
        auto decoded = decode(item.value());
        if (!decodedKey || !decoded)
            return std::nullopt;
        dictionary.emplace(std::move(*decodedKey), std::move(*decoded));
    }
    return dictionary;
}

} // namespace tovra
