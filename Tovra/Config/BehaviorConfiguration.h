#pragma once

#include "TovraApi/Configuration/ConfigurationSlice.h"

#include <memory>
#include <string>
#include <vector>

class QLocale;

namespace tovra {

// The "behavior" section: how dates and sizes are written, and the general behaviour of windows.
class BehaviorConfiguration final : public ConfigurationSliceBase<BehaviorConfiguration> {
public:
    static ConfigurationPath staticBasePath() { return ConfigurationPath("behavior"); }
    static std::string staticDescription() { return "Behavior configuration"; }
    static std::vector<AnyConfigurationKey> declaredKeys();

    static const std::shared_ptr<const BehaviorConfiguration>& instance();

    // "behavior.sizeFormat": "adaptive", "adaptiveKibi" or a unit name.
    static const ConfigurationKey<std::string>& sizeFormat();
    // "behavior.dateFormat.normal": strftime pattern of a date.
    static const ConfigurationKey<std::string>& dateFormat();
    // "behavior.timeFormat.normal": strftime pattern of a time of day.
    static const ConfigurationKey<std::string>& timeFormat();
    // "behavior.timeFormat.separator": between a date (or "Today"/"Yesterday") and the time.
    static const ConfigurationKey<std::string>& timeFormatSeparator();
    // "behavior.relativeDate": "Today"/"Yesterday" in place of the date.
    static const ConfigurationKey<bool>& relativeDate();
    // "behavior.style.forceOverlayScrollBars": deprecated; the desktop decides.
    static const ConfigurationKey<bool>& forceOverlayScrollBars();
    // "behavior.volumeSpace.show": "always", or "external" for removable volumes only.
    static const ConfigurationKey<std::string>& volumeSpaceShow();
    // "behavior.volumeSpace.format": the free-space text with ${availableSpace}, ${totalSpace} and
    // ${availablePercent}.
    static const ConfigurationKey<std::string>& volumeSpaceFormat();
    // "behavior.setCurrentPathAsWindowTitle".
    static const ConfigurationKey<bool>& setCurrentPathAsWindowTitle();
    // "behavior.layout.alwaysShowTabBar": the tab bar even with one tab.
    static const ConfigurationKey<bool>& alwaysShowTabBar();
    // "behavior.preselectFirstMenuItem".
    static const ConfigurationKey<bool>& preselectFirstMenuItem();
    // "behavior.layout.showActionBar".
    static const ConfigurationKey<bool>& showActionBar();
    // "behavior.completionSoundCondition": "always", "foregroundOnly", "backgroundOnly" or "never".
    static const ConfigurationKey<std::string>& completionSoundCondition();

    // Top-level "groupingSeparator" and "decimalSeparator", outside the section and its key list. A text
    // is used as it is; null (or any value that is not text) and a missing value give the system locale's
    // separator, taken when the key is first used.
    static const ConfigurationKey<std::string>& groupingSeparator();
    static const ConfigurationKey<std::string>& decimalSeparator();

    // The same keys over a given locale.
    static ConfigurationKey<std::string> makeGroupingSeparatorKey(const QLocale& locale);
    static ConfigurationKey<std::string> makeDecimalSeparatorKey(const QLocale& locale);
    // The locale's thousands separator; empty when the locale has none or its number options omit it.
    static std::string localeGroupingSeparator(const QLocale& locale);
    // The locale's decimal separator; "." when it has none.
    static std::string localeDecimalSeparator(const QLocale& locale);
};

} // namespace tovra
