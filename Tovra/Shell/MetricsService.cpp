#include "Tovra/Shell/MetricsService.h"

#include "Tovra/Config/BehaviorConfiguration.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace tovra {

namespace {

constexpr std::string_view noBreakSpace = "\u00A0";

// strftime of the local time of seconds; empty when the text is empty or longer than limit (1,023 bytes
// unless a caller adds bytes of its own to the pattern).
std::string absoluteDate(std::int64_t seconds, const std::string& pattern, std::size_t limit = 1023) {
    const std::time_t time = seconds;
    std::tm parts{};
    if (!::localtime_r(&time, &parts))
        return {};
    char buffer[1025];
    const std::size_t length = std::strftime(buffer, sizeof buffer, pattern.c_str(), &parts);
    return length <= limit ? std::string(buffer, length) : std::string();
}

// A time of day after text that ends in a blank starts without blanks of its own: the shipped time
// pattern " %H:%M" follows the separator " at ", and padded hours (%k, %l) begin with a blank too.
std::string joinedAtBlank(std::string_view left, std::string_view time) {
    if (!left.empty() && left.back() == ' ')
        time.remove_prefix(std::min(time.find_first_not_of(' '), time.size()));
    std::string text;
    text.reserve(left.size() + time.size());
    return text.append(left).append(time);
}

// The date, the separator and the time of day, run through strftime as one pattern (the separator is
// part of it), joined as joinedAtBlank does; empty like absoluteDate.
std::string absoluteDateTime(std::int64_t seconds, const MetricsService::Format& format) {
    // Marks where the time of day begins; no pattern or strftime output holds this byte.
    constexpr char mark = '\x1f';
    // 1,023 bytes of text and the mark.
    const std::string text =
        absoluteDate(seconds, format.dateFormat + format.timeSeparator + mark + format.timeFormat, 1024);
    const std::size_t split = text.rfind(mark);
    if (split == std::string::npos)
        return {};
    const std::string_view view(text);
    return joinedAtBlank(view.substr(0, split), view.substr(split + 1));
}

// Digits of a non-negative whole number with the grouping separator after every third digit from the
// right when more digits follow.
std::string groupedDigits(std::uint64_t value, const std::string& separator) {
    const std::string digits = std::to_string(value);
    std::string text;
    text.reserve(digits.size() + (digits.size() - 1) / 3 * separator.size());
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += separator;
        text += digits[i];
    }
    return text;
}

// A size of magnitude bytes in a unit with up to one or two fraction digits, computed in single
// precision and rounded half away from zero.
std::string fractionalNumber(std::uint64_t magnitude, SizeDimension dimension,
                             const MetricsService::Format& format) {
    const int digits = sizeFractionDigits(dimension);
    const float scale = digits == 1 ? 10.0f : 100.0f;
    const float value = static_cast<float>(magnitude) / static_cast<float>(sizeThreshold(dimension));
    const auto scaled = static_cast<std::uint64_t>(std::llroundf(value * scale));
    const auto whole = scaled / static_cast<std::uint64_t>(scale);
    const auto rest = scaled % static_cast<std::uint64_t>(scale);
    std::string text = groupedDigits(whole, format.groupingSeparator);
    if (digits == 1) {
        if (rest != 0)
            text += format.decimalSeparator + char('0' + rest);
    } else if (rest % 10 != 0) {
        text += format.decimalSeparator + char('0' + rest / 10) + char('0' + rest % 10);
    } else if (rest != 0) {
        text += format.decimalSeparator + char('0' + rest / 10);
    }
    return text;
}

std::string numberText(std::int64_t size, SizeDimension dimension, const MetricsService::Format& format) {
    if (sizeFractionDigits(dimension) == 0) {
        const std::int64_t whole = size / sizeThreshold(dimension);
        if (whole < 0)
            return std::to_string(whole);
        return groupedDigits(static_cast<std::uint64_t>(whole), format.groupingSeparator);
    }
    if (size < 0) {
        // The magnitude of INT64_MIN does not fit an int64.
        const std::uint64_t magnitude = std::uint64_t(0) - static_cast<std::uint64_t>(size);
        return "-" + fractionalNumber(magnitude, dimension, format);
    }
    return fractionalNumber(static_cast<std::uint64_t>(size), dimension, format);
}

} // namespace

MetricsService::Format MetricsService::Format::fromConfiguration(const Configuration& configuration) {
    Format format;
    format.dateFormat = configuration.get(BehaviorConfiguration::dateFormat());
    format.timeFormat = configuration.get(BehaviorConfiguration::timeFormat());
    format.timeSeparator = configuration.get(BehaviorConfiguration::timeFormatSeparator());
    format.relativeDates = configuration.get(BehaviorConfiguration::relativeDate());
    format.sizeFormat = SizeFormat::parse(configuration.get(BehaviorConfiguration::sizeFormat()))
                            .value_or(SizeFormat::adaptive(true));
    format.groupingSeparator = configuration.get(BehaviorConfiguration::groupingSeparator());
    format.decimalSeparator = configuration.get(BehaviorConfiguration::decimalSeparator());
    return format;
}

MetricsService::MetricsService(ConfigurationSource configuration, Clock clock)
    : m_configuration(std::move(configuration)), m_clock(std::move(clock)) {
    if (!m_configuration)
        m_configuration = [] { return std::shared_ptr<const Configuration>(config()); };
    if (!m_clock)
        m_clock = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
}

void MetricsService::reloadConfiguration() {
    auto format = std::make_shared<const Format>(Format::fromConfiguration(*m_configuration()));
    std::lock_guard lock(m_loadMutex);
    m_format.store(std::move(format));
}

std::shared_ptr<const MetricsService::Format> MetricsService::format() const {
    if (auto format = m_format.load())
        return format;
    std::lock_guard lock(m_loadMutex);
    if (auto format = m_format.load())
        return format;
    auto format = std::make_shared<const Format>(Format::fromConfiguration(*m_configuration()));
    m_format.store(format);
    return format;
}

std::string MetricsService::formatDate(std::int64_t seconds) const {
    const auto current = format();
    if (current->relativeDates)
        return relativeDate(seconds, *current);
    return absoluteDateTime(seconds, *current);
}

std::string MetricsService::relativeDate(std::int64_t seconds, const Format& format) const {
    const std::time_t now = m_clock();
    if (now < seconds)
        return absoluteDateTime(seconds, format);
    // Calendar days: a day is not always 86,400 s long where daylight saving time changes.
    std::tm today{};
    if (!::localtime_r(&now, &today))
        return absoluteDateTime(seconds, format);
    today.tm_sec = 0;
    today.tm_min = 0;
    today.tm_hour = 0;
    today.tm_isdst = -1;
    std::tm yesterday = today;
    yesterday.tm_mday -= 1;
    const std::time_t startOfToday = std::mktime(&today);
    const std::time_t startOfYesterday = std::mktime(&yesterday);
    const char* word = seconds >= startOfToday       ? "Today"
                       : seconds >= startOfYesterday ? "Yesterday"
                                                     : nullptr;
    if (!word)
        return absoluteDateTime(seconds, format);
    return joinedAtBlank(word + format.timeSeparator, absoluteDate(seconds, format.timeFormat));
}

std::string MetricsService::formatSize(std::int64_t bytes) const {
    const auto current = format();
    const SizeDimension dimension = current->sizeFormat.dimensionFor(bytes);
    const std::string number = bytes == 0 ? std::string("Zero") : numberText(bytes, dimension, *current);
    return number + std::string(noBreakSpace) + std::string(sizeUnitText(dimension));
}

} // namespace tovra
