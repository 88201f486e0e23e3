/*
 * Builds look-up filters and the text their tokens show. content settles its wording and passes
 * the rest to make, which turns away the ordering operators and is where the private constructor
 * is called.
 */
#include "Tovra/LookUp/StringLookUpFilter.h"

namespace tovra {

namespace {

bool makesFilter(LookUpFilterOperator oper) {
    switch (oper) {
    case LookUpFilterOperator::greater:
    case LookUpFilterOperator::greaterOrEqual:
    case LookUpFilterOperator::less:
    case LookUpFilterOperator::lessOrEqual:
        return false;
    default:
        return true;
    }
}

} // namespace

std::optional<StringLookUpFilter> StringLookUpFilter::make(const std::string& name,
                                                           std::optional<std::string> text,
                                                           MetadataAttribute keyPath, bool isList,
                                                           std::string value, LookUpFilterOperator oper) {
    // An ordering operator gives no filter, so callers must be ready for an empty result.
    if (!makesFilter(oper))
        return std::nullopt;
    // The value is read here, before it is moved into the filter below.
    std::string tokenText =
        text ? std::move(*text) : name + " " + std::string(rawValue(oper)) + " \"" + value + "\"";
    return StringLookUpFilter(std::move(tokenText), keyPath, isList, std::move(value), oper);
}

std::optional<StringLookUpFilter> StringLookUpFilter::content(std::string value, LookUpFilterOperator oper,
                                                              std::optional<std::string> text) {
    // Replaces any text the caller gave: the value tax always reads Contains "tax".
    if (oper == LookUpFilterOperator::contains)
        text = "Contains \"" + value + "\"";
    return make("Content", std::move(text), MetadataAttribute::textContent, false, std::move(value), oper);
}

} // namespace tovra
