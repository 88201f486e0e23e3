/*
 * Turns the configured gadgets into actions, parsing them anew on each call with the reader and
 * finder given at construction.
 */
#include "Tovra/Actions/Gadgets/GadgetActionProvider.h"

#include "Tovra/Config/ApplicationProvisionService.h"
#include "TovraApi/Util/Threads.h"

namespace tovra {

GadgetActionProvider::GadgetActionProvider(Reader read, GadgetApplicationFinder findApplication)
    : m_read(std::move(read)), m_findApplication(std::move(findApplication)) {
    if (!m_findApplication)
        m_findApplication = [](const std::string& text) {
            // The default finder reads the disk on the caller's thread, so file access is
            // explicitly allowed around it.
            return allowFileAccessInMainThread(
                [&] { return ApplicationProvisionService::findApplication(text); });
        };
}

std::vector<std::shared_ptr<Action>> GadgetActionProvider::actions() const {
    const auto gadgets = parseGadgets(m_read ? m_read() : nullptr, m_findApplication);
    return {gadgets.begin(), gadgets.end()};
}

} // namespace tovra
