/*
 * Maps the kinds of value a key accepts to their words and back, with names() as the single table
 * behind both directions.
 */
#include "TovraApi/Configuration/KeyDoc.h"

namespace tovra {

const std::vector<std::pair<KeyDoc::TypeConstraints, std::string>>& KeyDoc::TypeConstraints::names() {
    static const std::vector<std::pair<TypeConstraints, std::string>> table = {
        {int_, "int"},      {color, "color"}, {double_, "double"}, {string, "string"},
        {bool_, "boolean"}, {array, "array"}, {object, "object"},  {null, "null"},
    };
    return table;
}

KeyDoc::TypeConstraints KeyDoc::TypeConstraints::parse(std::string_view raw) {
    for (const auto& [member, word] : names()) {
        if (word == raw)
            return member;
    }
    // An unknown word is not an error here; callers recognise it by the empty set.
    return TypeConstraints();
}

std::string KeyDoc::TypeConstraints::description() const {
    std::vector<std::string_view> words;
    for (const auto& [member, word] : names()) {
        if (contains(member))
            words.push_back(word);
    }
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Only the last word gets " or ": three kinds read "int, color or double", two read "int
        // or double", and the empty set gives an empty text.
        if (i > 0)
            text += i + 1 == words.size() ? " or " : ", ";
        text += words[i];
    }
    return text;
}

} // namespace tovra
