#pragma once

#include "Tovra/LookUp/LookUpFilterOperator.h"
#include "Tovra/LookUp/MetadataAttribute.h"
#include "Tovra/Popups/ItemMatcher.h"
#include "TovraApi/UI/SearchBarPredicate.h"
#include "TovraApi/UI/SimpleSearchBarItem.h"

#include <optional>
#include <string>

namespace tovra {

// A look-up filter: a suggestion row of the look-up and, once chosen, a token of its query that keeps
// the files whose attribute compares with the value.
class StringLookUpFilter final : public SimpleSearchBarItem,
                                 public FilterableSearchBarItem,
                                 public SearchBarPredicate {
public:
    // Only =, ≠, contains, starts with, ends with and ≈ make a filter. Without a text the token reads
    // name, operator and the value in double quotes: Author = "Smith".
    static std::optional<StringLookUpFilter> make(const std::string& name, std::optional<std::string> text,
                                                  MetadataAttribute keyPath, bool isList, std::string value,
                                                  LookUpFilterOperator oper);
    // The text content filter: "Contains "value"" for contains, else text or Content ≠ "value".
    static std::optional<StringLookUpFilter> content(std::string value, LookUpFilterOperator oper,
                                                     std::optional<std::string> text = std::nullopt);

    const std::string& text() const { return m_text; }
    MetadataAttribute keyPath() const { return m_keyPath; }
    bool isList() const { return m_isList; }
    const std::string& value() const { return m_value; }
    LookUpFilterOperator oper() const { return m_oper; }

    // "Add filter: " and the text after a zero-width space, so the row highlights the text.
    std::string itemText() const override { return "Add filter: \u200B" + m_text; }
    std::optional<std::string> hint() const override { return "\u2318"; }
    std::string filterName() const override { return m_text; }
    std::string filterKey() const override { return m_text; }
    std::string predicateText() const override { return m_text; }

private:
    StringLookUpFilter(std::string text, MetadataAttribute keyPath, bool isList, std::string value,
                       LookUpFilterOperator oper)
        : m_text(std::move(text)), m_keyPath(keyPath), m_isList(isList), m_value(std::move(value)),
          m_oper(oper) {}

    std::string m_text;
    MetadataAttribute m_keyPath;
    bool m_isList;
    std::string m_value;
    LookUpFilterOperator m_oper;
};

} // namespace tovra
