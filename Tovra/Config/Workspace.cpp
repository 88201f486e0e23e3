#include "Tovra/Config/Workspace.h"

#include "Platform/Dispatch/GlobalQueue.h"
#include "Platform/Dispatch/MainQueue.h"

#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <gio/gdesktopappinfo.h>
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

// Starts the application with the paths; empty on success, else what went wrong.
std::string launchApplication(const std::string& application, const std::vector<std::string>& paths) {
    if (application.ends_with(".desktop")) {
        GDesktopAppInfo* entry = g_desktop_app_info_new_from_filename(application.c_str());
        if (!entry)
            return "Can't read the application " + application;
        GList* uris = nullptr;
        for (const auto& path : paths) {
            GFile* file = g_file_new_for_path(path.c_str());
            uris = g_list_append(uris, g_file_get_uri(file));
            g_object_unref(file);
        }
        GError* error = nullptr;
        std::string failure;
        if (!g_app_info_launch_uris(G_APP_INFO(entry), uris, nullptr, &error)) {
            failure = error ? error->message : "The application did not start";
            g_clear_error(&error);
        }
        g_list_free_full(uris, g_free);
        g_object_unref(entry);
        return failure;
    }
    QStringList arguments;
    for (const auto& path : paths)
        arguments << QString::fromStdString(path);
    if (!QProcess::startDetached(QString::fromStdString(application), arguments))
        return "Can't start " + application;
    return {};
}

// Asks the desktop's file manager (org.freedesktop.FileManager1) to run method for the paths; false when
// no file manager answered. Blocks: call off the main thread.
bool callFileManager(const char* method, const std::vector<std::string>& paths) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    for (const auto& path : paths) {
        GFile* file = g_file_new_for_path(path.c_str());
        char* uri = g_file_get_uri(file);
        g_variant_builder_add(&uris, "s", uri);
        g_free(uri);
        g_object_unref(file);
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        method, g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    g_clear_error(&error);
    g_object_unref(bus);
    if (!reply)
        return false;
    g_variant_unref(reply);
    return true;
}

class GioWorkspace final : public Workspace, public std::enable_shared_from_this<GioWorkspace> {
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

    void openWithApplication(const std::string& application, const std::vector<std::string>& paths,
                             Completion done) override {
        platform::ThreadPool::global().async([application, paths, done = std::move(done)] {
            auto failure = launchApplication(application, paths);
            platform::MainQueue::shared().async([done, failure = std::move(failure)] {
                if (done)
                    done(failure);
            });
        });
    }

    void showItems(const std::vector<std::string>& paths, Completion done) override {
        askFileManager("ShowItems", paths, std::move(done));
    }

    void showItemProperties(const std::vector<std::string>& paths, Completion done) override {
        askFileManager("ShowItemProperties", paths, std::move(done));
    }

private:
    // The file manager, else the fallback of the base class, back on the main thread.
    void askFileManager(const char* method, const std::vector<std::string>& paths, Completion done) {
        if (paths.empty())
            return;
        auto self = shared_from_this();
        platform::ThreadPool::global().async([self, method, paths, done = std::move(done)] {
            const bool shown = callFileManager(method, paths);
            platform::MainQueue::shared().async([self, shown, paths, done] {
                if (!shown)
                    self->Workspace::showItems(paths, done);
                else if (done)
                    done({});
            });
        });
    }
};

} // namespace

void Workspace::showItems(const std::vector<std::string>& paths, Completion done) {
    if (paths.empty())
        return;
    const auto folder = std::filesystem::path(paths.front()).parent_path().string();
    openWithDefaultApplications({folder.empty() ? std::string("/") : folder}, std::move(done));
}

void Workspace::showItemProperties(const std::vector<std::string>& paths, Completion done) {
    Workspace::showItems(paths, std::move(done));
}

std::shared_ptr<Workspace> Workspace::make() {
    return std::make_shared<GioWorkspace>();
}

} // namespace tovra
