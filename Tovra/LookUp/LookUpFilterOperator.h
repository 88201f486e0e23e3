#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovra {

// A comparison of the look-up query language, e.g. the "=" of "author = Smith".
enum class LookUpFilterOperator {
    equalTo,
    notEqualTo,
    greater,
    greaterOrEqual,
    less,
    lessOrEqual,
    contains,
    startsWith,
    endsWith,
    like,
};

// The text shown in a filter token: "=", "≠", ">", "≥", "<", "≤", "contains", "starts with", "ends with",
// "≈".
std::string_view rawValue(LookUpFilterOperator oper);
std::optional<LookUpFilterOperator> lookUpFilterOperatorFromRawValue(std::string_view raw);
// A lower-case word or symbol that spells an operator ("is", "!=", "hasprefix", "~=" …); exact match.
std::optional<LookUpFilterOperator> lookUpFilterOperatorFromKeyword(std::string_view keyword);
// One of the operator characters "<>!=~≠≥≤≈".
bool isLookUpOperatorCharacter(char32_t c);

} // namespace tovra
