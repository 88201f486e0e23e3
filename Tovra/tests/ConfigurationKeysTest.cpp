/*
 * Checks at which path each configuration key is read and which value it gives when nothing usable
 * is set. The configurations are built from two texts, the user's first and the default file's
 * second; with both empty, a read shows the default carried by the key itself. The separators are
 * tested apart, because their fallback comes from a locale instead of a fixed value.
 */
#include "Tovra/Config/BehaviorConfiguration.h"
#include "Tovra/Config/EditorApplicationConfiguration.h"
#include "Tovra/Config/FilesConfiguration.h"
#include "Tovra/Config/TableDefaultConfiguration.h"
#include "Tovra/Config/TableDefaultOrderingConfiguration.h"
#include "Tovra/Config/TerminalApplicationConfiguration.h"
#include "TovraApi/tests/support/TwoLayerConfiguration.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace tovra {
namespace {

using test::TwoLayerConfiguration;

// Each text key read from empty files (its default) and from a file that sets it by its nested path.
TEST(ConfigurationKeysTest, TextKeysLieAtTheirPathsWithTheirDefaults) {
    // The configured value "v" differs from each default, so reading it back proves that the key
    // looked at exactly that path.
    const struct {
        const ConfigurationKey<std::string>& key;
        const char* defaultValue;
        const char* configured;
    } cases[] = {
        {BehaviorConfiguration::dateFormat(), "%d.%m.%y", "behavior: {dateFormat: {normal: \"v\"}}"},
        {BehaviorConfiguration::timeFormat(), " %H:%M", "behavior: {timeFormat: {normal: \"v\"}}"},
        {BehaviorConfiguration::timeFormatSeparator(), " at ", "behavior: {timeFormat: {separator: \"v\"}}"},
        {BehaviorConfiguration::sizeFormat(), "adaptive", "behavior: {sizeFormat: \"v\"}"},
        {BehaviorConfiguration::completionSoundCondition(), "backgroundOnly",
         "behavior: {completionSoundCondition: \"v\"}"},
        {TableDefaultConfiguration::columns(), ">size:80,modified:135",
         "behavior: {table: {defaults: {columns: \"v\"}}}"},
        {TableDefaultOrderingConfiguration::column(), "fileName",
         "behavior: {table: {defaults: {ordering: {column: \"v\"}}}}"},
        {TerminalApplicationConfiguration::terminal(), "Terminal", "environment: {terminal: \"v\"}"},
        {EditorApplicationConfiguration::textEditor(), "TextEdit", "environment: {textEditor: \"v\"}"},
    };
    const TwoLayerConfiguration empty("", "");
    for (const auto& item : cases) {
        EXPECT_EQ(empty.get(item.key), item.defaultValue) << item.configured;
        EXPECT_EQ(TwoLayerConfiguration(item.configured, "").get(item.key), "v") << item.configured;
    }
    // The quoted name is a single member called "dateFormat.normal". The key goes from "behavior"
    // to "dateFormat" to "normal", finds nothing there and gives its default.
    const TwoLayerConfiguration dotted("behavior: {\"dateFormat.normal\": \"v\"}", "");
    EXPECT_EQ(dotted.get(BehaviorConfiguration::dateFormat()), "%d.%m.%y")
        << "one member with a dot is another key";

    EXPECT_TRUE(empty.get(BehaviorConfiguration::relativeDate()));
    EXPECT_FALSE(empty.get(TableDefaultConfiguration::showHiddenFiles()));
    EXPECT_TRUE(empty.get(TableDefaultOrderingConfiguration::isAscending()));
    EXPECT_TRUE(empty.get(TableDefaultOrderingConfiguration::showFoldersOnTop()));
    EXPECT_EQ(empty.get(FilesConfiguration::defaultLocation()), Path::userHome());
    // A leading tilde in the configured text stands for the user's home folder, so the result is a
    // full path below it.
    EXPECT_EQ(TwoLayerConfiguration("behavior: {files: {defaultLocation: \"~/work\"}}", "")
                  .get(FilesConfiguration::defaultLocation()),
              Path::userHome().appendingComponent("work"));
}

TEST(ConfigurationKeysTest, SeparatorsFallBackToTheLocaleOfTheirKind) {
    // The same language and country as the American case, but with grouping switched off. The two
    // expect "" and ",", which shows that the locale's number options count and not just its
    // language.
    QLocale omitting(QLocale::English, QLocale::UnitedStates);
    omitting.setNumberOptions(QLocale::OmitGroupSeparator);
    const struct {
        const char* what;
        QLocale locale;
        const char* grouping;
        const char* decimal;
    } locales[] = {
        {"German", QLocale(QLocale::German, QLocale::Germany), ".", ","},
        {"American", QLocale(QLocale::English, QLocale::UnitedStates), ",", "."},
        {"the C locale omits grouping", QLocale::c(), "", "."},
        {"number options omit grouping", omitting, "", "."},
    };
    for (const auto& item : locales) {
        SCOPED_TRACE(item.what);
        // The keys are made for each locale in turn, so the results don't depend on the machine
        // that runs the test.
        const auto grouping = BehaviorConfiguration::makeGroupingSeparatorKey(item.locale);
        const auto decimal = BehaviorConfiguration::makeDecimalSeparatorKey(item.locale);
        EXPECT_EQ(grouping.path(), ConfigurationPath("groupingSeparator")) << "top level";
        EXPECT_EQ(TwoLayerConfiguration("", "").get(grouping), item.grouping);
        EXPECT_EQ(TwoLayerConfiguration("", "").get(decimal), item.decimal);
        // A null in the user's text ends the search instead of passing it on to the default file.
        // For the German locale the grouping is therefore "." and not "x".
        const TwoLayerConfiguration nulled("groupingSeparator: null\ndecimalSeparator: null",
                                           "groupingSeparator: \"x\"");
        EXPECT_EQ(nulled.get(grouping), item.grouping) << "null is the locale's, not the default file's";
        EXPECT_EQ(nulled.get(decimal), item.decimal);
        // Values of a wrong type, here a number and a boolean, are treated like a missing one and
        // give the locale's separator.
        const TwoLayerConfiguration numbers("groupingSeparator: 5\ndecimalSeparator: true", "");
        EXPECT_EQ(numbers.get(grouping), item.grouping);
        EXPECT_EQ(numbers.get(decimal), item.decimal);
        // A text is taken as written and replaces the locale's: for German the grouping becomes an
        // apostrophe instead of a full stop.
        const TwoLayerConfiguration texts("groupingSeparator: \"'\"\ndecimalSeparator: \"\"", "");
        EXPECT_EQ(texts.get(grouping), "'");
        EXPECT_EQ(texts.get(decimal), "");
        EXPECT_EQ(grouping.serialize("'")->asString(), "'");
    }

    // The section's own list must contain only keys below "behavior". The separators lie at the
    // top level, so including one would give "groupingSeparator" or "decimalSeparator" as the
    // first component and fail the check.
    const auto keys = BehaviorConfiguration::instance()->keys();
    for (const auto& key : keys)
        EXPECT_EQ(key->path().path().front(), "behavior") << "the separators are not in the section's list";
}

} // namespace
} // namespace tovra
