/*
 * Checks the text side of the look-up: how a typed comparison is parsed, and which filters a text
 * suggests. Tables pair an input with its expected result, where no value means that the text
 * holds no comparison. The last test then looks at the parts of single filters, which carry an
 * attribute, a value and an operator besides their text.
 */
#include "Platform/Text/Text.h"
#include "Tovra/LookUp/LookUpFilters.h"
#include "Tovra/LookUp/LookUpPreparedQuery.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

using O = LookUpFilterOperator;
using Parsed = LookUpPreparedQuery::ParsedQuery;

TEST(LookUpQueryTest, ParsesAtMostOneComparison) {
    struct Case {
        std::string text;
        std::optional<Parsed> expected;
    };
    // The attribute is folded to small letters; the value keeps its case and loses one outer pair
    // of quotes. Spelling decides the operator: in "name is not x" the operator is "is" and the
    // value "not x", while "isnot" is one operator. A missing attribute or value, or a space
    // before the attribute, gives nothing.
    const std::vector<Case> cases{
        {"name=report", Parsed{"name", O::equalTo, "report"}},
        {"Name  = \"Q3 report\"", Parsed{"name", O::equalTo, "Q3 report"}},
        {"Author Contains Smith", Parsed{"author", O::contains, "Smith"}},
        {"name starts with x", std::nullopt},
        {"name startswith x", Parsed{"name", O::startsWith, "x"}},
        {"name is not x", Parsed{"name", O::equalTo, "not x"}},
        {"name isnot x", Parsed{"name", O::notEqualTo, "x"}},
        {"name !== x", std::nullopt},
        {"name==x", Parsed{"name", O::equalTo, "x"}},
        {"name <x", Parsed{"name", O::less, "x"}},
        {"title\u2260minutes", Parsed{"title", O::notEqualTo, "minutes"}},
        {"genre ~= jazz", Parsed{"genre", O::like, "jazz"}},
        {"size > 10", Parsed{"size", O::greater, "10"}},
        {"name \"a\"b\"", std::nullopt}, // "\"a\"b\"" is no operator
        {"name = \"in\"side\"", Parsed{"name", O::equalTo, "in\"side"}},
        {"name =", std::nullopt},
        {"name contains", std::nullopt},
        {"=x", std::nullopt},
        {" name = x", std::nullopt},
        {"word", std::nullopt},
        {"", std::nullopt},
        {"name = \"\"", std::nullopt},
        {"name = \"", std::nullopt},
        {"name\t=\tx", Parsed{"name", O::equalTo, "x"}},
        {"name\n=x", std::nullopt}, // the line break is no operator
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LookUpPreparedQuery::parse(c.text), c.expected);
    }
}

TEST(LookUpQueryTest, StrippedFormDropsOnlySpacesAndOperatorsRoundTrip) {
    EXPECT_EQ(LookUpPreparedQuery("Disk Image").strippedQuery(), "diskimage");
    // A tab stays and the trailing space goes: plain spaces alone are dropped.
    EXPECT_EQ(LookUpPreparedQuery("Disk\tImage ").strippedQuery(), "disk\timage");
    EXPECT_EQ(LookUpPreparedQuery("name = x").parsedQueries().size(), 1u);
    EXPECT_TRUE(LookUpPreparedQuery("plain").parsedQueries().empty());
    for (const auto oper : {O::equalTo, O::notEqualTo, O::greater, O::greaterOrEqual, O::less, O::lessOrEqual,
                            O::contains, O::startsWith, O::endsWith, O::like})
        EXPECT_EQ(lookUpFilterOperatorFromRawValue(rawValue(oper)), oper) << rawValue(oper);
    // The typed spelling startswith is known to the parser but is no raw value.
    EXPECT_EQ(lookUpFilterOperatorFromRawValue("startswith"), std::nullopt);
    EXPECT_TRUE(platform::text::isWhiteSpace(U'\n'));
    EXPECT_TRUE(platform::text::isWhiteSpace(U'\u00A0'));
    EXPECT_FALSE(platform::text::isWhiteSpace(U'\u200B'));
}

std::vector<std::string> tokenTexts(std::string_view text) {
    std::vector<std::string> texts;
    // A suggestion of another type would throw from the reference cast.
    for (const auto& item : lookUpFilters(text))
        texts.push_back(dynamic_cast<const StringLookUpFilter&>(*item).predicateText());
    return texts;
}

TEST(LookUpQueryTest, SuggestsKindsContentAndAttributesInCatalogueOrder) {
    using Texts = std::vector<std::string>;
    // The single letter f suggests nothing, though fi and fo do. dir gives Folder while di gives
    // Disk Image. The form with & needs a space after it and some text. Attributes have aliases,
    // so artist becomes Author, but the abbreviation auth is not taken. Author does not accept an
    // ordering, so author > x suggests nothing.
    const std::vector<std::pair<std::string, Texts>> cases{
        {"f", {}},
        {"fi", {"File"}},
        {"fo", {"Folder"}},
        {"im", {"Image"}},
        {"di", {"Disk Image"}},
        {"dir", {"Folder"}},
        {"mo", {"Video"}},
        {"mu", {"Audio"}},
        {"te", {"Text"}},
        {"text", {"Text"}},
        {"pl", {"Plain Text"}},
        {"disk i", {"Disk Image"}},
        {"movies", {}},
        {"", {}},
        {"& quarterly report", {"Contains \"quarterly report\""}},
        {"&quarterly", {}},
        {"&   ", {}},
        {"artist = Miles", {"Author = \"Miles\""}},
        {"genre ~= jazz", {"Genre \u2248 \"jazz\""}},
        {"content contains invoice", {"Contains \"invoice\""}},
        {"content is invoice", {"Content = \"invoice\""}},
        {"content != x", {"Content \u2260 \"x\""}},
        {"size > 10", {}},
        {"author > x", {}},
        {"auth = x", {}},
        {"name endswith .txt", {"Name ends with \".txt\""}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(tokenTexts(text), expected);
    }
}

TEST(LookUpQueryTest, FilterAnswersEveryRowAndTokenContract) {
    const auto items = lookUpFilters("artist = Miles");
    ASSERT_EQ(items.size(), 1u);
    const auto& filter = dynamic_cast<const StringLookUpFilter&>(*items.front());
    EXPECT_EQ(filter.itemText(), "Add filter: \u200B"
                                 "Author = \"Miles\"");
    EXPECT_EQ(filter.hint(), "\u2318");
    EXPECT_EQ(filter.filterName(), filter.text());
    EXPECT_EQ(filter.filterKey(), filter.text());
    EXPECT_EQ(filter.keyPath(), MetadataAttribute::authors);
    EXPECT_TRUE(filter.isList());
    EXPECT_EQ(filter.value(), "Miles");
    EXPECT_EQ(filter.oper(), O::equalTo);

    // Copied here, because the list it comes from is gone after this statement.
    const auto file = dynamic_cast<const StringLookUpFilter&>(*lookUpFilters("fi").front());
    EXPECT_EQ(file.keyPath(), MetadataAttribute::contentTypeTree);
    // File is expressed as not a folder, hence the unequal operator.
    EXPECT_EQ(file.value(), lookUpKind::folder);
    EXPECT_EQ(file.oper(), O::notEqualTo);

    // The authors list has no order, so less yields no filter.
    EXPECT_FALSE(
        StringLookUpFilter::make("Author", std::nullopt, MetadataAttribute::authors, true, "x", O::less));
    EXPECT_FALSE(StringLookUpFilter::content("x", O::greaterOrEqual));
    // A given text is ignored for contains, which words its own, and kept for like.
    EXPECT_EQ(StringLookUpFilter::content("x", O::contains, "ignored")->text(), "Contains \"x\"");
    EXPECT_EQ(StringLookUpFilter::content("x", O::like, "kept")->text(), "kept");
}

} // namespace
} // namespace tovra
