#include "TovraApi/Plugins/Plugin.h"

#include "TovraApi/UI/AlertButtonSet.h"
#include "TovraApi/UI/Alerts.h"

#include <algorithm>
#include <charconv>

namespace tovra {

namespace {

// One or more ASCII digits as a 64-bit number; absent for anything else and on overflow.
std::optional<std::int64_t> parseNumber(std::string_view digits) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit))
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// The text without one line break at its end: CR LF, or one of the line terminators of Unicode regular
// expressions (LF, VT, FF, CR, NEL, LS, PS).
std::string_view withoutFinalLineBreak(std::string_view text) {
    if (text.ends_with("\r\n"))
        return text.substr(0, text.size() - 2);
    for (const std::string_view end : {"\n", "\v", "\f", "\r", "\u0085", "\u2028", "\u2029"}) {
        if (text.ends_with(end))
            return text.substr(0, text.size() - end.size());
    }
    return text;
}

std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

} // namespace

std::optional<ApiVersion> parseApiVersion(std::string_view text) {
    // Digits, a full stop, digits and nothing else, as the pattern "^([0-9]+)\.([0-9]+)$" matches them: its
    // "$" also matches before one line break that ends the text. Scanned by hand: std::regex draws false
    // maybe-uninitialized warnings from GCC 12 in optimised builds.
    text = withoutFinalLineBreak(text);
    const auto dot = text.find('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    const auto major = parseNumber(text.substr(0, dot));
    const auto minor = parseNumber(text.substr(dot + 1));
    if (!major || !minor)
        return std::nullopt;
    return ApiVersion{*major, *minor};
}

void showPluginAlert(const std::string& title, const std::string& text) {
    auto alert = Alerts::make(QMessageBox::Warning, QString::fromStdString(title),
                              QString::fromStdString(text), AlertButtonSet::close());
    Alerts::run(*alert);
}

bool checkPluginVersion(const Plugin& plugin, ApiVersion pluginVersion, ApiVersion tovraVersion,
                        const PluginAlertPresenter& present) {
    if (pluginVersion.major == tovraVersion.major && tovraVersion.minor >= pluginVersion.minor)
        return true;
    const bool outdated = pluginVersion.major < tovraVersion.major;
    const auto name = quoted(plugin.name());
    const auto title = "Plugin " + name + (outdated ? " is outdated" : " is unsupported");
    std::string text =
        "Plugin " + name + " is built for the " + (outdated ? "old" : "newer") + " version of Tovra.\n\n";
    text += "Plugin API version: " + pluginVersion.renderVersion() + "\n";
    text += "Tovra API version: " + tovraVersion.renderVersion() + "\n\n";
    if (outdated) {
        text += "Please update the plugin";
        if (!plugin.url().empty())
            text += " ('" + plugin.url() + "')";
        if (plugin.author() != "Anonymous") {
            std::string contact = plugin.author();
            if (!plugin.email().empty())
                contact += " (" + plugin.email() + ")";
            text += " or ask " + contact + " to update it";
        }
        text += ".";
    } else {
        text += std::string("Please update Tovra to the latest version: '") + tovraDownloadUrl + "'";
    }
    present(title, text);
    return false;
}

} // namespace tovra
