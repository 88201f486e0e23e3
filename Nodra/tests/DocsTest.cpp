// Checks the examples of docs/nodra.md. Fenced blocks tagged:
//   nodra               a configuration that parses with Options::config
//   nodra-value         a text that parses without options
//   nodra-error         a configuration that fails; the next `text` block is the exact what() of the error
//   nodra-before EDIT   a configuration, EDIT applied ("set a|b VALUE" or "remove a|b"); the next
//                       nodra-after block is the exact rendering afterwards
#include "Nodra/Nodra.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace nodra;

namespace {

// `line` is the one-based line of the opening fence, used in failure traces; `info` is the text
// after the backticks, and `body` holds each inner line with a line break added.
struct Block {
    std::string info;
    std::string body;
    std::size_t line;
};

// A line starting with three backticks opens a block when none is open and closes the current one
// otherwise, so fences cannot nest and an indented fence is plain content. A file that cannot be
// opened yields no blocks, and the count checks in the tests then fail too.
std::vector<Block> blocks() {
    std::ifstream file(NODRA_DOCS_PATH);
    EXPECT_TRUE(file) << NODRA_DOCS_PATH;
    std::vector<Block> result;
    std::string line;
    std::size_t number = 0;
    Block* open = nullptr;
    while (std::getline(file, line)) {
        ++number;
        if (line.rfind("```", 0) == 0) {
            if (open) {
                open = nullptr;
            } else {
                result.push_back({line.substr(3), "", number});
                // `open` points into the vector, which push_back may reallocate; it is taken anew
                // after each push, and no push happens while a block is open.
                open = &result.back();
            }
            continue;
        }
        if (open) {
            open->body += line + "\n";
        }
    }
    return result;
}

std::string tag(const Block& block) {
    return block.info.substr(0, block.info.find(' '));
}

KeyPath splitPath(std::string_view text) {
    KeyPath path;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = text.find('|', start);
        // At the last key `bar` is npos, and substr clamps the huge count to the rest of the text.
        // "a|b" gives "a" with the next start at 2, then "b"; an empty text gives one empty key.
        path.emplace_back(text.substr(start, bar - start));
        if (bar == std::string_view::npos) {
            return path;
        }
        start = bar + 1;
    }
}

TEST(Docs, ExamplesParse) {
    int checked = 0;
    for (const Block& block : blocks()) {
        SCOPED_TRACE("docs/nodra.md line " + std::to_string(block.line));
        if (tag(block) == "nodra") {
            EXPECT_NO_THROW(parse(block.body, Options::config));
            ++checked;
        } else if (tag(block) == "nodra-value") {
            EXPECT_NO_THROW(parse(block.body));
            ++checked;
        }
    }
    EXPECT_GE(checked, 4);
}

TEST(Docs, ErrorExamplesGiveTheirMessages) {
    const auto all = blocks();
    int checked = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (tag(all[i]) != "nodra-error") {
            continue;
        }
        SCOPED_TRACE("docs/nodra.md line " + std::to_string(all[i].line));
        ASSERT_LT(i + 1, all.size());
        ASSERT_EQ(tag(all[i + 1]), "text");
        std::string expected = all[i + 1].body;
        expected.pop_back(); // the block's last line break
        std::string body = all[i].body;
        // Without its last line break the configuration ends on its last visible line, so an error
        // at the end of the text is placed there, not at column 1 of the next line.
        body.pop_back();
        try {
            parse(body, Options::config);
            ADD_FAILURE() << "no error";
        } catch (const NodraParsingError& error) {
            EXPECT_EQ(std::string(error.what()), expected);
        }
        ++checked;
    }
    EXPECT_GE(checked, 8);
}

TEST(Docs, EditExamplesRenderAsShown) {
    const auto all = blocks();
    int checked = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (tag(all[i]) != "nodra-before") {
            continue;
        }
        SCOPED_TRACE("docs/nodra.md line " + std::to_string(all[i].line));
        ASSERT_LT(i + 1, all.size());
        ASSERT_EQ(tag(all[i + 1]), "nodra-after");
        // For "nodra-before set a|b VALUE" the stream starts at "set"; the value is read with
        // getline so that blanks inside it survive.
        std::istringstream edit(all[i].info.substr(all[i].info.find(' ') + 1));
        std::string verb, path;
        edit >> verb >> path;
        std::string valueText;
        std::getline(edit >> std::ws, valueText);

        auto document = parse(all[i].body, Options::config);
        auto root = document->root()->asObject();
        KeyPath keys = splitPath(path);
        if (verb == "set") {
            root->setAt(keys, parse(valueText)->root()->clone());
        } else {
            ASSERT_EQ(verb, "remove");
            const std::string last = keys.back();
            keys.pop_back();
            // For "a|b" the remaining path is {a} and b is removed from that object; a single key
            // leaves no path, so the root is the parent.
            ObjectPtr parent = keys.empty() ? root : (*root)[keys]->asObject();
            ASSERT_TRUE(parent);
            EXPECT_TRUE(parent->remove(last));
        }
        EXPECT_EQ(document->render(), all[i + 1].body);
        ++checked;
    }
    EXPECT_GE(checked, 3);
}

} // namespace
