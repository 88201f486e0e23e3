/*
 * Checks the notes that a visitor gives for the keys of a configuration text: their documentation,
 * wrong types, deprecations, values equal to the default and action identifiers in key bindings.
 * The helper notes() builds the visitor from the text, a default document, the documented keys and
 * two actions, then sends it through the parsed text. The helper described() flattens each note
 * into one string, so a case can list its expected notes in order. The positions of notes and the
 * mapping from values to kinds have tests of their own.
 */
#include "Tovra/Editors/ConfigurationKeyProviderVisitor.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

using Types = KeyDoc::TypeConstraints;

// The warning sign and its line break as the notes write them.
const std::string warn = "<br>\xE2\x9A\xA0\xEF\xB8\x8F ";

// Each entry is keyed by the full path, one component per element. The entries differ in one trait
// each, such as a deprecation with or without a new path, or a list of examples that is filled or
// empty, so that a case can pick the trait it needs.
std::shared_ptr<const ConfigurationKeyProviderVisitor::KeyDocs> keyDocs() {
    ConfigurationKeyProviderVisitor::KeyDocs keys;
    keys.emplace(std::vector<std::string>{"a", "number"}, KeyDoc("A number", Types::int_));
    keys.emplace(std::vector<std::string>{"a", "color"}, KeyDoc("A colour", Types::color));
    keys.emplace(std::vector<std::string>{"a", "old"},
                 KeyDoc("Old", Types::string, std::nullopt, std::nullopt,
                        KeyDoc::Deprecation("Gone.", ConfigurationPath{"a", "b"})));
    keys.emplace(std::vector<std::string>{"behavior", "dateFormat"},
                 KeyDoc("Date", Types::string | Types::object, std::nullopt, std::nullopt,
                        KeyDoc::Deprecation("Use an object.")));
    keys.emplace(std::vector<std::string>{"a", "listed"},
                 KeyDoc("Listed", Types::string, std::vector<std::string>{"x", "<y>"}));
    keys.emplace(std::vector<std::string>{"a", "none"},
                 KeyDoc("Empty list", Types::string, std::vector<std::string>{}));
    keys.emplace(std::vector<std::string>{"a", "quiet"}, KeyDoc("", Types::string));
    // As a plug-in may write it: text, never markup, its line breaks kept.
    keys.emplace(std::vector<std::string>{"a", "marked"},
                 KeyDoc("<b>BOLD</b> <font color='red'>red</font> line1\nline2 &amp;", Types::string,
                        std::nullopt, std::nullopt, KeyDoc::Deprecation("<i>Gone</i>\nfor good.")));
    keys.emplace(std::vector<std::string>{"behavior", "theme"}, KeyDoc("Theme", Types::string));
    return std::make_shared<const ConfigurationKeyProviderVisitor::KeyDocs>(std::move(keys));
}

// The tested text and the defaults are parsed with the same options, so equal source gives values
// that compare as equal.
nodra::DocumentPtr parsed(const std::string& text) {
    return nodra::parse(text, nodra::Options::config);
}

std::vector<tamb::Diagnostic> notes(const std::string& text, bool withDefaults = true) {
    // A null document stands for having no defaults, in which case no value can be reported as a
    // copy.
    const auto defaults =
        withDefaults ? parsed("a { number: 3, plain: true }\nbehavior { theme: \"Default\" }\n") : nullptr;
    // The visitor takes the text as well as the parsed document, and both must come from the same
    // string, since the notes carry positions in it. An action is given as its identifier, its
    // deprecated identifier if it has one, and its title.
    ConfigurationKeyProviderVisitor visitor(
        text, defaults, keyDocs(),
        {{"core.copy", "core.copy.old", "Copy"}, {"x<y", std::nullopt, "<b>Bold</b>"}});
    return parsed(text)->accept(visitor, nodra::KeyPath{});
}

// "title|letter|description" of each note.
std::vector<std::string> described(const std::vector<tamb::Diagnostic>& diagnostics) {
    std::vector<std::string> result;
    for (const auto& diagnostic : diagnostics) {
        // A note that holds something other than a message makes this throw, which fails the test.
        const auto& message = std::get<tamb::Diagnostic::Message>(diagnostic.contents);
        result.push_back(message.title.toStdString() + "|" +
                         tamb::severityLetter(message.severity).toStdString() + "|" +
                         message.description.toStdString());
    }
    return result;
}

TEST(ConfigurationKeyProviderVisitorTest, NotesPerKeyInOrder) {
    // The less obvious cases: in the copies case, "number" gets two notes, its documentation and
    // the warning, while "other" has no default and gets none. That extra member also makes "a" as
    // a whole differ from its default, so "a" is not noted, whereas "behavior" matches entirely
    // and is. In the key bindings, null and an object without an id give no note, a number is an
    // error, and an object with an id is noted on "id" instead of on the key. Text from plug-ins
    // and actions is escaped, so an ampersand entity is escaped once more.
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> expected;
    } cases[] = {
        {"wrong type",
         "a { number: \"three\" }",
         {"number|W|A number" + warn + "Value is of a wrong type, should be int."}},
        {"a colour is color, not int",
         "a { color: #FF0000, number: #FF0000 }",
         {"color|C|A colour", "number|W|A number" + warn + "Value is of a wrong type, should be int."}},
        {"deprecated with a new path",
         "a { old: \"x\" }",
         {"old|W|Old" + warn + "This key is deprecated: Gone. Use the new key path: 'a|b'."}},
        {"date format as an object", "behavior { dateFormat { style: 1 } }", {"dateFormat|C|Date"}},
        {"date format as text",
         "behavior { dateFormat: \"d\" }",
         {"dateFormat|W|Date" + warn + "This key is deprecated: Use an object."}},
        {"examples, an empty list too",
         "a { listed: \"x\", none: \"y\" }",
         {"listed|C|Listed<br><br>Examples: 'x', '&lt;y&gt;'.", "none|C|Empty list<br><br>Examples: ."}},
        {"markup and line breaks from a plug-in",
         "a { marked: \"x\" }",
         {"marked|W|&lt;b&gt;BOLD&lt;/b&gt; &lt;font color='red'&gt;red&lt;/font&gt; line1<br>line2 "
          "&amp;amp;" +
          warn + "This key is deprecated: &lt;i&gt;Gone&lt;/i&gt;<br>for good."}},
        {"undocumented, and documented with nothing to say", "a { unknown: 1, quiet: \"s\" }", {}},
        {"copies of the default, not the theme",
         "a { number: 3, plain: true, other: 3 }\nbehavior { theme: \"Default\" }",
         {"number|C|A number", "number|W|Provided value copies the default one",
          "plain|W|Provided value copies the default one",
          "behavior|W|Provided value copies the default one", // the whole object equals the default's
          "theme|C|Theme"}},
        {"key bindings",
         "keyBindings {\n \"Ctrl+C\": \"core.copy\"\n \"Ctrl+D\": \"core.copy.old\"\n \"Ctrl+E\": \"nope\"\n"
         " \"Ctrl+F\": 5\n \"Ctrl+G\": null\n \"Ctrl+H\": { id: \"core.copy\" }\n \"Ctrl+I\": { when: 1 }\n"
         " \"Ctrl+J\": \"x<y\"\n \"Ctrl+K\": \"a<b\"\n}",
         {"Ctrl+C|C|Action \"Copy\"",
          "Ctrl+D|W|Action \"Copy\"" + warn +
              "Identifier \"core.copy.old\" is deprecated. Use the new identifier \"core.copy\".",
          "Ctrl+E|W|Action with identifier \"nope\" not found.", "Ctrl+F|E|Action identifier expected",
          "id|C|Action \"Copy\"", "Ctrl+J|C|Action \"&lt;b&gt;Bold&lt;/b&gt;\"",
          "Ctrl+K|W|Action with identifier \"a&lt;b\" not found."}},
    };
    for (const auto& item : cases)
        EXPECT_EQ(described(notes(item.text)), item.expected) << item.name;

    // The same text with defaults would give two notes for "number"; here only the documentation
    // remains.
    EXPECT_EQ(described(notes("a { number: 3 }", false)), std::vector<std::string>{"number|C|A number"})
        << "without the default configuration nothing is a copy";
}

TEST(ConfigurationKeyProviderVisitorTest, RangesCountUtf16UnitsOfTheKeys) {
    // The comment line puts characters outside ASCII before both keys. The first takes 4 bytes but
    // 2 UTF-16 units, the second 2 bytes but 1 unit, so "theme" begins at unit 19 but at byte 22.
    // A range counted in bytes would therefore be off by 3.
    const std::string text = "// \xF0\x9F\x98\x80 \xC3\xA9\nbehavior { theme: \"X\" }\nkeyBindings { "
                             "\"Ctrl+H\": { id: \"core.copy\" } }";
    const auto found = notes(text);
    // The theme "X" is not the default, so it gets only its documentation; the other note is for
    // the action.
    ASSERT_EQ(found.size(), 2u);
    const QString utf16 = QString::fromStdString(text);
    EXPECT_EQ(found[0].range.location, utf16.indexOf(QStringLiteral("theme")));
    EXPECT_EQ(found[0].range.length, 5);
    // The colon only serves the search. The range covers the key alone, hence the length of 2.
    EXPECT_EQ(found[1].range.location, utf16.indexOf(QStringLiteral("id:")));
    EXPECT_EQ(found[1].range.length, 2);
}

TEST(ConfigurationKeyProviderVisitorTest, KindsFollowTheWrittenValue) {
    // One member for each kind of value. The colour is written without quotes and must not count
    // as an int or a string, and the unquoted word "mode" yields an empty set of kinds.
    const auto root = parsed("i: 1, c: #102030, d: 1.5, s: \"s\", b: true, a: [], o {}, n: null, e: mode")
                          ->root()
                          ->asObject();
    const std::vector<std::pair<std::string, Types>> expected{
        {"i", Types::int_},   {"c", Types::color}, {"d", Types::double_},
        {"s", Types::string}, {"b", Types::bool_}, {"a", Types::array},
        {"o", Types::object}, {"n", Types::null},  {"e", Types()}};
    // Every expected key is present in the text above, so the looked-up value can be dereferenced.
    for (const auto& [key, kind] : expected)
        EXPECT_EQ(ConfigurationKeyProviderVisitor::kindOf(*root->value(key)), kind) << key;
}

} // namespace
} // namespace tovra
