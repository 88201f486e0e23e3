/*
 * Turns text typed on the Russian layout into what the same keys give on the US layout, one
 * character at a time through a fixed table. layoutRetryQuery builds on the other two functions:
 * it first rejects queries with Latin letters, then translates, and gives a result only if
 * something changed.
 */
#include "Tovra/Panes/KeyboardLayout.h"

#include "Platform/Text/Ascii.h"
#include "Platform/Text/Text.h"

#include <unordered_map>

namespace tovra {

namespace {

// Russian key, its US character; lower case then upper case.
constexpr std::pair<std::string_view, std::string_view> layoutPairs[] = {
    {"й", "q"}, {"ц", "w"}, {"у", "e"}, {"к", "r"}, {"е", "t"}, {"н", "y"}, {"г", "u"}, {"ш", "i"},
    {"щ", "o"}, {"з", "p"}, {"х", "["}, {"ъ", "]"}, {"ф", "a"}, {"ы", "s"}, {"в", "d"}, {"а", "f"},
    {"п", "g"}, {"р", "h"}, {"о", "j"}, {"л", "k"}, {"д", "l"}, {"ж", ";"}, {"э", "'"}, {"я", "z"},
    {"ч", "x"}, {"с", "c"}, {"м", "v"}, {"и", "b"}, {"т", "n"}, {"ь", "m"}, {"б", ","}, {"ю", "."},
    {"Й", "Q"}, {"Ц", "W"}, {"У", "E"}, {"К", "R"}, {"Е", "T"}, {"Н", "Y"}, {"Г", "U"}, {"Ш", "I"},
    {"Щ", "O"}, {"З", "P"}, {"Х", "{"}, {"Ъ", "}"}, {"Ф", "A"}, {"Ы", "S"}, {"В", "D"}, {"А", "F"},
    {"П", "G"}, {"Р", "H"}, {"О", "J"}, {"Л", "K"}, {"Д", "L"}, {"Ж", ":"}, {"Э", "|"}, {"Я", "Z"},
    {"Ч", "X"}, {"С", "C"}, {"М", "V"}, {"И", "B"}, {"Т", "N"}, {"Ь", "M"}, {"Б", "<"}, {"Ю", ">"},
};

const std::unordered_map<std::string_view, std::string_view>& layoutTable() {
    // Built on first use, which C++ makes safe between threads; the views point at string
    // literals, so they stay valid for good.
    static const std::unordered_map<std::string_view, std::string_view> table(std::begin(layoutPairs),
                                                                              std::end(layoutPairs));
    return table;
}

bool isLatinLetter(std::string_view character) {
    // A single byte is required, so a Latin letter followed by a combining mark does not count.
    return character.size() == 1 && platform::text::isAsciiAlpha(character.front());
}

} // namespace

std::string translateKeyboardLayout(std::string_view text) {
    const auto& table = layoutTable();
    std::string result;
    result.reserve(text.size());
    // By characters, so that a letter with a combining mark is one character and stays as typed.
    for (const std::string_view character : platform::text::characters(text)) {
        const auto found = table.find(character);
        // "руддщ" becomes "hello"; a character without a table entry, such as a digit, a space or
        // "ё", is copied.
        result += found == table.end() ? character : found->second;
    }
    return result;
}

bool containsLatinLetter(std::string_view text) {
    for (const std::string_view character : platform::text::characters(text)) {
        if (isLatinLetter(character))
            return true;
    }
    return false;
}

std::optional<std::string> layoutRetryQuery(std::string_view query) {
    if (containsLatinLetter(query))
        return std::nullopt;
    std::string translated = translateKeyboardLayout(query);
    // A query such as "123" has nothing to translate, and matching it again would only repeat the
    // search that found nothing.
    if (translated == query)
        return std::nullopt;
    return translated;
}

} // namespace tovra
