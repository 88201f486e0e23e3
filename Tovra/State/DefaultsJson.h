#pragma once

#include "Tovra/State/DefaultsValue.h"

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace tovra {

// The lossless JSON form of user-defaults values. JSON strings must be UTF-8 and JSON has no bytes, so:
// - text that is valid UTF-8 is a string; other text is {"$text": base64 of its bytes};
// - data is {"$data": base64}; a double that is not finite is {"$double": "nan" | "inf" | "-inf"};
// - a dictionary key that begins with "$" gets one more "$"; a key that is not UTF-8 is "$~" + base64.
// Every other object is a dictionary; no dictionary key is written with a single "$" and a letter, so the
// forms above cannot be mistaken for one.
//
// Stored and received JSON nests arrays and objects at most maxDepth levels deep: parse() and the decoders
// refuse anything deeper, so that no input's depth becomes a recursion of the same depth.
class DefaultsJson {
public:
    static constexpr std::size_t maxDepth = 256;

    // The JSON value of text; a discarded value when text is not JSON or nests deeper than maxDepth.
    static nlohmann::json parse(std::string_view text);

    static nlohmann::json encode(const DefaultsValue& value);
    static nlohmann::json encode(const DefaultsValue::Dictionary& dictionary);

    // Nothing when the JSON has another form (null, an unknown "$" form, bad base64, an integer out of
    // range, nesting deeper than maxDepth …).
    static std::optional<DefaultsValue> decode(const nlohmann::json& json);
    // The top level of the file: an object.
    static std::optional<DefaultsValue::Dictionary> decodeDictionary(const nlohmann::json& json);
};

} // namespace tovra
