#pragma once

namespace tovra {

// Anything that re-reads the configuration after it was reloaded: services, main windows, panes,
// terminals and views of a main window.
class ConfigurationListener {
public:
    virtual ~ConfigurationListener() = default;
    virtual void reloadConfiguration() = 0;
};

} // namespace tovra
