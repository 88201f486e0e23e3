/*
 * Checks that rendering a parsed configuration gives back its text byte for byte, and that an edit
 * changes just the text it must. A test parses a text, takes objects out of the document and edits
 * them with set, setAt or remove, then compares the render with the exact text expected. The
 * objects share state with their document, so an edit made through one shows in
 * document->render(). Table rows feed the add and remove cases, while later tests follow line
 * endings, quotes and commas, and build documents in code to check the clean form.
 */
#include "Nodra/Nodra.h"
#include "Platform/tests/ParamName.h"

#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace nodra;

namespace {

DocumentPtr config(std::string_view text) {
    return parse(text, Options::config);
}
ObjectPtr rootOf(const DocumentPtr& document) {
    return document->root()->asObject();
}
// The path must lead to an object: callers use the result without checking it.
ObjectPtr at(const DocumentPtr& document, std::initializer_list<std::string_view> path) {
    return (*rootOf(document))[path]->asObject();
}

std::string replaceOnce(std::string text, std::string_view from, std::string_view to) {
    const auto position = text.find(from);
    EXPECT_NE(position, std::string::npos);
    return text.replace(position, from.size(), to);
}

// Mixes the forms an edit must leave alone: comments before, beside and after pairs, objects with
// and without a colon after their key, space and tab indentation, a dotted bare key and trailing
// commas. The raw string starts right after the parenthesis, so the text has no leading line
// break.
const char* const commented = R"(// Tovra configuration
// (edited by hand)

behavior {
    // The theme: one of the names in Themes/
    theme: "Default"   // trailing comment

    size: 12 /* px */
    dateFormat.normal: "%y.%m.%d"
}

/* key bindings */
keyBindings {
	"cmd+k": core.open, // open
	"cmd+shift+k": { id: core.run, args: [1, 2] },
}
colors: [#ff0000, #80ff0000] // two colours
)";

TEST(Lossless, RenderOfAnUneditedDocumentIsTheText) {
    // The byte order mark is a literal of its own because a hex escape takes every hex digit that
    // follows: "\xBF" joined to "a: 1" would read the a as part of the escape.
    const char* texts[] = {
        commented,
        "",
        "a: 1",
        "\xEF\xBB\xBF"
        "a: 1\r\n  b {\r\n    c: [1,\r\n 2]}\r\n",
        "// only a comment",
        "{ \"json\": [1, 2.5, true, null, {\"x\": \"y\"}] }   \n",
    };
    for (const char* text : texts) {
        EXPECT_EQ(config(text)->render(), text);
        // The root object of a configuration covers the whole text, so comments, a byte order mark
        // and the final line break outside its pairs come back from it as well.
        EXPECT_EQ(rootOf(config(text))->render(), text);
    }
    const char* values[] = {"  42  ", "[1, /* c */ 2]", "{a: {b: [ {} ]}} // end"};
    for (const char* text : values) {
        EXPECT_EQ(parse(text)->render(), text);
    }
}

TEST(Lossless, SettingBehaviorThemeChangesOnlyThatValue) {
    auto document = config(commented);
    at(document, {"behavior"})->set("theme", toNodra("Dark"));
    EXPECT_EQ(document->render(), replaceOnce(commented, "\"Default\"", "\"Dark\""));
    EXPECT_EQ(rootOf(document)->render(), document->render());

    // Through setAt, and with values of other kinds.
    auto second = config(commented);
    rootOf(second)->setAt({"behavior", "theme"}, toNodra(Color::fromRgb(0x112233)));
    rootOf(second)->setAt({"behavior", "size"}, toNodra(13.5));
    EXPECT_EQ(second->render(),
              replaceOnce(replaceOnce(commented, "\"Default\"", "#112233"), "size: 12 /*", "size: 13.5 /*"));
}

TEST(Lossless, SettingTheSameValueAgainChangesNothing) {
    auto document = config(commented);
    auto behavior = at(document, {"behavior"});
    // `size` gets back the very value it holds, `theme` a new one that is written the same;
    // neither may disturb the spacing or the comments around them.
    behavior->set("size", behavior->value("size"));
    behavior->set("theme", toNodra("Default"));
    EXPECT_EQ(document->render(), commented);
}

TEST(Lossless, EditsInsideArraysAndNestedObjects) {
    auto document = config("list: [{a: 1}, {b: 2}] // end\n");
    // The array's second element is written on one line, so the new pair joins it there with a
    // comma: {b: 2} becomes {b: 2, c: 3}.
    rootOf(document)->value("list")->asArray()->elements()[1]->asObject()->set("c", toNodra(3));
    EXPECT_EQ(document->render(), "list: [{a: 1}, {b: 2, c: 3}] // end\n");

    auto bindings = config(commented);
    at(bindings, {"keyBindings", "cmd+shift+k"})->set("id", toNodra("core.other"));
    // toNodra makes a string of this text, not an identifier, so quotes appear where core.run had
    // none.
    EXPECT_EQ(bindings->render(), replaceOnce(commented, "id: core.run", "id: \"core.other\""));
}

TEST(Lossless, ReplacedValueStaysApartFromItsKeyWithoutColon) {
    // These keys touch their values. Replacing [1] by 5 in place would give "a5", which reads as a
    // single key, so a blank has to come between the two; the quoted key gets one as well.
    auto document = config("a[1]\nb{c: 1}\n\"d\"[2]");
    rootOf(document)->set("a", toNodra(5));
    rootOf(document)->set("b", toNodra("x"));
    rootOf(document)->set("d", toNodra(true));
    EXPECT_EQ(document->render(), "a 5\nb \"x\"\n\"d\" true");
    EXPECT_EQ(rootOf(config(document->render()))->value("a")->asInt(), 5);
}

// Each row adds the key z with the value 3 to one object; an empty path means the root.
struct AddRow {
    const char* before;
    std::vector<std::string> objectPath; // the object to add to
    const char* after;
};

std::ostream& operator<<(std::ostream& os, const AddRow& row) {
    return os << '"' << row.before << '"';
}

class AddKey : public testing::TestWithParam<AddRow> {};

TEST_P(AddKey, NewKeyGoesAtTheEndWithTheObjectsIndentation) {
    const AddRow& row = GetParam();
    auto document = config(row.before);
    ObjectPtr target = rootOf(document);
    for (const auto& key : row.objectPath) {
        target = target->value(key)->asObject();
        ASSERT_TRUE(target);
    }
    target->set("z", toNodra(3));
    EXPECT_EQ(document->render(), row.after);
    // What is written parses back with the new key in place.
    auto reread = config(document->render());
    std::vector<std::string> path = row.objectPath;
    path.push_back("z");
    EXPECT_EQ((*rootOf(reread))[path]->asInt(), 3);
    // Documents compare by content, not by layout or comments, so this shows that the written text
    // holds the same pairs as the document edited in memory.
    EXPECT_EQ(*reread, *document);
}

// The layout decides where z goes. An object with pairs on several lines gives it a line of its
// own, indented like its siblings; an empty object is opened up, with z one step deeper than the
// object's line, so under one tab it gets two. An object on one line takes it inline, as in { x:
// 1, y: 2, z: 3 }. Commas follow the siblings, including one after the last pair, and "a: 1"
// without a final line break gains one before z and one after. In "a {\n    x: 1 }" the closing
// brace moves to its own line.
INSTANTIATE_TEST_SUITE_P(
    Table, AddKey,
    testing::Values(
        // the configuration root
        AddRow{"", {}, "z: 3\n"}, AddRow{"a: 1", {}, "a: 1\nz: 3\n"}, AddRow{"a: 1\n", {}, "a: 1\nz: 3\n"},
        AddRow{"a: 1\n// end", {}, "a: 1\n// end\nz: 3\n"},
        AddRow{"// c\n{\n    a: 1\n}\n", {}, "// c\n{\n    a: 1\n    z: 3\n}\n"},
        // empty objects
        AddRow{"a: {}", {"a"}, "a: {\n    z: 3\n}"}, AddRow{"a: { }\n", {"a"}, "a: {\n    z: 3\n}\n"},
        AddRow{"a {\n}\n", {"a"}, "a {\n    z: 3\n}\n"},
        AddRow{"a {\n    // nothing yet\n}\n", {"a"}, "a {\n    // nothing yet\n    z: 3\n}\n"},
        AddRow{"outer {\n  inner {\n  }\n}\n", {"outer", "inner"}, "outer {\n  inner {\n    z: 3\n  }\n}\n"},
        AddRow{"x {\n\ty {}\n}\n", {"x", "y"}, "x {\n\ty {\n\t\tz: 3\n\t}\n}\n"},
        // blanks longer than the new lines: only they give way, the step comes from the text
        AddRow{"a {\n  b {\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t }\n}\n",
               {"a", "b"},
               "a {\n  b {\n    z: 3\n  }\n}\n"},
        // objects with pairs
        AddRow{"outer {\n    a: 1\n    inner {\n        b: 2 // two\n    }\n}\n",
               {"outer", "inner"},
               "outer {\n    a: 1\n    inner {\n        b: 2 // two\n        z: 3\n    }\n}\n"},
        AddRow{"a {\n  x: 1,\n  y: 2,\n}\n", {"a"}, "a {\n  x: 1,\n  y: 2,\n  z: 3,\n}\n"},
        AddRow{"a {\n    x: 1 }", {"a"}, "a {\n    x: 1\n    z: 3\n}"},
        AddRow{"a { x: 1\n}", {"a"}, "a { x: 1\n    z: 3\n}"},
        AddRow{"a: { x: 1, y: 2 }", {"a"}, "a: { x: 1, y: 2, z: 3 }"},
        AddRow{"a: { x: 1, }", {"a"}, "a: { x: 1, z: 3, }"},
        AddRow{"a: {x: 1 /* c */}", {"a"}, "a: {x: 1, z: 3 /* c */}"},
        AddRow{"list: [{}]", {}, "list: [{}]\nz: 3\n"}),
    platform::test::PrintedParamName());

TEST(Lossless, AddToObjectInsideArray) {
    auto document = config("list: [{}, {\n  a: 1\n}]\n");
    rootOf(document)->value("list")->asArray()->elements()[0]->asObject()->set("z", toNodra(3));
    rootOf(document)->value("list")->asArray()->elements()[1]->asObject()->set("z", toNodra(4));
    // The text indents by two spaces, so the new pair of the empty object does too.
    EXPECT_EQ(document->render(), "list: [{\n  z: 3\n}, {\n  a: 1\n  z: 4\n}]\n");
}

TEST(Lossless, NewNestedValuesAreRenderedCleanly) {
    auto document = config("a: 1\n");
    // An array of plain values stays on one line, while one holding an object is spread one
    // element to a line with commas; pairs are separated by line breaks alone. Empty containers
    // stay closed as {} and [], and a key with a blank is quoted.
    rootOf(document)->set("n", object({{"a", toNodra(1)},
                                       {"b", array({toNodra(1), toNodra("two")})},
                                       {"c", emptyObject()},
                                       {"d", array({object({{"x", toNodra(true)}}), array({})})},
                                       {"key with space", toNodra(nullptr)}}));
    EXPECT_EQ(document->render(), "a: 1\n"
                                  "n: {\n"
                                  "    a: 1\n"
                                  "    b: [1, \"two\"]\n"
                                  "    c: {}\n"
                                  "    d: [\n"
                                  "        {\n"
                                  "            x: true\n"
                                  "        },\n"
                                  "        []\n"
                                  "    ]\n"
                                  "    \"key with space\": null\n"
                                  "}\n");
}

TEST(Lossless, ReplacingAValueWithAnObjectIndentsItLikeItsLine) {
    auto document = config("a {\n    b: 1 // c\n}\n");
    at(document, {"a"})->set("b", object({{"x", toNodra(1)}}));
    // The line of b is indented by four, so the object's pair goes to eight and its brace returns
    // to four; the comment that followed 1 now follows the brace.
    EXPECT_EQ(document->render(), "a {\n    b: {\n        x: 1\n    } // c\n}\n");
}

TEST(Lossless, ValuesFromAnotherDocumentKeepTheirText) {
    auto source = config("theme {\n    name: \"x\" // keep me\n}\n");
    auto document = config("a: 1\nb: 2\n");
    rootOf(document)->set("b", rootOf(source)->value("theme"));
    EXPECT_EQ(document->render(), "a: 1\nb: {\n    name: \"x\" // keep me\n}\n");
    // A configuration root is written with braces when it becomes a value.
    auto other = config("x: 1 // one\n");
    rootOf(document)->set("c", rootOf(other));
    // The root has no braces to copy, so it is written anew and its comment "// one" does not come
    // along, unlike the one inside theme.
    EXPECT_EQ(document->render(), "a: 1\nb: {\n    name: \"x\" // keep me\n}\nc: {\n    x: 1\n}\n");
    EXPECT_EQ(config(document->render())->root()->asObject()->value("c")->asObject()->value("x")->asInt(), 1);
}

struct RemoveRow {
    const char* before;
    std::vector<std::string> keys; // removed in order from the root, or from "x" when the root has it
    const char* after;
};

// The keys are printed too because several rows start from the same text, such as "x: { a: 1, b:
// 2, c: 3 }", and would look alike without them.
std::ostream& operator<<(std::ostream& os, const RemoveRow& row) {
    os << '"' << row.before << "\" removing";
    for (const auto& key : row.keys)
        os << ' ' << key;
    return os;
}

class RemoveKey : public testing::TestWithParam<RemoveRow> {};

TEST_P(RemoveKey, RemovesThePairAndKeepsTheRest) {
    const RemoveRow& row = GetParam();
    auto document = config(row.before);
    ObjectPtr target = rootOf(document);
    // Rows about nested objects keep theirs under x; in the others the root has no x and stays the
    // target.
    if (auto inner = target->value("x"); inner && inner->asObject()) {
        target = inner->asObject();
    }
    for (const auto& key : row.keys) {
        EXPECT_TRUE(target->remove(key)) << key;
    }
    EXPECT_EQ(document->render(), row.after);
    EXPECT_EQ(*config(document->render()), *document);
}

// A pair alone on its line goes with the whole line, including a comment after it, while a comment
// on the line above stays. One comma goes with a removed pair: the following one for the first
// pair, the preceding one for the last, so { a: 1, b: 2, c: 3 } becomes { a: 1 } once b and c are
// gone. Removing all three leaves both inner blanks, hence "{  }". A block comment that starts
// behind b and runs into the line of c cannot be dropped with b's line, so it stays in place.
INSTANTIATE_TEST_SUITE_P(
    Table, RemoveKey,
    testing::Values(RemoveRow{"a: 1\nb: 2 // two\nc: 3\n", {"b"}, "a: 1\nc: 3\n"},
                    RemoveRow{"// about a\na: 1\n", {"a"}, "// about a\n"},
                    RemoveRow{"a: 1\nb: 2", {"b"}, "a: 1\n"}, RemoveRow{"a: 1,\nb: 2\n", {"a"}, "b: 2\n"},
                    RemoveRow{"a: 1, b: 2\n", {"b"}, "a: 1\n"}, RemoveRow{"a: 1, b: 2\n", {"a"}, "b: 2\n"},
                    RemoveRow{"x: { a: 1, b: 2, c: 3 }", {"a"}, "x: { b: 2, c: 3 }"},
                    RemoveRow{"x: { a: 1, b: 2, c: 3 }", {"c"}, "x: { a: 1, b: 2 }"},
                    RemoveRow{"x: { a: 1, b: 2, c: 3 }", {"b", "c"}, "x: { a: 1 }"},
                    RemoveRow{"x: { a: 1, b: 2, c: 3 }", {"a", "b", "c"}, "x: {  }"},
                    RemoveRow{
                        "x {\n    a: {\n        deep: 1\n    }\n    b: 2\n}\n", {"a"}, "x {\n    b: 2\n}\n"},
                    RemoveRow{"x {\n    a: 1 }", {"a"}, "x {\n     }"},
                    // A comma that ends a line comment separates nothing.
                    RemoveRow{"x {\n    a: 1 // one,\n    b: 2\n}\n", {"b"}, "x {\n    a: 1 // one,\n}\n"},
                    RemoveRow{"a: 1 // one,\nb: 2 /*\n*/ c: 3\n", {"b"}, "a: 1 // one,\n /*\n*/ c: 3\n"}),
    platform::test::PrintedParamName());

TEST(Lossless, RemoveThenAdd) {
    auto document = config("a: 1\nb: 2\n");
    rootOf(document)->remove("b");
    rootOf(document)->set("c", toNodra(3));
    rootOf(document)->set("b", toNodra(4)); // a removed key comes back at the end
    EXPECT_EQ(document->render(), "a: 1\nc: 3\nb: 4\n");

    auto lastLine = config("a: 1\nb: 2");
    rootOf(lastLine)->remove("b");
    rootOf(lastLine)->set("c", toNodra(3));
    EXPECT_EQ(lastLine->render(), "a: 1\nc: 3\n");

    // The text's first step is four spaces, but this object indents by two: a new object follows the object.
    auto twoSpaces = config("y {\n    q: 1\n}\nx {\n  a: 1\n}\n");
    at(twoSpaces, {"x"})->set("a", object({{"b", toNodra(2)}}));
    EXPECT_EQ(twoSpaces->render(), "y {\n    q: 1\n}\nx {\n  a: {\n    b: 2\n  }\n}\n");

    auto inlineObject = config("x: { a: 1 }");
    at(inlineObject, {"x"})->remove("a");
    at(inlineObject, {"x"})->set("b", toNodra(2));
    // The exact layout after emptying a one-line object is left open: only the content is
    // compared, by parsing the text again.
    EXPECT_EQ(*config(inlineObject->render()), *inlineObject);
    EXPECT_EQ(((*rootOf(config(inlineObject->render())))[{"x", "b"}]->asInt()), 2);

    auto lastInline = config("x: { a: 1, b: 2 }");
    at(lastInline, {"x"})->remove("b");
    at(lastInline, {"x"})->set("c", toNodra(3));
    EXPECT_EQ(lastInline->render(), "x: { a: 1, c: 3 }");
}

TEST(FileStyle, EditsInACrlfFileWriteCrlf) {
    // The last line has no break, so the style has to come from the breaks elsewhere in the text
    // when z is added after it.
    auto document = config("// settings\r\n"
                           "behavior {\r\n"
                           "    theme: \"Light\"\r\n"
                           "    size: 12 // px\r\n"
                           "}\r\n"
                           "keyBindings {\r\n"
                           "}\r\n"
                           "last: 1");
    at(document, {"behavior"})->set("theme", toNodra("Dark"));
    at(document, {"behavior"})->remove("size");
    // With size removed, fonts follows theme; each line break inside the new nested value must be
    // \r\n as well, not only the one that ends the pair.
    at(document, {"behavior"})
        ->set("fonts", object({{"preferences", array({toNodra("Menlo"), toNodra(13)})},
                               {"list", array({emptyObject()})}}));
    at(document, {"keyBindings"})->set("cmd+q", toNodra(nullptr));
    rootOf(document)->set("z", toNodra(3));
    EXPECT_EQ(document->render(), "// settings\r\n"
                                  "behavior {\r\n"
                                  "    theme: \"Dark\"\r\n"
                                  "    fonts: {\r\n"
                                  "        preferences: [\"Menlo\", 13]\r\n"
                                  "        list: [\r\n"
                                  "            {}\r\n"
                                  "        ]\r\n"
                                  "    }\r\n"
                                  "}\r\n"
                                  "keyBindings {\r\n"
                                  "    \"cmd+q\": null\r\n"
                                  "}\r\n"
                                  "last: 1\r\n"
                                  "z: 3\r\n");
    EXPECT_EQ(*config(document->render()), *document);
}

TEST(FileStyle, NewKeysAreQuotedWhenTheirSiblingsAre) {
    auto document = config("keyBindings {\n    \"cmd+k\": \"core.open\" // open\n    \"x\": null\n}\n"
                           "mixed {\n    \"a\": 1\n    b: 2\n}\n");
    // Each key in keyBindings is quoted, including x, which would not need it, so plain is quoted
    // and so is id inside the new object. In `mixed` one bare key is enough for c to stay bare.
    at(document, {"keyBindings"})->set("plain", object({{"id", toNodra("core.run")}}));
    at(document, {"mixed"})->set("c", toNodra(3));
    EXPECT_EQ(document->render(), "keyBindings {\n    \"cmd+k\": \"core.open\" // open\n    \"x\": null\n"
                                  "    \"plain\": {\n        \"id\": \"core.run\"\n    }\n}\n"
                                  "mixed {\n    \"a\": 1\n    b: 2\n    c: 3\n}\n");
}

TEST(FileStyle, CommasBetweenPairsAreKeptAroundAComment) {
    // The last pair has a comment after it: the new pair goes on a line of its own, without touching it.
    auto document = config("x {\n  a: 1,\n  b: 2 // two\n}\n");
    at(document, {"x"})->set("c", toNodra(3));
    EXPECT_EQ(document->render(), "x {\n  a: 1,\n  b: 2 // two\n  c: 3\n}\n");
    // Removing the last pair of a list separated by commas takes the comma before it along.
    auto removed = config("x {\n  a: 1,\n  b: 2\n}\n");
    at(removed, {"x"})->remove("b");
    EXPECT_EQ(removed->render(), "x {\n  a: 1\n}\n");
}

// A JSON file, edited step by step: each step's text is still JSON, holding what the edits made.
TEST(FileStyle, AJsonFileStaysJsonAfterEveryEdit) {
    const std::string original = "{\n"
                                 "  \"behavior\": {\n"
                                 "    \"theme\": \"Light\",\n"
                                 "    \"relativeDate\": false,\n"
                                 "    \"size\": 12\n"
                                 "  },\n"
                                 "  \"keyBindings\": {},\n"
                                 "  \"inline\": {\"a\": 1, \"b\": [1, 2]},\n"
                                 "  \"single\": {\n"
                                 "    \"only\": true\n"
                                 "  }\n"
                                 "}\n";
    // Steps run in order on one document, so each starts from the text the previous one left, and
    // its `expected` counts on the earlier edits. An empty pointer names the whole document.
    struct Step {
        const char* what;
        std::function<void(NodraObject& root)> edit;
        const char* pointer; // a JSON pointer into the result and the JSON it must hold
        const char* expected;
    };
    const auto member = [](NodraObject& root, const char* key) { return root.value(key)->asObject(); };
    const std::vector<Step> steps = {
        {"set a string", [&](NodraObject& r) { member(r, "behavior")->set("theme", toNodra("Dark")); },
         "/behavior/theme", R"("Dark")"},
        {"add after the last pair",
         [&](NodraObject& r) { member(r, "behavior")->set("fonts", toNodra("Menlo")); }, "/behavior/fonts",
         R"("Menlo")"},
        {"remove the last pair", [&](NodraObject& r) { member(r, "behavior")->remove("fonts"); }, "/behavior",
         R"({"theme": "Dark", "relativeDate": false, "size": 12})"},
        {"remove the new last pair", [&](NodraObject& r) { member(r, "behavior")->remove("size"); },
         "/behavior", R"({"theme": "Dark", "relativeDate": false})"},
        {"add again", [&](NodraObject& r) { member(r, "behavior")->set("size", toNodra(13)); }, "/behavior",
         R"({"theme": "Dark", "relativeDate": false, "size": 13})"},
        {"remove the first pair", [&](NodraObject& r) { member(r, "behavior")->remove("theme"); },
         "/behavior", R"({"relativeDate": false, "size": 13})"},
        {"add to an empty object",
         [&](NodraObject& r) {
             member(r, "keyBindings")->set("cmd+q", toNodra(nullptr));
             member(r, "keyBindings")
                 ->set("cmd+w", object({{"id", toNodra("core.close")}, {"x", emptyObject()}}));
         },
         "/keyBindings", R"({"cmd+q": null, "cmd+w": {"id": "core.close", "x": {}}})"},
        {"add to an inline object",
         [&](NodraObject& r) { member(r, "inline")->set("c", array({toNodra(2.5)})); }, "/inline",
         R"({"a": 1, "b": [1, 2], "c": [2.5]})"},
        {"remove from an inline object",
         [&](NodraObject& r) {
             member(r, "inline")->remove("b");
             member(r, "inline")->remove("c");
         },
         "/inline", R"({"a": 1})"},
        {"remove the only pair, then add",
         [&](NodraObject& r) {
             // Emptying the object first leaves no sibling in it that could show the quoting, yet
             // the new key must still be quoted for the text to stay JSON.
             member(r, "single")->remove("only");
             member(r, "single")->set("again", toNodra(false));
         },
         "/single", R"({"again": false})"},
        {"add to the root and create a path",
         [&](NodraObject& r) {
             // Neither `new` nor `deeper` exists yet: setAt creates the objects on the way and
             // sets the value in the innermost.
             r.setAt({"new", "deeper", "value"}, toNodra("x"));
         },
         "/new", R"({"deeper": {"value": "x"}})"},
        {"remove the last pair of the root", [&](NodraObject& r) { r.remove("new"); }, "",
         R"({"behavior": {"relativeDate": false, "size": 13},
             "keyBindings": {"cmd+q": null, "cmd+w": {"id": "core.close", "x": {}}},
             "inline": {"a": 1}, "single": {"again": false}})"},
    };
    for (const std::string& lineEnding : {std::string("\n"), std::string("\r\n")}) {
        std::string text = original;
        if (lineEnding != "\n") {
            // After the insertion at i the \n sits at i + 1, so the search goes on from i + 2;
            // from i + 1 it would find the same break for ever.
            for (std::size_t i = 0; (i = text.find('\n', i)) != std::string::npos; i += 2) {
                text.insert(i, "\r");
            }
        }
        auto document = config(text);
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(step.what) + (lineEnding == "\n" ? "" : " (CRLF)"));
            step.edit(*rootOf(document));
            const std::string rendered = document->render();
            // Stops on broken JSON with the text shown, because parse below would throw without
            // showing it.
            ASSERT_TRUE(nlohmann::json::accept(rendered)) << rendered;
            const auto json = nlohmann::json::parse(rendered);
            // nlohmann::json compares objects without regard to key order or blanks, so this
            // checks content; the order is fixed by the literal after the loop.
            EXPECT_EQ(json.at(nlohmann::json::json_pointer(step.pointer)),
                      nlohmann::json::parse(step.expected));
            // The left side says whether the text uses \r\n. With \n breaks alone it is false,
            // which equals the right side for the LF run; for the CRLF run both are true.
            EXPECT_EQ(rendered.find('\n') == std::string::npos || rendered.find("\r\n") != std::string::npos,
                      lineEnding == "\r\n")
                << rendered;
            EXPECT_EQ(*config(rendered), *document);
        }
        if (lineEnding == "\n") {
            EXPECT_EQ(document->render(), "{\n"
                                          "  \"behavior\": {\n"
                                          "    \"relativeDate\": false,\n"
                                          "    \"size\": 13\n"
                                          "  },\n"
                                          "  \"keyBindings\": {\n"
                                          "    \"cmd+q\": null,\n"
                                          "    \"cmd+w\": {\n"
                                          "      \"id\": \"core.close\",\n"
                                          "      \"x\": {}\n"
                                          "    }\n"
                                          "  },\n"
                                          "  \"inline\": {\"a\": 1},\n"
                                          "  \"single\": {\n"
                                          "    \"again\": false\n"
                                          "  }\n"
                                          "}\n");
        }
    }
}

TEST(FileStyle, MinifiedJsonStaysJson) {
    auto document = config(R"({"a":{"b":1},"c":[1,2],"d":{}})");
    at(document, {"a"})->set("e", toNodra("x"));
    // A new object with two pairs inside text that has no line break: the comma between g and h is
    // needed for JSON. How the result is laid out is not checked, just that it is JSON with the
    // right content.
    at(document, {"d"})->set("f", object({{"g", toNodra(1)}, {"h", toNodra(2)}}));
    // c is the middle pair, so exactly one of its two commas must go.
    rootOf(document)->remove("c");
    rootOf(document)->set("i", toNodra(true));
    const std::string rendered = document->render();
    ASSERT_TRUE(nlohmann::json::accept(rendered)) << rendered;
    EXPECT_EQ(nlohmann::json::parse(rendered),
              nlohmann::json::parse(R"({"a": {"b": 1, "e": "x"}, "d": {"f": {"g": 1, "h": 2}}, "i": true})"));
}

TEST(RoundTrip, ParseRenderParseGivesAnEqualDocument) {
    auto document = config(commented);
    EXPECT_EQ(*config(document->render()), *document);
    // The clean form drops comments and the commas between pairs, writes a colon after each key
    // and puts pairs on lines of their own, indented by four. That it equals the document all the
    // same shows that equality looks at content alone.
    const std::string clean = document->renderClean();
    auto reread = config(clean);
    EXPECT_EQ(*reread, *document);
    EXPECT_EQ(reread->renderClean(), clean); // clean text is stable
    EXPECT_EQ(clean, "behavior: {\n"
                     "    theme: \"Default\"\n"
                     "    size: 12\n"
                     "    dateFormat.normal: \"%y.%m.%d\"\n"
                     "}\n"
                     "keyBindings: {\n"
                     "    \"cmd+k\": core.open\n"
                     "    \"cmd+shift+k\": {\n"
                     "        id: core.run\n"
                     "        args: [1, 2]\n"
                     "    }\n"
                     "}\n"
                     "colors: [#ff0000, #80ff0000]\n");
}

TEST(RoundTrip, DocumentsBuiltInCodeRenderCleanlyAndParseBack) {
    auto root = emptyConfig();
    root->setAt({"behavior", "theme"}, toNodra("Dark"));
    root->setAt({"behavior", "relativeDate"}, toNodra(true));
    // set takes its key as one name, dots included, so no nested objects arise here, unlike with
    // setAt.
    root->set("core.lookup.mode", toNodra("fuzzy"));
    root->set("numbers",
              array({toNodra(1), toNodra(-2.5), toNodra(1e100), toNodra(Color::fromArgb(0x7f000000))}));
    root->set("nothing", toNodra(nullptr));
    root->set("strings", array({toNodra(""), toNodra("\"quoted\"\n"), toNodra("\xF0\x9F\x98\x80")}));
    // Inside an array an emptyConfig has to be written as {}, since with its root form nothing
    // would stand there.
    root->set("nested", object({{"deeper", object({{"deepest", array({emptyObject(), emptyConfig()})}})}}));
    // The empty key and 1x cannot be bare keys and are quoted. true and a.b can: in the place of a
    // key, true is a name and not a boolean.
    root->set("weird keys",
              object({{"", toNodra(1)}, {"true", toNodra(2)}, {"a.b", toNodra(3)}, {"1x", toNodra(4)}}));
    const std::string text = root->render();
    EXPECT_EQ(text, "behavior: {\n"
                    "    theme: \"Dark\"\n"
                    "    relativeDate: true\n"
                    "}\n"
                    "core.lookup.mode: \"fuzzy\"\n"
                    "numbers: [1, -2.5, 1e+100, #7f000000]\n"
                    "nothing: null\n"
                    "strings: [\"\", \"\\\"quoted\\\"\\n\", \"\xF0\x9F\x98\x80\"]\n"
                    "nested: {\n"
                    "    deeper: {\n"
                    "        deepest: [\n"
                    "            {},\n"
                    "            {}\n"
                    "        ]\n"
                    "    }\n"
                    "}\n"
                    "\"weird keys\": {\n"
                    "    \"\": 1\n"
                    "    true: 2\n"
                    "    a.b: 3\n"
                    "    \"1x\": 4\n"
                    "}\n");
    auto reread = config(text);
    EXPECT_EQ(*reread->root(), *root);
    EXPECT_EQ(reread->renderClean(), text);
    EXPECT_EQ(reread->render(), text);

    // Outside a configuration, objects keep their braces.
    auto value = object({{"a", array({})}});
    EXPECT_EQ(value->render(), "{\n    a: []\n}");
    EXPECT_EQ(*parse(value->render())->root(), *value);
    EXPECT_EQ(emptyConfig()->render(), "");
    EXPECT_EQ(emptyObject()->render(), "{}");
}

TEST(RoundTrip, KeysWithInvisibleCharactersAreQuoted) {
    // A bare key cannot hold them (they would read as an error), so they are written quoted.
    for (const char* key : {"\xEF\xBB\xBF"
                            "a",
                            "a\u00A0b", "a\u200B", "\u2028", "\u00AD"}) {
        SCOPED_TRACE(key);
        auto root = emptyConfig();
        root->set(key, toNodra(1));
        // Quoting is enough: the character itself goes between the quotes unescaped, and the
        // parser must give back the same bytes.
        EXPECT_EQ(root->render(), "\"" + std::string(key) + "\": 1\n");
        auto document = config(root->render());
        EXPECT_EQ(rootOf(document)->keys(), std::vector<std::string>{key});
        EXPECT_EQ(document->renderClean(), root->render());
    }
}

TEST(RoundTrip, IdentifierValuesThatAreNoIdentifiersAreQuoted) {
    auto root = emptyConfig();
    root->set("a", std::make_shared<NodraIdentifier>(NodraIdentifier::Token{}, "not bare"));
    // As a bare value true would be read back as a boolean, so it needs quotes here, though as a
    // key it does not.
    root->set("b", std::make_shared<NodraIdentifier>(NodraIdentifier::Token{}, "true"));
    root->set("c", std::make_shared<NodraIdentifier>(NodraIdentifier::Token{}, "core.open"));
    EXPECT_EQ(root->render(), "a: \"not bare\"\nb: \"true\"\nc: core.open\n");
}

} // namespace
