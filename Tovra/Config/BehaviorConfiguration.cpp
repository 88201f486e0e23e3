#include "Tovra/Config/BehaviorConfiguration.h"

#include <QLocale>

namespace tovra {

namespace {

using T = KeyDoc::TypeConstraints;

ConfigurationKey<std::string> separatorKey(const std::string& name, std::string localeSeparator,
                                           const std::string& description) {
    return ConfigurationKey<std::string>(
        ConfigurationPath(name), localeSeparator,
        KeyDoc(description, T::string, std::vector<std::string>{",", ".", "null"}),
        [](const std::string& value) -> nodra::ValuePtr { return nodra::toNodra(value); },
        [localeSeparator](const nodra::NodraValue& value) -> std::optional<std::string> {
            return value.asString().value_or(localeSeparator);
        });
}

} // namespace

const std::shared_ptr<const BehaviorConfiguration>& BehaviorConfiguration::instance() {
    static const auto slice = std::make_shared<const BehaviorConfiguration>();
    return slice;
}

const ConfigurationKey<std::string>& BehaviorConfiguration::sizeFormat() {
    static const auto key =
        stringKey("sizeFormat", std::string("adaptive"),
                  KeyDoc("File size format", T::string,
                         std::vector<std::string>{"adaptive", "adaptiveKibi", "bytes", "KB", "MB", "GB", "TB",
                                                  "KiB", "MiB", "GiB", "TiB"}));
    return key;
}

const ConfigurationKey<std::string>& BehaviorConfiguration::dateFormat() {
    // The day, not the year twice: "%d.%m.%y".
    static const auto key = stringKey({"dateFormat", "normal"}, std::string("%d.%m.%y"),
                                      KeyDoc("BSD-style date format", T::string));
    return key;
}

const ConfigurationKey<std::string>& BehaviorConfiguration::timeFormat() {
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
    static const auto key = makeGroupingSeparatorKey(QLocale::system());
    return key;
}

const ConfigurationKey<std::string>& BehaviorConfiguration::decimalSeparator() {
    static const auto key = makeDecimalSeparatorKey(QLocale::system());
    return key;
}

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
    if (locale.numberOptions().testFlag(QLocale::OmitGroupSeparator))
        return {};
    return locale.groupSeparator().toStdString();
}

std::string BehaviorConfiguration::localeDecimalSeparator(const QLocale& locale) {
    const QString separator = locale.decimalPoint();
    return separator.isEmpty() ? std::string(".") : separator.toStdString();
}

std::vector<AnyConfigurationKey> BehaviorConfiguration::declaredKeys() {
    return {sizeFormat().erased(),          dateFormat().erased(),   timeFormat().erased(),
            timeFormatSeparator().erased(), relativeDate().erased(), completionSoundCondition().erased()};
}

} // namespace tovra
