/*
 * Keeps the spellings of the look-up operators in one table and searches it row by row, except
 * that rawValue indexes it by the enum's number. Display text and typed keywords are separate:
 * "starts with" is found only by raw value, "hasprefix" only by keyword.
 */
#include "Tovra/LookUp/LookUpFilterOperator.h"

#include <array>
#include <initializer_list>

namespace tovra {

namespace {

struct OperatorSpelling {
    LookUpFilterOperator oper;
    std::string_view raw;
    std::initializer_list<std::string_view> keywords;
};

// Row order must equal the order of the enum: greaterOrEqual is 3 and has to be the fourth row, or
// rawValue returns another operator's text. A new operator needs a row at its place and a larger
// array size.
const std::array<OperatorSpelling, 10>& operatorSpellings() {
    static const std::array<OperatorSpelling, 10> spellings{{
        {LookUpFilterOperator::equalTo, "=", {"=", "==", "is", "equal", "equals", "equalto", "equalsto"}},
        {LookUpFilterOperator::notEqualTo, "\u2260", {"!=", "\u2260", "isnot", "notequalto"}},
        {LookUpFilterOperator::greater, ">", {">", "greater", "greaterthan"}},
        {LookUpFilterOperator::greaterOrEqual, "\u2265", {">=", "\u2265", "greaterorequal"}},
        {LookUpFilterOperator::less, "<", {"<", "less", "lessthan"}},
        {LookUpFilterOperator::lessOrEqual, "\u2264", {"<=", "\u2264", "lessorequal"}},
        {LookUpFilterOperator::contains, "contains", {"contain", "contains", "has"}},
        {LookUpFilterOperator::startsWith, "starts with", {"startswith", "hasprefix"}},
        {LookUpFilterOperator::endsWith, "ends with", {"endswith", "hassuffix"}},
        {LookUpFilterOperator::like, "\u2248", {"like", "~=", "\u2248"}},
    }};
    return spellings;
}

} // namespace

std::string_view rawValue(LookUpFilterOperator oper) {
    return operatorSpellings()[static_cast<std::size_t>(oper)].raw;
}

std::optional<LookUpFilterOperator> lookUpFilterOperatorFromRawValue(std::string_view raw) {
    for (const auto& spelling : operatorSpellings())
        if (spelling.raw == raw)
            return spelling.oper;
    return std::nullopt;
}

std::optional<LookUpFilterOperator> lookUpFilterOperatorFromKeyword(std::string_view keyword) {
    // No keyword stands in two rows, so the first match is the only one.
    for (const auto& spelling : operatorSpellings())
        for (const auto word : spelling.keywords)
            if (word == keyword)
                return spelling.oper;
    return std::nullopt;
}

// Tells only that a character may be part of a symbol operator: "!" and "~" count although neither
// alone is a keyword.
bool isLookUpOperatorCharacter(char32_t c) {
    switch (c) {
    case U'<':
    case U'>':
    case U'!':
    case U'=':
    case U'~':
    case U'\u2260':
    case U'\u2265':
    case U'\u2264':
    case U'\u2248':
        return true;
    default:
        return false;
    }
}

} // namespace tovra
