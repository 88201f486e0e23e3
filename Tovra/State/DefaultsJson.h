#pragma once

#include "Tovra/State/DefaultsValue.h"

#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace tovra {

// The lossless JSON form of user-defaults values. JSON strings must be UTF-8 and JSON has no bytes, so:
// - text that is valid UTF-8 is a string; other text is {"$text": base64 of its bytes};
// - data is {"$data": base64}; a double that is not finite is {"$double": "nan" | "inf" | "-inf"};
// - a dictionary key that begins with "$" gets one more "$"; a key that is not UTF-8 is "$~" + base64.
// Every other object is a dictionary; no dictionary key is written with a single "$" and a letter, so the
// forms above cannot be mistaken for one.
class DefaultsJson {
public:
    static nlohmann::json encode(const DefaultsValue& value);
    static nlohmann::json encode(const DefaultsValue::Dictionary& dictionary);

    // Nothing when the JSON has another form (null, an unknown "$" form, bad base64, an integer out of
    // range …).
    static std::optional<DefaultsValue> decode(const nlohmann::json& json);
    // The top level of the file: an object.
    static std::optional<DefaultsValue::Dictionary> decodeDictionary(const nlohmann::json& json);
};

} // namespace tovra
