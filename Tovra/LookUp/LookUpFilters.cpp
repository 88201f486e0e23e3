/*
 * Builds the catalogue of filter suggestions and runs a query text through it. Each catalogue
 * entry is a function from a prepared query to a list of filters: kind entries compare the
 * stripped query with the start of a keyword, the content entry looks for a leading "&", and
 * attribute entries use the parsed comparison. lookUpFilters calls them in order on one shared
 * query and gathers what they return. The catalogue copies the kind table's filters and derives
 * keywords from their text.
 */
#include "Tovra/LookUp/LookUpFilters.h"

#include "Platform/Text/Text.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace tovra {

namespace {

struct KindFilterRow {
    const char* title;
    std::string_view value;
    LookUpFilterOperator oper;
};

// In suggestion order.
const std::vector<StringLookUpFilter>& kindFilters() {
    static const std::vector<StringLookUpFilter> filters = [] {
        using O = LookUpFilterOperator;
        // "File" has no kind of its own: it is the folder kind with notEqualTo.
        const std::initializer_list<KindFilterRow> rows{
            {"Folder", lookUpKind::folder, O::equalTo},
            {"File", lookUpKind::folder, O::notEqualTo},
            {"Archive", lookUpKind::archive, O::equalTo},
            {"Disk Image", lookUpKind::diskImage, O::equalTo},
            {"Text", lookUpKind::text, O::equalTo},
            {"Plain Text", lookUpKind::plainText, O::equalTo},
            {"RTF", lookUpKind::rtf, O::equalTo},
            {"HTML", lookUpKind::html, O::equalTo},
            {"XML", lookUpKind::xml, O::equalTo},
            {"Source Code", lookUpKind::sourceCode, O::equalTo},
            {"Image", lookUpKind::image, O::equalTo},
            {"Video", lookUpKind::video, O::equalTo},
            {"Audio", lookUpKind::audio, O::equalTo},
            {"Executable", lookUpKind::executable, O::equalTo},
            {"Application", lookUpKind::application, O::equalTo},
            {"Bundle", lookUpKind::bundle, O::equalTo},
            {"ZIP", lookUpKind::zip, O::equalTo},
        };
        std::vector<StringLookUpFilter> made;
        // Each row must be one that make accepts, because its result is dereferenced at once.
        for (const auto& row : rows)
            made.push_back(*StringLookUpFilter::make(row.title, std::string(row.title),
                                                     MetadataAttribute::contentTypeTree, true,
                                                     std::string(row.value), row.oper));
        return made;
    }();
    return filters;
}

// title must be the exact text of a filter in the table, since the search result is dereferenced
// as it is. The reference stays valid, as the static vector is never changed.
const StringLookUpFilter& kindFilter(std::string_view title) {
    const auto& filters = kindFilters();
    return *std::find_if(filters.begin(), filters.end(),
                         [&](const StringLookUpFilter& filter) { return filter.text() == title; });
}

// Matches while the query is a beginning of keyword: with minimum 2, "Disk I" is stripped to
// "diski" and fits "diskimage", "d" is too short and "diskimages" too long. The minimum also stops
// an all-space query, whose empty stripped text is a beginning of every keyword.
LookUpFilterFactory keywordSuggestion(std::size_t minimumLength, std::string keyword,
                                      const StringLookUpFilter& filter) {
    return [minimumLength, keyword = std::move(keyword), filter](const LookUpPreparedQuery& query) {
        const std::string& stripped = query.strippedQuery();
        // Counts code points, not bytes, so one accented letter isn't taken for two characters.
        if (platform::text::codePoints(stripped).size() >= minimumLength && keyword.starts_with(stripped))
            return std::vector<StringLookUpFilter>{filter};
        return std::vector<StringLookUpFilter>{};
    };
}

// "& red car" gives a contains filter for "red car"; "&red" gives nothing, as white space must
// follow the "&". Works on query() rather than the stripped text, so case and inner spaces
// survive.
std::vector<StringLookUpFilter> contentQueryFilters(const LookUpPreparedQuery& query) {
    const std::string& text = query.query();
    if (text.size() < 2 || text[0] != '&')
        return {};
    const auto second = platform::text::codePoints(std::string_view(text).substr(1));
    if (second.empty() || !second.front().codePoint ||
        !platform::text::isWhiteSpace(*second.front().codePoint))
        return {};
    // Trimmed of any white space, line breaks included.
    std::string_view words = std::string_view(text).substr(1);
    // Comparing single bytes works in UTF-8, since these ASCII values never occur inside a longer
    // sequence.
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!words.empty() && isBlank(words.front()))
        words.remove_prefix(1);
    while (!words.empty() && isBlank(words.back()))
        words.remove_suffix(1);
    if (words.empty())
        return {};
    return {*StringLookUpFilter::content(std::string(words), LookUpFilterOperator::contains)};
}

struct AttributeRow {
    std::initializer_list<std::string_view> keywords;
    const char* title;
    MetadataAttribute attribute;
    bool isList;
};

// keywords must be lower-case, as the parsed variable they are compared with is. "Artist = Smith"
// parses to the variable "artist", which the author row lists, and so asks for an "Author" filter
// with the value "Smith".
LookUpFilterFactory attributeFilters(std::vector<std::string> keywords, std::string title,
                                     MetadataAttribute attribute, bool isList) {
    return [keywords = std::move(keywords), title = std::move(title), attribute,
            isList](const LookUpPreparedQuery& query) {
        std::vector<StringLookUpFilter> made;
        for (const auto& parsed : query.parsedQueries()) {
            if (std::find(keywords.begin(), keywords.end(), parsed.variable) == keywords.end())
                continue;
            // Text content has its own maker, which takes neither title nor list flag. Where no
            // filter results, the comparison is skipped silently.
            auto filter = attribute == MetadataAttribute::textContent
                              ? StringLookUpFilter::content(parsed.value, parsed.oper)
                              : StringLookUpFilter::make(title, std::nullopt, attribute, isList, parsed.value,
                                                         parsed.oper);
            if (filter)
                made.push_back(std::move(*filter));
        }
        return made;
    };
}

} // namespace

const std::vector<LookUpFilterFactory>& lookUpFilterFactories() {
    static const std::vector<LookUpFilterFactory> factories = [] {
        std::vector<LookUpFilterFactory> made;
        for (const auto& filter : kindFilters()) {
            // Multi-word titles lose their spaces because the stripped query has none: "Disk
            // Image" becomes "diskimage".
            std::string keyword = platform::text::lowercased(filter.text());
            std::erase(keyword, ' ');
            made.push_back(keywordSuggestion(2, std::move(keyword), filter));
        }
        // Synonyms reuse the filters of the kind table. "directory" needs 3 characters, so "di"
        // suggests Disk Image but not Folder. No synonym shares its first letter with its filter's
        // title, so one query cannot bring up a filter through both.
        made.push_back(keywordSuggestion(3, "directory", kindFilter("Folder")));
        made.push_back(keywordSuggestion(2, "music", kindFilter("Audio")));
        made.push_back(keywordSuggestion(2, "movie", kindFilter("Video")));
        made.push_back(contentQueryFilters);
        using A = MetadataAttribute;
        const std::initializer_list<AttributeRow> rows{
            {{"uti"}, "UTI", A::contentTypeTree, true},
            {{"author", "artist"}, "Author", A::authors, true},
            {{"contact"}, "Contact", A::contactKeywords, true},
            {{"contributor"}, "Contributor", A::contributors, true},
            {{"email"}, "Email", A::emailAddresses, true},
            {{"encoder"}, "Encoder", A::encodingApplications, true},
            {{"keyword"}, "Keyword", A::keywords, true},
            {{"organization"}, "Organization", A::organizations, true},
            {{"participant"}, "Participant", A::participants, true},
            {{"project"}, "Project", A::projects, true},
            {{"publisher"}, "Publisher", A::publishers, true},
            {{"recipient"}, "Recipient", A::recipients, true},
            {{"city"}, "City", A::city, false},
            {{"comment"}, "Comment", A::comment, false},
            {{"copyright"}, "Copyright", A::copyright, false},
            {{"creator"}, "Creator", A::creator, false},
            {{"description"}, "Description", A::description, false},
            {{"name"}, "Name", A::displayName, false},
            {{"content"}, "Content", A::textContent, false},
            {{"title"}, "Title", A::title, false},
            {{"album"}, "Album", A::album, false},
            {{"composer"}, "Composer", A::composer, false},
            {{"lyricist"}, "Lyricist", A::lyricist, false},
            {{"genre"}, "Genre", A::musicalGenre, false},
        };
        // The keywords are copied into strings the factory owns, since the lists in rows end with
        // this lambda while the factories stay for the program's life.
        for (const auto& row : rows)
            made.push_back(
                attributeFilters(std::vector<std::string>(row.keywords.begin(), row.keywords.end()),
                                 row.title, row.attribute, row.isList));
        return made;
    }();
    return factories;
}

SearchBarItems lookUpFilters(std::string_view text) {
    if (text.empty())
        return {};
    // One object for the whole run, so lower-casing and parsing happen once however many factories
    // ask.
    const LookUpPreparedQuery query{std::string(text)};
    SearchBarItems items;
    for (const auto& factory : lookUpFilterFactories())
        for (auto& filter : factory(query))
            items.push_back(std::make_shared<StringLookUpFilter>(std::move(filter)));
    return items;
}

} // namespace tovra
