/*
 * Defines the keys of the "behavior" section and two top-level number separators, each with its
 * path, default and documentation. A key is a function-local static: the first call of its
 * accessor builds it, thread-safely, and later calls return a reference to the same object.
 * declaredKeys() gathers the section's keys in type-erased form. The separators are built apart,
 * because their defaults and fallbacks come from a QLocale, and they stay out of that list.
 */
#include "Tovra/Config/BehaviorConfiguration.h"

#include <QLocale>

namespace tovra {

namespace {

using T = KeyDoc::TypeConstraints;

// The name alone is the path, without the "behavior" prefix. localeSeparator serves twice, as the
// key's default and, captured by copy, as the decoder's fallback, so the key no longer needs the
// QLocale once it is built.
ConfigurationKey<std::string> separatorKey(const std::string& name, std::string localeSeparator,
                                           const std::string& description) {
    return ConfigurationKey<std::string>(
        ConfigurationPath(name), localeSeparator,
        KeyDoc(description, T::string, std::vector<std::string>{",", ".", "null"}),
        [](const std::string& value) -> nodra::ValuePtr { return nodra::toNodra(value); },
        [localeSeparator](const nodra::NodraValue& value) -> std::optional<std::string> {
            // The result is always engaged: a value that is not text becomes the locale's
            // separator, not a decoding failure. With "," from the locale, null and 5 both give
            // ",", while the text "'" gives "'". Text is not checked here against the documented
            // choices.
            return value.asString().value_or(localeSeparator);
        });
}

} // namespace

const std::shared_ptr<const BehaviorConfiguration>& BehaviorConfiguration::instance() {
    // Made on the first call and never replaced, so the returned reference stays valid until
    // static objects are destroyed at exit.
    static const auto slice = std::make_shared<const BehaviorConfiguration>();
    return slice;
}

const ConfigurationKey<bool>& BehaviorConfiguration::forceOverlayScrollBars() {
    // The two empty optionals only fill the parameters ahead of the deprecation note, which is
    // part of the key's documentation.
    static const auto key =
        boolKey({"style", "forceOverlayScrollBars"}, true,
                KeyDoc("Always show overlay scroll bars in the file list view", T::bool_, std::nullopt,
                       std::nullopt, KeyDoc::Deprecation("Tovra now always follows the system defaults")));
    return key;
}

const ConfigurationKey<std::string>& BehaviorConfiguration::volumeSpaceShow() {
    static const auto key = stringKey({"volumeSpace", "show"}, std::string("always"),
                                      KeyDoc("Show remaining volume space in the status bar", T::string,
                                             std::vector<std::string>{"always", "external"}));
    return key;
}

const ConfigurationKey<std::string>& BehaviorConfiguration::volumeSpaceFormat() {
    static const auto key = stringKey({"volumeSpace", "format"}, std::string(),
                                      KeyDoc("Remaining volume space message format. Available variables: "
                                             "'${availableSpace}', '${totalSpace}', '${availablePercent}'",
                                             T::string));
    return key;
}

const ConfigurationKey<bool>& BehaviorConfiguration::setCurrentPathAsWindowTitle() {
    // A single name puts the key directly under the section; a braced list, as in
    // alwaysShowTabBar(), nests it one level deeper.
    static const auto key = boolKey("setCurrentPathAsWindowTitle", false,
                                    KeyDoc("Set current path as a system window title. Helps some system "
                                           "utilities to recognize Tovra",
                                           T::bool_));
    return key;
}

const ConfigurationKey<bool>& BehaviorConfiguration::alwaysShowTabBar() {
    static const auto key = boolKey({"layout", "alwaysShowTabBar"}, false,
                                    KeyDoc("Show the tab bar even only the single tab is open", T::bool_));
    return key;
}

const ConfigurationKey<bool>& BehaviorConfiguration::preselectFirstMenuItem() {
    static const auto key = boolKey("preselectFirstMenuItem", false,
                                    KeyDoc("Select the first menu item automatically", T::bool_));
    return key;
}

const ConfigurationKey<bool>& BehaviorConfiguration::showActionBar() {
    static const auto key =
        boolKey({"layout", "showActionBar"}, true, KeyDoc("Show action bar on the bottom", T::bool_));
    return key;
}

const ConfigurationKey<std::string>& BehaviorConfiguration::sizeFormat() {
    static const auto key =
        stringKey("sizeFormat", std::string("adaptive"),
                  KeyDoc("File size format", T::string,
                         std::vector<std::string>{"adaptive", "adaptiveKibi", "bytes", "KB", "MB", "GB", "TB",
                                                  "KiB", "MiB", "GiB", "TiB"}));
    return key;
}

// The default writes 5 March 2024 as "05.03.24", with day and month padded to two digits.
const ConfigurationKey<std::string>& BehaviorConfiguration::dateFormat() {
    // The day, not the year twice: "%d.%m.%y".
    static const auto key = stringKey({"dateFormat", "normal"}, std::string("%d.%m.%y"),
                                      KeyDoc("BSD-style date format", T::string));
    return key;
}

const ConfigurationKey<std::string>& BehaviorConfiguration::timeFormat() {
    // The default pattern begins with a space, which strftime copies: five past nine in the
    // morning gives " 09:05".
    static const auto key = stringKey({"timeFormat", "normal"}, std::string(" %H:%M"),
                                      KeyDoc("BSD-style time format", T::string));
    return key;
}

const ConfigurationKey<std::string>& BehaviorConfiguration::timeFormatSeparator() {
    static const auto key = stringKey({"timeFormat", "separator"}, std::string(" at "),
                                      KeyDoc("Separator between date and time", T::string));
    return key;
}

const ConfigurationKey<bool>& BehaviorConfiguration::relativeDate() {
    static const auto key =
        boolKey("relativeDate", true, KeyDoc("Show relative dates when possible", T::bool_));
    return key;
}

const ConfigurationKey<std::string>& BehaviorConfiguration::completionSoundCondition() {
    static const auto key =
        stringKey("completionSoundCondition", std::string("backgroundOnly"),
                  KeyDoc("Notification sound condition", T::string,
                         std::vector<std::string>{"always", "foregroundOnly", "backgroundOnly", "never"}));
    return key;
}

const ConfigurationKey<std::string>& BehaviorConfiguration::groupingSeparator() {
    // The system locale is read once, when the static is built; this key does not follow a change
    // of locale while the program runs.
    static const auto key = makeGroupingSeparatorKey(QLocale::system());
    return key;
}

const ConfigurationKey<std::string>& BehaviorConfiguration::decimalSeparator() {
    static const auto key = makeDecimalSeparatorKey(QLocale::system());
    return key;
}

// Builds a new key at each call, so another locale can be tried without touching the shared key of
// groupingSeparator().
ConfigurationKey<std::string> BehaviorConfiguration::makeGroupingSeparatorKey(const QLocale& locale) {
    return separatorKey("groupingSeparator", localeGroupingSeparator(locale),
                        "Grouping (thousand) number separator. Set to \"null\" to use the current locale's "
                        "separator");
}

ConfigurationKey<std::string> BehaviorConfiguration::makeDecimalSeparatorKey(const QLocale& locale) {
    return separatorKey("decimalSeparator", localeDecimalSeparator(locale),
                        "Decimal number separator. Set to \"null\" to use the current locale's separator");
}

std::string BehaviorConfiguration::localeGroupingSeparator(const QLocale& locale) {
    // groupSeparator() reports the locale's separator whatever the number options say, so the
    // option is tested first. US English gives ",", and the empty text once OmitGroupSeparator is
    // set.
    if (locale.numberOptions().testFlag(QLocale::OmitGroupSeparator))
        return {};
    return locale.groupSeparator().toStdString();
}

std::string BehaviorConfiguration::localeDecimalSeparator(const QLocale& locale) {
    const QString separator = locale.decimalPoint();
    // Unlike the grouping separator, an empty decimal separator is never passed on: without one,
    // 1.5 would read as 15.
    return separator.isEmpty() ? std::string(".") : separator.toStdString();
}

// A key added to the section must be added here by hand, since the accessors register nothing. The
// call also builds the listed keys that were not used before.
std::vector<AnyConfigurationKey> BehaviorConfiguration::declaredKeys() {
    return {forceOverlayScrollBars().erased(),
            volumeSpaceShow().erased(),
            volumeSpaceFormat().erased(),
            sizeFormat().erased(),
            dateFormat().erased(),
            timeFormat().erased(),
            timeFormatSeparator().erased(),
            relativeDate().erased(),
            setCurrentPathAsWindowTitle().erased(),
            alwaysShowTabBar().erased(),
            preselectFirstMenuItem().erased(),
            showActionBar().erased(),
            completionSoundCondition().erased()};
}

} // namespace tovra
