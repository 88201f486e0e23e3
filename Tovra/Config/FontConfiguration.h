#pragma once

#include "TovraApi/Configuration/ConfigurationSlice.h"

#include <QFont>
#include <memory>
#include <string>
#include <vector>

namespace tovra {

// The "fonts" section: the font of each area of a window, written [name, size]. The defaults are the
// desktop's fonts, taken when a key is first used; that needs the QGuiApplication.
class FontConfiguration final : public ConfigurationSliceBase<FontConfiguration> {
public:
    static ConfigurationPath staticBasePath() { return ConfigurationPath("fonts"); }
    static std::string staticDescription() { return "Fonts"; }
    static std::vector<AnyConfigurationKey> declaredKeys();

    static const std::shared_ptr<const FontConfiguration>& instance();

    // The desktop's title font at 13 points.
    static const ConfigurationKey<QFont>& title();
    // The rest: the desktop's general font at 12 points.
    static const ConfigurationKey<QFont>& files();
    static const ConfigurationKey<QFont>& breadcrumbs();
    static const ConfigurationKey<QFont>& tableHeader();
    static const ConfigurationKey<QFont>& statusBar();
    static const ConfigurationKey<QFont>& actionBar();
    static const ConfigurationKey<QFont>& tabs();
    // Bold.
    static const ConfigurationKey<QFont>& virtualTabs();
    static const ConfigurationKey<QFont>& preferences();
};

} // namespace tovra
