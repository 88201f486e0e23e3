#pragma once

#include "TovraApi/Core/Extension.h"
#include "TovraApi/Plugins/ApiVersion.h"

#include <any>
#include <functional>
#include <string>
#include <vector>

namespace tovra {

// What a plug-in says about itself; its components are the extensions it contributes.
class Plugin : public Extension {
public:
    virtual std::string name() const = 0;
    virtual std::string author() const = 0;
    virtual std::string email() const { return {}; }
    virtual std::string url() const { return {}; }
    // Values of any type; the application registers those that hold a std::shared_ptr<Extension>.
    virtual std::vector<std::any> components() const { return {}; }

    ExtensionType extensionType() const override { return extensionTypeOf<Plugin>(); }
};

// Shows a refused plug-in's alert (title, text) and returns once the user has closed it.
using PluginAlertPresenter = std::function<void(const std::string& title, const std::string& text)>;

// The modal warning with one button "Close" (answering Escape).
void showPluginAlert(const std::string& title, const std::string& text);

// The page the alert sends users to for a newer application.
inline constexpr const char* tovraDownloadUrl = "https://tovra.dovel.org/download";

// True when a plug-in built for pluginVersion may load: the same major version and an application minor
// version at least the plug-in's. Otherwise the presenter shows why, and the answer is false.
// Main thread only.
bool checkPluginVersion(const Plugin& plugin, ApiVersion pluginVersion, ApiVersion tovraVersion,
                        const PluginAlertPresenter& present = showPluginAlert);

} // namespace tovra
