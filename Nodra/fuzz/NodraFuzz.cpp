// libFuzzer target: parses arbitrary bytes under all four option sets and checks what the library promises.
//  - strict and non-strict agree on whether the text has errors; errors lie within the text, in text order;
//  - every document (strict, or built by non-strict parsing) renders back to exactly its text;
//  - clean text of a document parses back to an equal document and renders again to the same text;
//  - setting, adding and removing keys in up to eight objects renders text that parses back to exactly the
//    document changed the same way in code.
#include "Nodra/Nodra.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
