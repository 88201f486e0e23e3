#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tovra {

// The ways to hand files to someone else. On this desktop there is one, "Email", through xdg-email: offered
// when it is on PATH and every path is a regular file.
class SharingServices {
public:
    struct SharingService {
        std::string title;
        // A theme icon name; empty for none.
        std::string iconName;
    };

    virtual ~SharingServices() = default;

    // The services that accept all the paths, in the order to show them; reads the files' kinds.
    virtual std::vector<SharingService> servicesFor(const std::vector<std::string>& paths) = 0;
    // Starts the service with the paths, detached, from an argument vector.
    virtual void perform(const SharingService& service, const std::vector<std::string>& paths) = 0;

    static std::shared_ptr<SharingServices> make();
};

} // namespace tovra
