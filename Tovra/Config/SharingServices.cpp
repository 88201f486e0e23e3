/*
 * Offers e-mail as the one way to share files and starts xdg-email with them as attachments. The
 * caller passes a service from servicesFor() to perform(), which recognizes it by its title.
 */
#include "Tovra/Config/SharingServices.h"

#include "Platform/Log/Log.h"
#include "Platform/Process/Spawn.h"

#include <QStandardPaths>
#include <sys/stat.h>

namespace tovra {

namespace {

bool isRegularFileToShare(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

class XdgSharingServices final : public SharingServices {
public:
    // A single folder or unreadable path withdraws the offer for the whole selection, as does an
    // empty one.
    std::vector<SharingService> servicesFor(const std::vector<std::string>& paths) override {
        if (paths.empty() || QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty())
            return {};
        for (const auto& path : paths)
            if (!isRegularFileToShare(path))
                return {};
        return {{"Email", "mail-message-new"}};
    }

    // The title must match the one offered above. Two files a and b give xdg-email --attach a
    // --attach b.
    void perform(const SharingService& service, const std::vector<std::string>& paths) override {
        if (service.title != "Email")
            return;
        std::vector<std::string> argv{"xdg-email"};
        for (const auto& path : paths) {
            argv.push_back("--attach");
            argv.push_back(path);
        }
        // A nonzero result is an error number; it is only logged, so the caller learns nothing of
        // it.
        if (const int error = platform::spawnDetached({argv, std::nullopt, std::nullopt}))
            platform::logError("Can't start xdg-email: " + platform::spawnErrorText(error));
    }
};

} // namespace

std::shared_ptr<SharingServices> SharingServices::make() {
    return std::make_shared<XdgSharingServices>();
}

} // namespace tovra
