#include "Tovra/Config/Workspace.h"

#include "Platform/Dispatch/GlobalQueue.h"
#include "Platform/Dispatch/MainQueue.h"

#include <gio/gio.h>

namespace tovra {

namespace {

// Opens one path with its type's default application; empty on success, else GIO's message.
std::string launchDefaultApplication(const std::string& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    std::string failure;
    GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE,
                                        nullptr, &error);
    GAppInfo* application = nullptr;
    if (info) {
        const char* type = g_file_info_get_content_type(info);
        application = type ? g_app_info_get_default_for_type(type, FALSE) : nullptr;
        if (!application)
            failure = std::string("No application is set to open \"") + (type ? type : "") + "\" files";
        g_object_unref(info);
    } else {
        failure = error ? error->message : "Can't read the file's type";
        g_clear_error(&error);
    }
    if (application) {
        char* uri = g_file_get_uri(file);
        GList uris{uri, nullptr, nullptr};
        if (!g_app_info_launch_uris(application, &uris, nullptr, &error)) {
            failure = error ? error->message : "The application did not start";
            g_clear_error(&error);
        }
        g_free(uri);
        g_object_unref(application);
    }
    g_object_unref(file);
    return failure;
}

class GioWorkspace final : public Workspace {
public:
    void openWithDefaultApplications(const std::vector<std::string>& paths, Completion done) override {
        platform::ThreadPool::global().async([paths, done = std::move(done)] {
            std::string failure;
            for (const auto& path : paths) {
                auto error = launchDefaultApplication(path);
                if (failure.empty())
                    failure = std::move(error);
            }
            platform::MainQueue::shared().async([done, failure] {
                if (done)
                    done(failure);
            });
        });
    }
};

} // namespace

std::shared_ptr<Workspace> Workspace::make() {
    return std::make_shared<GioWorkspace>();
}

} // namespace tovra
