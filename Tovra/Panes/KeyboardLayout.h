#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovra {

// Text typed with the Russian (ЙЦУКЕН) layout as the US QWERTY layout would have typed it on the same keys:
// each of the 64 Russian letters other than ё/Ё becomes its key's Latin character (capitals the shifted
// one: Б gives <, Э gives |); every other character stays. Safe from any thread.
std::string translateKeyboardLayout(std::string_view text);

// Whether some character of the text is one of the 52 Latin letters A-Z, a-z.
bool containsLatinLetter(std::string_view text);

// What to match when a query as typed finds nothing: the query translated from the Russian layout, for a
// query without a Latin letter that the translation changes; nothing otherwise.
std::optional<std::string> layoutRetryQuery(std::string_view query);

} // namespace tovra
