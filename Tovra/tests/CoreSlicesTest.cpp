/*
 * Checks the built-in configuration slices from three sides: the value each key takes when nothing
 * is configured, how null and dotted member names are read, and which slices and documented paths
 * the provider hands out. Values are read through a two-layer configuration built from two Nodra
 * texts, where the first text wins over the second, so a test states both files inline. The
 * default test compares rendered text for ordinary keys and QFont properties for fonts, then walks
 * the slices' own key lists so that a key without a row fails. The provider test compares slice
 * descriptions in order and probes the documentation by path.
 */
#include "Tovra/Config/ActionBehaviorConfiguration.h"
#include "Tovra/Config/BehaviorConfiguration.h"
#include "Tovra/Config/CoreConfigurationSliceProvider.h"
#include "Tovra/Config/FilesConfiguration.h"
#include "Tovra/Config/FontConfiguration.h"
#include "Tovra/Config/TableConfiguration.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/Configuration/NodraFile.h"
#include "TovraApi/tests/support/TwoLayerConfiguration.h"

#include <QFontDatabase>
#include <QLocale>
#include <gtest/gtest.h>
#include <set>

namespace tovra {
namespace {

using test::TwoLayerConfiguration;

// Font defaults come from the desktop's fonts: the keys need an application object when first made.
class CoreSlicesTest : public testing::Test {
protected:
    // GoogleTest builds a new fixture for each TEST_F, so this object exists before a test body
    // touches its first key and is destroyed after the body ends.
    const test::WidgetApplication m_app;
};

// A key's value with both files empty, as Nodra text.
struct Default {
    // The constructor is a template so that keys of different value types, such as bool, number
    // and optional sound, can sit in one array. Each value is read from an empty configuration and
    // turned into text by its own key, which leaves a plain string to compare.
    template <class V>
    Default(const ConfigurationKey<V>& key, std::string expected)
        : path(key.path()), value(key.serialize(TwoLayerConfiguration("", "").get(key))->renderClean()),
          expected(std::move(expected)) {}
    // Kept as a path rather than joined text: it labels a failure, and its segments feed the
    // coverage set.
    ConfigurationPath path;
    std::string value;
    std::string expected;
};

// A new key in one of the four slices walked below needs a row in this table, or the test fails.
// The check runs one way only: a row whose key is in no slice's list still passes.
TEST_F(CoreSlicesTest, EveryKeyHasItsDefaultWithBothFilesEmpty) {
    using B = BehaviorConfiguration;
    using A = ActionBehaviorConfiguration;
    using F = FilesConfiguration;
    using Tb = TableConfiguration;
    // Expected values are Nodra text, so strings carry their own quotes: an empty format is "\"\""
    // while an absent sound is the bare word null. The array is local to the body, not static at
    // namespace scope, because building it calls the keys and that must happen after the fixture
    // has made the application.
    const Default defaults[] = {
        {B::forceOverlayScrollBars(), "true"},
        {B::volumeSpaceShow(), "\"always\""},
        {B::volumeSpaceFormat(), "\"\""},
        {B::sizeFormat(), "\"adaptive\""},
        {B::dateFormat(), "\"%d.%m.%y\""},
        {B::timeFormat(), "\" %H:%M\""},
        {B::timeFormatSeparator(), "\" at \""},
        {B::relativeDate(), "true"},
        {B::setCurrentPathAsWindowTitle(), "false"},
        {B::alwaysShowTabBar(), "false"},
        {B::preselectFirstMenuItem(), "false"},
        {B::showActionBar(), "true"},
        {B::completionSoundCondition(), "\"backgroundOnly\""},
        {A::tabNewUseDefaults(), "false"},
        {A::trashCompletionSound(), "\"system.trash\""},
        {A::trashConfirm(), "true"},
        {A::deleteCompletionSound(), "\"system.trash\""},
        {A::deleteConfirm(), "true"},
        {A::diskUsageCompletionSound(), "null"},
        {A::copyCompletionSound(), "\"system.copy\""},
        {A::duplicateCompletionSound(), "\"system.copy\""},
        {A::extractCompletionSound(), "\"system.copy\""},
        {A::compressCompletionSound(), "\"system.copy\""},
        {A::lookupMode(), "\"prefix\""},
        {A::openPackagesAsFolders(), "false"},
        {A::openApplicationsAsFolders(), "false"},
        {A::preferencesUseTextEditor(), "false"},
        {A::pasteSupportsQuickSelect(), "true"},
        {A::openConfirmationLimit(), "25"},
        {F::defaultLocation(), "\"" + Path::userHome().rawValue() + "\""},
        {F::dragDrop(), "true"},
        {F::fileWatcher(), "true"},
        {F::globalFilterName(), "[]"},
        {F::globalFilterAlwaysShowFolders(), "true"},
        {Tb::showIcons(), "true"},
        {Tb::useAlternateColor(), "true"},
        {Tb::iconSize(), "16"},
        {Tb::circularSelection(), "false"},
        {Tb::hideExtensions(), "false"},
        {Tb::folderPrefix(), "\"\""},
        {Tb::folderSuffix(), "\"\""},
        {Tb::showGoUpFolder(), "true"},
        {Tb::selectGoUpFolderOnEnter(), "false"},
        {Tb::maxItemCount(), "30000"},
        {Tb::verticalPadding(), "0.5"},
        {Tb::rightClickSelect(), "false"},
        {Tb::colorHighlighting(), "false"},
    };
    // Holds paths as segment lists, so a dotted member such as core.lookup.mode stays one segment
    // and can't be confused with nested objects.
    std::set<std::vector<std::string>> covered;
    for (const auto& item : defaults) {
        EXPECT_EQ(item.value, item.expected) << item.path;
        covered.insert(item.path.path());
    }
    // The casts give the braced list one element type; the instances are of different classes, and
    // the loop could not deduce a type from them otherwise.
    for (const auto& slice :
         {std::shared_ptr<const ConfigurationSlice>(BehaviorConfiguration::instance()),
          std::shared_ptr<const ConfigurationSlice>(ActionBehaviorConfiguration::instance()),
          std::shared_ptr<const ConfigurationSlice>(FilesConfiguration::instance()),
          std::shared_ptr<const ConfigurationSlice>(TableConfiguration::instance())}) {
        for (const auto& key : slice->keys()) {
            EXPECT_TRUE(covered.count(key->path().path())) << key->path() << " has no row";
            // This one is an ASSERT because the next line dereferences the doc. A missing doc ends
            // the whole test here, so the font checks below don't run either.
            ASSERT_TRUE(key->doc()) << key->path();
            EXPECT_FALSE(key->doc()->description().empty()) << key->path();
        }
    }

    // Fonts get their own table because the family depends on the desktop and can't be written as
    // fixed text.
    struct Font {
        const ConfigurationKey<QFont>& key;
        double size;
        bool bold;
    };
    const Font fonts[] = {
        {FontConfiguration::title(), 13, false},       {FontConfiguration::files(), 12, false},
        {FontConfiguration::breadcrumbs(), 12, false}, {FontConfiguration::tableHeader(), 12, false},
        {FontConfiguration::statusBar(), 12, false},   {FontConfiguration::actionBar(), 12, false},
        {FontConfiguration::tabs(), 12, false},        {FontConfiguration::virtualTabs(), 12, true},
        {FontConfiguration::preferences(), 12, false},
    };
    for (const auto& font : fonts) {
        const QFont value = TwoLayerConfiguration("", "").get(font.key);
        EXPECT_EQ(value.pointSizeF(), font.size) << font.key.path();
        EXPECT_EQ(value.bold(), font.bold) << font.key.path();
        // The size picks the expected source: the 13 point row, title, must match the desktop's
        // title font, and the 12 point rows its general font. A new row with another size would be
        // compared with the general font.
        const auto which = font.size == 13 ? QFontDatabase::TitleFont : QFontDatabase::GeneralFont;
        EXPECT_EQ(value.family(), QFontDatabase::systemFont(which).family()) << font.key.path();
    }
    // Compares only the number of keys, nine at present, so adding a font key fails here until it
    // gets a row above.
    EXPECT_EQ(FontConfiguration::instance()->keys().size(), std::size(fonts));
}

TEST_F(CoreSlicesTest, NullsAndDottedMembers) {
    using A = ActionBehaviorConfiguration;
    // null is a present "no sound" that wins over the default file's sound.
    const TwoLayerConfiguration silenced(R"(behavior { actions { "core.copy.completionSound": null } })",
                                         R"(behavior { actions { "core.copy.completionSound": "bell" } })");
    // If null counted as missing, the lookup would go on to the second text and return "bell".
    EXPECT_EQ(silenced.get(A::copyCompletionSound()), std::nullopt);
    // A dotted member is one member; nested objects do not name it.
    const TwoLayerConfiguration nested("behavior { actions { core { trash { confirm: false } } } }", "");
    // The nested false is not picked up, so the result is the default, true.
    EXPECT_TRUE(nested.get(A::trashConfirm()));
    const TwoLayerConfiguration dotted(R"(behavior { actions { "core.trash.confirm": false } })", "");
    EXPECT_FALSE(dotted.get(A::trashConfirm()));
    // The reverse case: this key lives in a real nested style object, so the quoted dotted name
    // does not reach it and the default true remains.
    const TwoLayerConfiguration flatStyle(R"(behavior { "style.forceOverlayScrollBars": false })", "");
    EXPECT_TRUE(flatStyle.get(BehaviorConfiguration::forceOverlayScrollBars()));
    const TwoLayerConfiguration style("behavior { style { forceOverlayScrollBars: false } }", "");
    EXPECT_FALSE(style.get(BehaviorConfiguration::forceOverlayScrollBars())) << "deprecated, still read";

    // For the separators null means something else than for sounds: the value falls back to the
    // system locale. The expected side asks the same locale, so the test holds on machines with
    // different regional settings.
    const TwoLayerConfiguration nulled("groupingSeparator: null\ndecimalSeparator: null", "");
    EXPECT_EQ(nulled.get(BehaviorConfiguration::groupingSeparator()),
              BehaviorConfiguration::localeGroupingSeparator(QLocale::system()));
    EXPECT_EQ(nulled.get(BehaviorConfiguration::decimalSeparator()),
              BehaviorConfiguration::localeDecimalSeparator(QLocale::system()));

    // The delete sound's description carries the list of searched folders, while the trash sound's
    // is the single sentence. Both texts are compared whole, so line breaks count too.
    const auto note = A::deleteCompletionSound().doc()->description();
    EXPECT_EQ(note, "Notification sound name on \"Delete\" operation completion\n\nThe following folders are "
                    "searched in order:\n- ~/.local/share/sounds\n- /usr/local/share/sounds\n"
                    "- /usr/share/sounds");
    EXPECT_EQ(A::trashCompletionSound().doc()->description(),
              "Notification sound name on \"Move to Trash\" operation completion");
}

// Slices are offered for the main configuration file alone; the favorites file and a theme file
// must each get an empty list.
TEST_F(CoreSlicesTest, TheProviderListsTheCoreSlicesForConfOnly) {
    const CoreConfigurationSliceProvider provider;
    const auto slices = provider.slices(NodraFile::configuration());
    std::vector<std::string> descriptions;
    for (const auto& slice : slices)
        descriptions.push_back(slice->description());
    // The comparison is of ordered vectors, so moving a slice fails as surely as dropping one. The
    // empty second entry and the repeated "File table/list defaults" are expected: descriptions
    // are neither required nor unique.
    EXPECT_EQ(descriptions,
              (std::vector<std::string>{"Theme configuration", "", "Default applications", "Action behavior",
                                        "Action bar configuration", "Behavior configuration",
                                        "File window behavior", "Fonts", "Gadgets", "Menu items",
                                        "Key bindings", "'Quick Select' behavior", "File table/list behavior",
                                        "File table/list defaults", "File table/list defaults",
                                        "Touch bar items", "Configuration for individual file systems"}));
    EXPECT_TRUE(provider.slices(NodraFile("favorites", true)).empty());
    EXPECT_TRUE(
        provider.slices(NodraFile(NodraFile::themesDirectoryPath().appendingComponent("x.theme"), true))
            .empty());

    // The documentation is looked up by full path, for whole sections such as keyBindings as well
    // as single members such as core.lookup.mode. On failure only the last segment is printed.
    const auto docs = provider.conf();
    for (const auto& path : std::vector<std::vector<std::string>>{{"keyBindings"},
                                                                  {"gadgets"},
                                                                  {"setup", "menu"},
                                                                  {"setup", "actionBar"},
                                                                  {"fileSystems"},
                                                                  {"behavior", "actions", "core.lookup.mode"},
                                                                  {"fonts", "virtualTabs"},
                                                                  {"behavior", "theme"}})
        EXPECT_TRUE(docs.count(path)) << path.back();
    // A key can work without being documented: this one still has its default of 25 in the first
    // test, and groupingSeparator is still read in the second.
    EXPECT_FALSE(docs.count({"behavior", "actions", "core.open.confirmationLimit"})) << "not listed";
    EXPECT_FALSE(docs.count({"groupingSeparator"})) << "not listed";
}

} // namespace
} // namespace tovra
