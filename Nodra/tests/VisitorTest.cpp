/*
 * Checks that accept() on a document or value picks the visit method matching the node's kind,
 * hands it the caller's context and returns its result. One visitor turns each node into a tagged
 * string. The other walks nested objects and carries the key path as context, with a second
 * document of defaults as its only state. Both run over parsed text, and their results are
 * compared with exact strings.
 */
#include "Nodra/Nodra.h"

#include <gtest/gtest.h>
#include <map>

using namespace nodra;

namespace {

// Names the operation that ran, with the context passed through.
class NamingVisitor : public NodraVisitor<std::string, int> {
public:
    // Each method starts its result with a different number, so a call sent to the wrong method
    // cannot yield the expected string.
    std::string visitIdentifier(const NodraIdentifier& node, const int& c) override {
        return "1:identifier " + node.text() + " " + std::to_string(c);
    }
    std::string visitDocument(const NodraDocument& node, const int& c) override {
        // The root gets c + 1, which shows that a visitor can change the context on the way down:
        // "x" visited with 1 gives "2:document(1:identifier x 2)".
        return "2:document(" + node.root()->accept(*this, c + 1) + ")";
    }
    std::string visitObject(const NodraObject& node, const int& c) override {
        return "3:object " + std::to_string(node.count()) + " " + std::to_string(c);
    }
    std::string visitArray(const NodraArray& node, const int& c) override {
        return "4:array " + std::to_string(node.count()) + " " + std::to_string(c);
    }
    std::string visitNull(const NodraNullLiteral&, const int& c) override {
        return "5:null " + std::to_string(c);
    }
    std::string visitBool(const NodraBoolLiteral& node, const int& c) override {
        return std::string("6:bool ") + (node.value() ? "true " : "false ") + std::to_string(c);
    }
    std::string visitString(const NodraStringLiteral& node, const int& c) override {
        return "7:string " + node.value() + " " + std::to_string(c);
    }
    std::string visitError(const NodraErrorValue&, const int& c) override {
        return "8:error " + std::to_string(c);
    }
    std::string visitInt(const NodraIntLiteral& node, const int& c) override {
        // A colour is an int node with a flag, so its value prints in decimal: #102030 is 16 *
        // 65536 + 32 * 256 + 48 = 1056816.
        return "9:int " + std::to_string(node.value()) + (node.isColor() ? " colour " : " ") +
               std::to_string(c);
    }
    std::string visitDouble(const NodraDoubleLiteral& node, const int& c) override {
        // std::to_string would give "2.500000" here; render() gives "2.5", and "1.0" for a whole
        // double.
        return "10:double " + node.render() + " " + std::to_string(c);
    }
};

TEST(Visitor, DispatchPerKind) {
    NamingVisitor visitor;
    const std::pair<const char*, const char*> rows[] = {
        {"dark", "1:identifier dark 7"},
        {"{a: 1}", "3:object 1 7"},
        {"[1, 2]", "4:array 2 7"},
        {"null", "5:null 7"},
        {"false", "6:bool false 7"},
        {"\"s\"", "7:string s 7"},
        {"12", "9:int 12 7"},
        {"#102030", "9:int 1056816 colour 7"},
        {"2.5", "10:double 2.5 7"},
    };
    for (const auto& [text, expected] : rows) {
        // Visiting the root directly leaves out the document step, so the context arrives as 7,
        // not 8.
        EXPECT_EQ(parse(text)->root()->accept(visitor, 7), expected) << text;
    }
    EXPECT_EQ(parse("x")->accept(visitor, 1), "2:document(1:identifier x 2)");
    EXPECT_EQ(toNodra(1.0)->accept(visitor, 0), "10:double 1.0 0");
    try {
        // Parsing must throw here, and the exception carries the document, in which the key "a"
        // holds an error value. FAIL() is reached only if nothing was thrown.
        parse("a: }", Options::config | Options::nonStrict);
        FAIL();
    } catch (const NodraNonStrictParsingError& error) {
        EXPECT_EQ(error.document()->root()->asObject()->value("a")->accept(visitor, 3), "8:error 3");
    }
    // Key nodes are identifiers too.
    EXPECT_EQ(parse("k: 1", Options::config)->root()->asObject()->keyNode("k")->accept(visitor, 0),
              "1:identifier k 0");
}

// A walk in the manner of the preferences editor's key documentation: key paths, key node
// ranges, kinds and "copies the default" by value equality.
struct Note {
    std::string path;
    std::size_t line;
    std::size_t column;
    std::string text;
};

class KeyWalker : public NodraVisitor<std::vector<Note>, KeyPath> {
public:
    explicit KeyWalker(DocumentPtr defaults) : defaults_(std::move(defaults)) {}

    std::vector<Note> visitDocument(const NodraDocument& node, const KeyPath& path) override {
        return node.root()->accept(*this, path);
    }
    std::vector<Note> visitObject(const NodraObject& node, const KeyPath& path) override {
        std::vector<Note> notes;
        node.forEach([&](const std::string& key, const ValuePtr& value) {
            // A fresh copy for each key keeps siblings from seeing each other's path.
            KeyPath full = path;
            full.push_back(key);
            // Without a key node there is no position to report, so the key gets no note, but an
            // object under it is still walked.
            if (auto keyNode = node.keyNode(key)) {
                std::string joined;
                for (const auto& part : full) {
                    joined += (joined.empty() ? "" : "|") + part;
                }
                const TextRange range = *keyNode->range();
                notes.push_back({joined, range.start.line, range.start.column, kindOf(*value)});
                // The full path is looked up from the root of the defaults, which must be an
                // object. A path missing there, such as behavior|color, gives no second note.
                auto defaultValue = (*defaults_->root()->asObject())[full];
                if (defaultValue && *defaultValue == *value) {
                    notes.push_back({joined, range.start.line, range.start.column, "copies the default"});
                }
            }
            // Only objects are descended into, so objects inside arrays add nothing. Inserting
            // after the key's own notes puts a parent before its children.
            if (value->asObject()) {
                auto inner = value->accept(*this, full);
                notes.insert(notes.end(), inner.begin(), inner.end());
            }
        });
        return notes;
    }
    // visitObject never sends non-objects here; within a walk these empty results serve a document
    // whose root is not an object.
    std::vector<Note> visitIdentifier(const NodraIdentifier&, const KeyPath&) override { return {}; }
    std::vector<Note> visitArray(const NodraArray&, const KeyPath&) override { return {}; }
    std::vector<Note> visitNull(const NodraNullLiteral&, const KeyPath&) override { return {}; }
    std::vector<Note> visitBool(const NodraBoolLiteral&, const KeyPath&) override { return {}; }
    std::vector<Note> visitString(const NodraStringLiteral&, const KeyPath&) override { return {}; }
    std::vector<Note> visitError(const NodraErrorValue&, const KeyPath&) override { return {}; }
    std::vector<Note> visitInt(const NodraIntLiteral&, const KeyPath&) override { return {}; }
    std::vector<Note> visitDouble(const NodraDoubleLiteral&, const KeyPath&) override { return {}; }

private:
    static std::string kindOf(const NodraValue& value) {
        if (value.kind() == Kind::Int) {
            return static_cast<const NodraIntLiteral&>(value).isColor() ? "color" : "int";
        }
        // Int is handled above and has no entry. Any other kind needs one, because at() throws for
        // a missing key.
        static const std::map<Kind, std::string> names = {{Kind::Double, "double"}, {Kind::String, "string"},
                                                          {Kind::Bool, "bool"},     {Kind::Array, "array"},
                                                          {Kind::Object, "object"}, {Kind::Null, "null"},
                                                          {Kind::Identifier, ""},   {Kind::Error, ""}};
        return names.at(value.kind());
    }
    DocumentPtr defaults_;
};

TEST(Visitor, KeyWalkWithRangesKindsAndDefaults) {
    auto defaults = parse("behavior {\n  theme: \"Default\"\n  size: 12\n}\n", Options::config);
    auto user = parse("behavior {\n  size: 12.0\n  color: #ffffff\n  theme: \"Default\"\n}\n"
                      "keyBindings { \"cmd+k\": null }\n",
                      Options::config);
    KeyWalker walker(defaults);
    const auto notes = user->accept(walker, KeyPath{});
    std::vector<std::string> flat;
    for (const auto& note : notes) {
        flat.push_back(note.path + "@" + std::to_string(note.line) + ":" + std::to_string(note.column) + " " +
                       note.text);
    }
    // Notes follow the user's key order, and theme matches its default despite its different
    // position. The column of a quoted key is that of its opening quote, 15 for "cmd+k", while the
    // path holds the key without quotes.
    EXPECT_EQ(flat, (std::vector<std::string>{
                        "behavior@1:1 object",
                        "behavior|size@2:3 double", // 12.0 is not the default 12
                        "behavior|color@3:3 color",
                        "behavior|theme@4:3 string",
                        "behavior|theme@4:3 copies the default",
                        "keyBindings@6:1 object",
                        "keyBindings|cmd+k@6:15 null",
                    }));
}

} // namespace
