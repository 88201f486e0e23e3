/*
 * Checks how configuration slices contribute keys and documentation, and how a provider merges
 * them. A slice places its keys below its base path, and conf gathers the documented sections and
 * keys of the slices into one map from path to KeyDoc. The two small slices here collide on one
 * path on purpose, so that the order of merging can be seen. The last test looks at the sections
 * of ThemeConfiguration, whose key lists are shared static state.
 */
#include "TovraApi/Configuration/ConfigurationSliceProvider.h"
#include "TovraApi/Configuration/NodraFile.h"
#include "TovraApi/Theme/StyleConfiguration.h"
#include "TovraApi/Theme/ThemeConfiguration.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

using T = KeyDoc::TypeConstraints;
using Docs = ConfigurationKeyProvider::KeyDocs;

class BehaviorSlice final : public ConfigurationSliceBase<BehaviorSlice> {
public:
    static ConfigurationPath staticBasePath() { return "behavior"; }
    static std::string staticDescription() { return "Behavior"; }
    static std::vector<AnyConfigurationKey> declaredKeys() {
        // Keys of different value types share one list, so their type is erased first.
        return {documented().erased(), undocumented().erased()};
    }
    static const ConfigurationKey<bool>& documented() {
        // The key is built on the first call and lives until the program ends, so the returned
        // reference stays valid.
        static const auto key = boolKey("files.showHidden", false, KeyDoc("Show hidden files", T::bool_));
        return key;
    }
    static const ConfigurationKey<std::string>& undocumented() {
        // No KeyDoc is passed, so the key belongs to the slice but conf gives no entry for it.
        static const auto key = stringKey({"x", "y"}, std::string("z"));
        return key;
    }
};

// Undocumented, at the root: contributes only its keys.
class RootSlice final : public ConfigurationSliceBase<RootSlice> {
public:
    static ConfigurationPath staticBasePath() { return {}; }
    static std::string staticDescription() { return ""; }
    static std::vector<AnyConfigurationKey> declaredKeys() { return {documented().erased()}; }
    static const ConfigurationKey<std::int64_t>& documented() {
        // With an empty base path the full path is spelled out here. It equals the path of
        // BehaviorSlice::documented, with another type and description.
        static const auto key = intKey({"behavior", "files.showHidden"}, 0, KeyDoc("Replaced", T::int_));
        return key;
    }
};

class SliceProvider final : public ConfigurationSliceProvider {
public:
    std::vector<std::shared_ptr<const ConfigurationSlice>> slices(const NodraFile& file) const override {
        // Slices are offered for the main configuration file alone, and other files get an empty
        // list.
        if (!(file == NodraFile::configuration()))
            return {};
        // The order matters: RootSlice comes after BehaviorSlice, so its "Replaced" wins for the
        // path both of them document.
        return {StyleConfiguration::instance(), std::make_shared<BehaviorSlice>(),
                std::make_shared<RootSlice>()};
    }
};

TEST(ConfigurationSliceTest, KeysLieBelowTheBasePath) {
    EXPECT_EQ(BehaviorSlice::documented().path().path(),
              (std::vector<std::string>{"behavior", "files.showHidden"}));
    EXPECT_EQ(BehaviorSlice::undocumented().path().path(), (std::vector<std::string>{"behavior", "x", "y"}));
    EXPECT_EQ(RootSlice::documented().path().path(),
              (std::vector<std::string>{"behavior", "files.showHidden"}));
}

TEST(ConfigurationSliceTest, ConfAggregatesDocumentedSectionsAndKeysLaterWinning) {
    const Docs docs = SliceProvider().conf();
    EXPECT_EQ(docs.size(),
              4u); // behavior.theme, behavior.style.density, behavior, behavior/files.showHidden
    ASSERT_TRUE(docs.contains({"behavior"}));
    EXPECT_EQ(docs.at({"behavior"}).description(), "Behavior");
    // The entry for the section itself comes from the description and base path of the slice, and
    // its type is object because it holds keys.
    EXPECT_EQ(docs.at({"behavior"}).typeConstraints(), T::object);
    EXPECT_EQ(docs.at({"behavior", "files.showHidden"}).description(), "Replaced");
    EXPECT_FALSE(docs.contains({"behavior", "x", "y"}));
    // The style slice has no base path, so its description gives no entry.
    EXPECT_FALSE(docs.contains({}));
    // Here the path has three components, while "files.showHidden" above is a single one with a
    // dot in it.
    const auto& density = docs.at({"behavior", "style", "density"});
    ASSERT_TRUE(density.deprecation());
    EXPECT_EQ(density.deprecation()->message,
              "Tovra now always uses control density consistent with other Linux applications.");
    EXPECT_EQ(docs.at({"behavior", "theme"}).examples()->size(), 5u);
    EXPECT_EQ(SliceProvider().extensionType(), extensionTypeOf<ConfigurationKeyProvider>());
}

TEST(ConfigurationSliceTest, ThemeSectionsDocumentTheirKeys) {
    using C = ThemeConfiguration;
    EXPECT_EQ(C::SearchBar().keys().size(), 10u);
    EXPECT_EQ(C::Files().keys().size(), 17u);
    EXPECT_EQ(C::Base().description(), "Base theme preferences");
    EXPECT_TRUE(C().basePath().isEmpty());
    EXPECT_TRUE(C().keys().empty());
    EXPECT_EQ(C::Files::textCurrentSelected().path().path(),
              (std::vector<std::string>{"files", "text", "currentSelected"}));
    EXPECT_EQ(C::Files::dragDropSelectionWidth().doc()->typeConstraints(), T::number);
    EXPECT_EQ(C::SearchBar::material().doc()->typeConstraints(), T::string);
    EXPECT_EQ(C::SearchBar::showRowSeparator().doc()->typeConstraints(), T::bool_);

    // The documented list can be replaced.
    const auto saved = C::Tabs::staticKeys();
    C::Tabs::setStaticKeys({});
    EXPECT_TRUE(C::Tabs().keys().empty());
    C::Tabs::setStaticKeys(saved);
    EXPECT_EQ(C::Tabs().keys().size(), 6u);
}

} // namespace
} // namespace tovra
