/*
 * Maps DefaultsValue trees to JSON and back without losing bytes, non-finite doubles or keys that
 * look like markers. Encoding visits the variant and recurses through arrays and dictionaries;
 * decoding switches on the JSON type, with decodeValue and decodeObject calling each other and
 * passing the depth along. One part that cannot be decoded makes the whole result empty, so
 * callers never get a partly read tree. parse reports failure as a discarded value, which both
 * decoders turn into nothing, so its result can be passed straight to them.
 */
#include "Tovra/State/DefaultsJson.h"

#include "Platform/Text/Text.h"

#include <QByteArray>
#include <cmath>
#include <cstddef>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tovra {

namespace {

using json = nlohmann::json;

// Follows the nesting of a parse and stops it once it goes deeper than the limit.
class DepthCheck final : public nlohmann::json_sax<json> {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    // Returning false ends the parse, and sax_parse then reports failure without throwing.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    // The count goes up before the comparison, so the 256th nested level still passes and the
    // 257th stops the parse.
    bool enter() { return ++m_depth <= DefaultsJson::maxDepth; }
    bool leave() {
        --m_depth;
        return true;
    }

    std::size_t m_depth = 0;
};

std::string toBase64(const char* bytes, std::size_t size) {
    return QByteArray(bytes, qsizetype(size)).toBase64().toStdString();
}

std::optional<std::string> fromBase64(const json& value) {
    if (!value.is_string())
        return std::nullopt;
    const auto& text = value.get_ref<const std::string&>();
    // The aborting option rejects the whole text at the first invalid character; Qt's default
    // would skip such characters and return altered bytes.
    auto result = QByteArray::fromBase64Encoding(QByteArray(text.data(), qsizetype(text.size())),
                                                 QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return result.decoded.toStdString();
}

// The UTF-8 test comes first, so a key with invalid bytes takes the base64 form even when it
// begins with "$". Otherwise "$text" becomes "$$text", and "name" stays as it is.
std::string encodeKey(const std::string& key) {
    if (!platform::text::isValidUtf8(key))
        return "$~" + toBase64(key.data(), key.size());
    if (key.starts_with("$"))
        return "$" + key;
    return key;
}

// Undoes encodeKey: "$$text" gives "$text" and "name" gives "name". A single "$" followed by
// anything but "$" or "~" is refused, which makes the enclosing object fail to decode.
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
    // NaN must be tested first, since NaN > 0 is false and it would otherwise be written as
    // "-inf". The doubled braces make an object with one entry, because the inner pair starts with
    // a string.
    return {{"$double", std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf"}};
}

// A known form with a bad payload, such as a number under "$text", gives nothing; it is not read
// as a dictionary instead.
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

std::optional<DefaultsValue> decodeValue(const json& value, std::size_t depth);

// depth: the levels of arrays and objects around value.
std::optional<DefaultsValue::Dictionary> decodeObject(const json& value, std::size_t depth) {
    // The outermost value has depth 0, so containers at depths 0 to 255 are accepted and one at
    // 256 is refused. That is the same 256 levels DepthCheck lets through, and it also covers JSON
    // that did not come from parse.
    if (!value.is_object() || depth >= DefaultsJson::maxDepth)
        return std::nullopt;
    DefaultsValue::Dictionary dictionary;
    for (auto item = value.begin(); item != value.end(); ++item) {
        auto decodedKey = decodeKey(item.key());
        auto decoded = decodeValue(item.value(), depth + 1);
        if (!decodedKey || !decoded)
            return std::nullopt;
        // emplace keeps the first entry if two JSON keys decode to the same key.
        dictionary.emplace(std::move(*decodedKey), std::move(*decoded));
    }
    return dictionary;
}

std::optional<DefaultsValue> decodeValue(const json& value, std::size_t depth) {
    switch (value.type()) {
    case json::value_t::boolean:
        return DefaultsValue(value.get<bool>());
    case json::value_t::number_integer:
        return DefaultsValue(value.get<std::int64_t>());
    // The parser gives non-negative integers this type, so 5 arrives here and -5 in the case
    // above. 9223372036854775807 is the largest value accepted; one more would not fit the signed
    // type and is refused.
    case json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return DefaultsValue(std::int64_t(number));
    }
    // The library writes a whole double with its fraction, as 1.0, so it comes back here as a
    // double and not as an integer.
    case json::value_t::number_float:
        return DefaultsValue(value.get<double>());
    case json::value_t::string:
        return DefaultsValue(value.get<std::string>());
    case json::value_t::array: {
        if (depth >= DefaultsJson::maxDepth)
            return std::nullopt;
        DefaultsValue::Array array;
        array.reserve(value.size());
        for (const auto& element : value) {
            auto decoded = decodeValue(element, depth + 1);
            if (!decoded)
                return std::nullopt;
            array.push_back(std::move(*decoded));
        }
        return DefaultsValue(std::move(array));
    }
    case json::value_t::object: {
        // Only an object with exactly one entry can be a special form. A dictionary whose sole key
        // is "$text" was written with "$$text" and so passes this test by. An object with "$text"
        // and a second key goes on to decodeObject, where decodeKey refuses it.
        if (value.size() == 1) {
            const auto only = value.begin();
            if (only.key() == "$text" || only.key() == "$data" || only.key() == "$double")
                return decodeSpecial(only.key(), only.value());
        }
        auto dictionary = decodeObject(value, depth);
        if (!dictionary)
            return std::nullopt;
        return DefaultsValue(std::move(*dictionary));
    }
    // Null, binary and discarded values end here.
    default:
        return std::nullopt;
    }
}

} // namespace

json DefaultsJson::parse(std::string_view text) {
    // The parser itself keeps its nesting on the heap; the check spares building what is refused anyway.
    DepthCheck check;
    // The text is read twice: this pass builds no values and only checks syntax and depth, and the
    // second builds the tree.
    if (!json::sax_parse(text.begin(), text.end(), &check))
        return json(json::value_t::discarded);
    // The last argument turns exceptions off, so an error gives a discarded value here as well.
    return json::parse(text.begin(), text.end(), nullptr, false);
}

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
                // Starting from an explicit array makes an empty one encode as [] and not as null;
                // the dictionary overload starts from an object for the same reason.
                json array = json::array();
                for (const auto& element : item)
                    array.push_back(encode(element));
                return array;
            } else if constexpr (std::is_same_v<T, DefaultsValue::Dictionary>) {
                // The item is already a Dictionary, so this picks the dictionary overload and does
                // not come back to this visitor with the same value.
                return encode(item);
            } else {
                // Only bool and the 64-bit integer are left, and JSON holds both directly.
                return item;
            }
        },
        value.storage());
}

json DefaultsJson::encode(const DefaultsValue::Dictionary& dictionary) {
    json object = json::object();
    // Distinct keys stay distinct once encoded: plain ones never begin with "$", escaped ones
    // begin with "$$" and base64 ones with "$~", so no assignment overwrites another.
    for (const auto& [key, value] : dictionary)
        object[encodeKey(key)] = encode(value);
    return object;
}

std::optional<DefaultsValue> DefaultsJson::decode(const json& value) {
    return decodeValue(value, 0);
}

// Goes straight to decodeObject, so a top-level {"$text": ...} is not taken as a special form; its
// key is refused and the result is nothing.
std::optional<DefaultsValue::Dictionary> DefaultsJson::decodeDictionary(const json& value) {
    return decodeObject(value, 0);
}

} // namespace tovra
