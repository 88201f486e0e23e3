/*
 * Carries out requests that reach the running application: open paths, bring a window back, or
 * open a fresh one. openFiles initialises first, leaves the disk read to the background function
 * and returns to the main queue to build the window state, while reopen and openNewWindow work at
 * once on the calling thread. New windows and tabs go through OpenRequests::openWindow, and
 * m_alive tells a late continuation that the router is gone.
 */
#include "Tovra/Shell/OpenRequestRouter.h"

#include "Platform/Dispatch/GlobalQueue.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/State/StateContext.h"

namespace tovra {

OpenRequestRouter::OpenRequestRouter(Dependencies dependencies) : m_dependencies(std::move(dependencies)) {
    // A missing background function is filled in here, so openFiles can call it unchecked.
    if (!m_dependencies.background)
        m_dependencies.background = [](std::function<void()> work) {
            platform::ThreadPool::global().async(std::move(work));
        };
}

void OpenRequestRouter::openFiles(const std::vector<std::string>& paths, OpenWindowOptions options) {
    if (m_dependencies.initialize)
        m_dependencies.initialize(paths.empty());
    if (paths.empty())
        return;
    // The folder is copied into the closure, so the worker does not touch the router; this is used
    // only after the m_alive check on the main queue.
    m_dependencies.background([this, alive = m_alive, paths, options, folder = m_dependencies.cachesFolder] {
        const auto launchOptions = OpenRequests::readLaunchOptions(folder);
        platform::MainQueue::shared().async([this, alive, paths, joined = options | launchOptions] {
            if (!*alive)
                return;
            const auto context = StateContext::current();
            OpenRequests::openWindow(*m_dependencies.opener,
                                     OpenRequests::windowStateForPaths(paths, context), joined, context);
        });
    });
}

void OpenRequestRouter::reopen() {
    if (m_dependencies.hasWindows && m_dependencies.hasWindows()) {
        if (const auto window = m_dependencies.opener->activeWindow())
            m_dependencies.opener->raise(*window);
        return;
    }
    const auto context = StateContext::current();
    const auto saved = TovraState::windowConfiguration().value();
    const auto state = saved.empty() ? TovraState::WindowState::makeDefault(context) : saved.back();
    OpenRequests::openWindow(*m_dependencies.opener, state, {}, context);
}

void OpenRequestRouter::openNewWindow() {
    const auto context = StateContext::current();
    OpenRequests::openWindow(*m_dependencies.opener, TovraState::WindowState::makeDefault(context),
                             OpenWindowOptions::newWindow, context);
}

} // namespace tovra
