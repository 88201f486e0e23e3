/*
 * Checks how the text of a plugin's API version is parsed, and how that version is weighed against
 * an application version fixed here at 2.2. A small plugin class supplies the author details, and
 * a helper runs the comparison and keeps the title and text handed to its callback. The tests then
 * compare the messages word for word, so a change of wording must be made here too.
 */
#include "TovraApi/Plugins/Plugin.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

// The name is fixed, while author, mail and address vary by test because they decide the last line
// of the message for an outdated plugin.
class TestPlugin final : public Plugin {
public:
    TestPlugin(std::string author, std::string email, std::string url)
        : m_author(std::move(author)), m_email(std::move(email)), m_url(std::move(url)) {}
    std::string name() const override { return "Sync"; }
    std::string author() const override { return m_author; }
    std::string email() const override { return m_email; }
    std::string url() const override { return m_url; }

private:
    std::string m_author, m_email, m_url;
};

TEST(PluginVersionTest, ParsesOnlyDigitsDotDigits) {
    EXPECT_EQ(parseApiVersion("2.2"), (ApiVersion{2, 2}));
    // The parts are whole numbers, not a decimal fraction: the leading zero drops out, and minor
    // 10 comes after minor 2.
    EXPECT_EQ(parseApiVersion("02.10"), (ApiVersion{2, 10}));
    // The long row of nines does not fit in 64 bits and is refused, not wrapped round. The last
    // row uses digits from outside ASCII, which do not count either.
    for (const auto* text : {"2", "2.2.1", " 2.2", "2.x", "", "99999999999999999999.1", "2.2 ", "2.2\n\n",
                             "2.2\n\r", "\n2.2", "2\n.2", "2.\n", "\u0662.\u0662"})
        EXPECT_FALSE(parseApiVersion(text)) << text;
    // "$" matches before one line break that ends the text.
    for (const auto* text : {"2.2\n", "2.2\r\n", "2.2\r", "2.2\u2028"})
        EXPECT_EQ(parseApiVersion(text), (ApiVersion{2, 2})) << text;
}

struct Shown {
    std::string title, text;
};

// The verdict comes back through the reference and the message as the result. Shown stays empty
// unless the callback runs, which is how the tests recognise an accepted plugin.
Shown check(const Plugin& plugin, ApiVersion version, bool& accepted) {
    Shown shown;
    accepted = checkPluginVersion(plugin, version, ApiVersion{2, 2},
                                  [&](const std::string& title, const std::string& text) {
                                      shown = {title, text};
                                  });
    return shown;
}

TEST(PluginVersionTest, AcceptsSameMajorUpToTheApplicationMinor) {
    const TestPlugin plugin("Ann", "", "");
    for (const auto& version : {ApiVersion{2, 2}, ApiVersion{2, 1}}) {
        bool accepted = false;
        EXPECT_TRUE(check(plugin, version, accepted).title.empty());
        EXPECT_TRUE(accepted);
    }
}

TEST(PluginVersionTest, RefusedPluginsExplainWhy) {
    const std::string newer = "Plugin \"Sync\" is built for the newer version of Tovra.\n\n";
    const std::string update =
        "Please update Tovra to the latest version: 'https://tovra.dovel.org/download'";
    const TestPlugin anonymous("Anonymous", "a@b.c", "");
    bool accepted = true;
    // A higher minor and a higher major are refused with the same text, apart from the version
    // shown.
    for (const auto& version : {ApiVersion{2, 3}, ApiVersion{3, 0}}) {
        const auto shown = check(anonymous, version, accepted);
        EXPECT_FALSE(accepted);
        EXPECT_EQ(shown.title, "Plugin \"Sync\" is unsupported");
        EXPECT_EQ(shown.text, newer + "Plugin API version: " + version.renderVersion() +
                                  "\nTovra API version: 2.2\n\n" + update);
    }

    // The major version decides first: minor 9 is above 2, but 1.9 is still too old.
    const std::string old = "Plugin \"Sync\" is built for the old version of Tovra.\n\n"
                            "Plugin API version: 1.9\nTovra API version: 2.2\n\n";
    // The author name "Anonymous" counts as no author, so the mail given with it is not shown. For
    // a named author, an empty mail or address drops out together with its brackets.
    const struct {
        TestPlugin plugin;
        std::string lastLine;
    } cases[] = {
        {TestPlugin("Anonymous", "a@b.c", ""), "Please update the plugin."},
        {TestPlugin("Ann", "", ""), "Please update the plugin or ask Ann to update it."},
        {TestPlugin("Ann", "ann@x.org", "https://x.org"),
         "Please update the plugin ('https://x.org') or ask Ann (ann@x.org) to update it."},
    };
    for (const auto& c : cases) {
        const auto shown = check(c.plugin, ApiVersion{1, 9}, accepted);
        EXPECT_FALSE(accepted);
        EXPECT_EQ(shown.title, "Plugin \"Sync\" is outdated");
        EXPECT_EQ(shown.text, old + c.lastLine);
    }
}

} // namespace
} // namespace tovra
