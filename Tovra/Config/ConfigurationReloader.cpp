#include "Tovra/Config/ConfigurationReloader.h"

namespace tovra {

ConfigurationReloader::ConfigurationReloader(std::shared_ptr<ConfigurationManager> manager,
                                             std::function<void()> applied)
    : m_state(std::make_shared<State>(State{std::move(manager), std::move(applied)})) {}

ConfigurationReloader::~ConfigurationReloader() = default;

void ConfigurationReloader::request(bool reloadTheme) {
    m_state->themeWanted = m_state->themeWanted || reloadTheme;
    m_job.submit([manager = m_state->manager,
                  withTheme = m_state->themeWanted] { return manager->readFiles(withTheme); },
                 [weak = std::weak_ptr<State>(m_state)](ConfigurationManager::Loaded loaded) {
                     const auto state = weak.lock();
                     if (!state)
                         return;
                     // Only the newest request's result arrives here, and it read the theme when any
                     // request since the last one asked for it.
                     state->themeWanted = false;
                     state->manager->apply(loaded);
                     if (state->applied)
                         state->applied();
                 });
}

} // namespace tovra
