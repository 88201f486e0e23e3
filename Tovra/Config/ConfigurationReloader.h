#pragma once

#include "Tovra/Config/ConfigurationManager.h"
#include "TovraApi/Tasks/Executor.h"

#include <functional>
#include <memory>

namespace tovra {

// Reloads the configuration without the main thread waiting on the disk.
//
// request() hands the reading and parsing of both files (and of the theme files, when the theme is
// asked for) to a background thread; the result comes back to the main thread, where the manager makes
// it current and `applied` runs (the services and windows follow the new configuration there). A
// request made while an older read is still in flight supersedes it: the older result is dropped
// when it arrives. A theme asked for by a superseded request is read by the newest one. Results that
// arrive after the reloader is gone are dropped. Main thread only.
class ConfigurationReloader {
public:
    ConfigurationReloader(std::shared_ptr<ConfigurationManager> manager, std::function<void()> applied);
    ~ConfigurationReloader();

    void request(bool reloadTheme);

private:
    struct State {
        std::shared_ptr<ConfigurationManager> manager;
        std::function<void()> applied;
        // A request since the last applied result asked for the theme.
        bool themeWanted = false;
    };

    std::shared_ptr<State> m_state;
    Executor::Job<ConfigurationManager::Loaded> m_job;
};

} // namespace tovra
