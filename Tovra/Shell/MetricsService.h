#pragma once

#include "Tovra/Shell/SizeFormat.h"
#include "TovraApi/Plugins/Metrics.h"
#include "TovraApi/Plugins/Service.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace tovra {

class Configuration;

// The one formatter of file dates and sizes (file tables, status texts, dialogs, plug-ins).
//
// Its format comes from the "behavior" keys (date and time patterns, relative dates, size format) and the
// two top-level separators. It is read on every configuration reload and, when something formats before
// the first reload (plug-ins do while they load), on first use. A reload swaps the whole format at once.
//
// Safe from any thread: every call works on its own buffers and on the format it took at its start.
// Dates are in the process's local time zone (TZ).
class MetricsService final : public Metrics, public Service {
public:
    struct Format {
        std::string dateFormat;
        std::string timeFormat;
        std::string timeSeparator;
        bool relativeDates = true;
        SizeFormat sizeFormat;
        // UTF-8 bytes; either may be empty.
        std::string groupingSeparator;
        std::string decimalSeparator;

        // An unrecognised size format name gives adaptive binary units.
        static Format fromConfiguration(const Configuration& configuration);
    };

    using ConfigurationSource = std::function<std::shared_ptr<const Configuration>()>;
    // Seconds since 1970-01-01 UTC.
    using Clock = std::function<std::int64_t()>;

    // By default the framework's configuration and the system clock.
    explicit MetricsService(ConfigurationSource configuration = {}, Clock clock = {});

    void reloadConfiguration() override;

    // Relative form ("Today"/"Yesterday" + separator + time) when enabled and the moment is today or
    // yesterday (calendar days of the local time zone), else the date and time pattern. A pattern whose
    // text is empty or longer than 1,023 bytes gives empty text. After a separator that ends in a blank,
    // the time's leading blanks are left out (" at " and " %H:%M" read "Today at 09:15").
    std::string formatDate(std::int64_t seconds) const override;
    // The number in the chosen unit, a no-break space and the unit; "Zero" for 0. A negative size in a
    // unit with fractions is "-" followed by its magnitude's text.
    std::string formatSize(std::int64_t bytes) const override;

    // The current format, loaded from the configuration when no reload came yet.
    std::shared_ptr<const Format> format() const;

private:
    std::string relativeDate(std::int64_t seconds, const Format& format) const;

    ConfigurationSource m_configuration;
    Clock m_clock;
    mutable std::mutex m_loadMutex;
    mutable std::atomic<std::shared_ptr<const Format>> m_format;
};

} // namespace tovra
