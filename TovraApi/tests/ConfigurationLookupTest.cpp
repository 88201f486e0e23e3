/*
 * Checks the order in which a configuration lookup finds its value, using a user text and a
 * default text given to TwoLayerConfiguration. The bracket lookup tries the user's value, then the
 * default file, then the key's own default, which may be another key that is looked up in the same
 * way. A value the key cannot read counts as missing.
 */
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Configuration/ConfigurationKeyFactory.h"
#include "TovraApi/tests/support/TwoLayerConfiguration.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace tovra {
namespace {

using F = ConfigurationKeyFactory;
using test::TwoLayerConfiguration;

const auto base = F::intKey("core", "base", 1, {});
// The default of this key is the key base itself, not the number 1, so a missing value starts a
// second lookup.
const auto derived = F::intKey("core", "derived", base, {});

TEST(ConfigurationLookupTest, UserValueWinsAndUnusableValueFallsBackToDefaultFile) {
    const TwoLayerConfiguration config("core: {base: 10, derived: \"text\"}",
                                       "core: {base: 20, derived: 30}");
    EXPECT_EQ(config[base], 10);
    EXPECT_EQ(config[derived], 30); // the user's text is no number: the default file answers
    EXPECT_EQ(config.get(ConfigurationKind::defaultConfiguration, base), 20);
}

TEST(ConfigurationLookupTest, MissingKeyFollowsItsDefaultChain) {
    const std::pair<const char*, std::int64_t> cases[] = {
        {"", 1},                     // neither file: base's fixed default
        {"core: {base: 7}", 7},      // derived's default key, set in the user's file
        {"core: {base: \"no\"}", 1}, // that key unusable too: its fixed default
        {"core: {derived: 5}", 5},
    };
    for (const auto& [user, expected] : cases) {
        const TwoLayerConfiguration config(user, "");
        EXPECT_EQ(config[derived], expected) << user;
    }
    const TwoLayerConfiguration withDefault("", "core: {base: 4}");
    EXPECT_EQ(withDefault[derived], 4);
    // The same lookup through read gives nothing, although the brackets give 4: read does not
    // follow the default key.
    EXPECT_EQ(withDefault.read(ConfigurationKind::configuration, derived), std::nullopt);
}

TEST(ConfigurationLookupTest, NullOnOptionalKeyIsFoundWithoutFallback) {
    const auto key = F::nullableStringKey("core", "separator", std::optional<std::string>(","), {});
    const TwoLayerConfiguration nulled("core: {separator: null}", "core: {separator: \";\"}");
    // The user's null is a found value, so neither ";" nor "," replaces it.
    EXPECT_EQ(nulled[key], std::nullopt);
    const TwoLayerConfiguration missing("", "core: {separator: \";\"}");
    EXPECT_EQ(missing[key], ";");
    const TwoLayerConfiguration neither("", "");
    EXPECT_EQ(neither[key], ",");
}

TEST(ConfigurationLookupTest, DottedTextPathIsOneComponent) {
    const auto key = F::boolKey({}, "a.b", false, {});
    EXPECT_TRUE(TwoLayerConfiguration("\"a.b\": true", "")[key]);
    EXPECT_FALSE(TwoLayerConfiguration("a: {b: true}", "")[key]);
}

} // namespace
} // namespace tovra
