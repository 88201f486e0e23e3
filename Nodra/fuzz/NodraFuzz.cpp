// libFuzzer target: parses arbitrary bytes under all four option sets and checks what the library promises.
//  - strict and non-strict agree on whether the text has errors; errors lie within the text, in text order;
//  - every document (strict, or built by non-strict parsing) renders back to exactly its text;
//  - clean text of a document parses back to an equal document and renders again to the same text;
//  - setting, adding and removing keys in up to eight objects renders text that parses back to exactly the
//    document changed the same way in code;
//  - edits are local: after setting a key, the bytes outside its old value are unchanged; adding a key is
//    one insertion (in the place of the blanks before a '}' that opens up into lines) and removing one is
//    one deletion; a JSON text stays JSON after each of them.
#include "Nodra/Nodra.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

using namespace nodra;

namespace {

[[noreturn]] void fail(const char* what, std::string_view text) {
    std::fprintf(stderr, "NodraFuzz: %s\ntext (%zu bytes): %.*s\n", what, text.size(),
                 static_cast<int>(text.size()), text.data());
    std::abort();
}

void check(bool condition, const char* what, std::string_view text) {
    if (!condition) {
        fail(what, text);
    }
}

void checkRange(const TextRange& range, std::string_view text) {
    check(range.start.offset <= range.end.offset, "range start after end", text);
    check(range.end.offset <= text.size(), "range past the end", text);
    check(range.start.line >= 1 && range.start.column >= 1, "line or column below 1", text);
}

// Objects of two trees of the same shape, pairwise (the parsed tree and its clone).
void collectObjects(const ValuePtr& a, const ValuePtr& b, std::vector<std::pair<ObjectPtr, ObjectPtr>>& out) {
    if (out.size() >= 8) {
        return;
    }
    if (auto objectA = a->asObject()) {
        auto objectB = b->asObject();
        out.emplace_back(objectA, objectB);
        for (const auto& [key, value] : *objectA) {
            collectObjects(value, objectB->value(key), out);
        }
    } else if (auto arrayA = a->asArray()) {
        auto arrayB = b->asArray();
        for (std::size_t i = 0; i < arrayA->count(); ++i) {
            collectObjects((*arrayA)[i], (*arrayB)[i], out);
        }
    }
}

void edit(NodraObject& object, std::size_t round) {
    if (object.isNotEmpty()) {
        const std::string first = object.keys().front();
        object.set(first,
                   round % 2 ? ValuePtr(toNodra(12345)) : ValuePtr(nodra::object({{"k", toNodra("v")}})));
    }
    if (object.count() >= 3) {
        object.remove(object.keys()[1]);
    }
    object.set("fuzz.new",
               nodra::object({{"a", array({toNodra(1), toNodra("x\n"), toNodra(Color::fromRgb(0xABCDEF))})},
                              {"empty", emptyObject()}}));
    object.set("second new", toNodra(2.5));
}

void objectsOf(const ValuePtr& value, std::vector<ObjectPtr>& out) {
    if (out.size() >= 8) {
        return;
    }
    if (auto object = value->asObject()) {
        out.push_back(object);
        for (const auto& [key, member] : *object) {
            objectsOf(member, out);
        }
    } else if (auto array = value->asArray()) {
        for (const auto& element : *array) {
            objectsOf(element, out);
        }
    }
}

std::size_t commonPrefix(std::string_view a, std::string_view b) {
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) {
        ++n;
    }
    return n;
}

std::size_t commonSuffix(std::string_view a, std::string_view b) {
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[a.size() - 1 - n] == b[b.size() - 1 - n]) {
        ++n;
    }
    return n;
}

// `after` is `before` with one run of bytes inserted; when `overBlanks`, the run may take the place of
// blanks (an empty "{ }" opening up into lines), which may be longer than the run itself.
bool oneInsertion(std::string_view before, std::string_view after, bool overBlanks = false) {
    const std::size_t prefix = commonPrefix(before, after);
    const std::size_t suffix =
        std::min({commonSuffix(before, after), before.size() - prefix, after.size() - prefix});
    const std::string_view replaced = before.substr(prefix, before.size() - prefix - suffix);
    const std::string_view inserted = after.substr(prefix, after.size() - prefix - suffix);
    if (inserted.empty()) {
        return false;
    }
    return replaced.empty() || (overBlanks && replaced.find_first_not_of(" \t\r") == std::string_view::npos);
}

// Each edit on a fresh parse of the text, in each of up to eight objects.
void checkLocality(std::string_view text, Options options) {
    const bool json = nlohmann::json::accept(text);
    std::vector<ObjectPtr> probe;
    objectsOf(parse(text, options)->root(), probe);
    for (std::size_t index = 0; index < probe.size(); ++index) {
        for (int operation = 0; operation < 4; ++operation) {
            DocumentPtr document = parse(text, options);
            std::vector<ObjectPtr> objects;
            objectsOf(document->root(), objects);
            NodraObject& object = *objects[index];
            const std::vector<std::string> keys = object.keys();
            if (keys.empty() && operation != 1) {
                continue;
            }
            if (operation == 0) {
                const auto span = object.value(keys.front())->sourceSpan();
                check(span.has_value(), "parsed value without a span", text);
                object.set(keys.front(), toNodra(12345));
                const std::string rendered = document->render();
                check(commonPrefix(text, rendered) >= span->first &&
                          commonSuffix(text, rendered) >= text.size() - span->second,
                      "setting a key changed bytes outside its value", text);
            } else if (operation == 1) {
                std::string name = "fuzz.added";
                while (object.contains(name)) {
                    name += '+';
                }
                object.set(name, nodra::object({{"a", toNodra(1)}, {"b", array({toNodra("x")})}}));
                check(oneInsertion(text, document->render(), true), "adding a key is not one insertion",
                      text);
            } else {
                object.remove(operation == 2 ? keys.front() : keys.back());
                check(oneInsertion(document->render(), text), "removing a key is not one deletion", text);
            }
            if (json && !nlohmann::json::accept(document->render())) {
                fail(("an edit made JSON text invalid JSON: " + document->render()).c_str(), text);
            }
        }
    }
}

void checkDocument(const DocumentPtr& document, std::string_view text, Options options) {
    check(document->render() == text, "rendering differs from the text", text);
    const Options strictOptions = options & Options::config;

    // Clean text parses back equal and is stable.
    const std::string clean = document->renderClean();
    DocumentPtr reread;
    try {
        reread = parse(clean, strictOptions);
    } catch (const std::exception& error) {
        fail((std::string("clean text does not parse: ") + error.what() + "\nclean: " + clean).c_str(), text);
    }
    check(*reread == *document, "clean text parses to another document", text);
    check(reread->renderClean() == clean, "clean text is not stable", text);

    // Key nodes lie in the text.
    if (auto root = document->root()->asObject()) {
        for (const auto& key : root->keys()) {
            if (auto node = root->keyNode(key)) {
                checkRange(*node->range(), text);
            }
        }
    }

    checkLocality(text, strictOptions);

    // Edits, mirrored on a clone built in code.
    for (std::size_t round = 0; round < 2; ++round) {
        DocumentPtr edited = parse(text, strictOptions);
        ValuePtr expected = edited->root()->clone();
        std::vector<std::pair<ObjectPtr, ObjectPtr>> objects;
        collectObjects(edited->root(), expected, objects);
        if (objects.empty()) {
            return;
        }
        for (auto& [parsed, built] : objects) {
            edit(*parsed, round);
            edit(*built, round);
        }
        const std::string rendered = edited->render();
        DocumentPtr after;
        try {
            after = parse(rendered, strictOptions);
        } catch (const std::exception& error) {
            fail((std::string("edited text does not parse: ") + error.what() + "\nedited: " + rendered)
                     .c_str(),
                 text);
        }
        check(*after->root() == *expected, "edited text parses to another document", text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const Options base : {Options::none, Options::config}) {
        bool strictFailed = false;
        try {
            checkDocument(parse(text, base), text, base);
        } catch (const NodraParsingError& error) {
            strictFailed = true;
            checkRange(error.range(), text);
            check(!error.message().empty(), "empty message", text);
        }
        try {
            DocumentPtr document = parse(text, base | Options::nonStrict);
            check(!strictFailed, "strict parsing failed, non-strict parsing did not", text);
            check(document->render() == text, "non-strict rendering differs from the text", text);
        } catch (const NodraNonStrictParsingError& error) {
            check(strictFailed, "non-strict parsing failed, strict parsing did not", text);
            check(!error.errors().empty(), "non-strict error without errors", text);
            std::size_t previous = 0;
            for (const auto& each : error.errors()) {
                checkRange(each.range(), text);
                check(each.range().start.offset >= previous, "errors out of order", text);
                previous = each.range().start.offset;
            }
            check(error.document() != nullptr, "non-strict error without document", text);
            check(error.document()->render() == text, "non-strict document renders other text", text);
        }
    }
    return 0;
}
