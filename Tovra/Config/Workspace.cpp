/*
 * Opens files, addresses and mail drafts in desktop applications, and looks up which applications
 * exist. Lookups run on the caller's thread. Opening runs on the global thread pool: the free
 * functions do the blocking work and return an empty text on success or a message on failure,
 * which then travels to the main queue, where the completion is called. Entries that need a
 * terminal get a command line built here, other desktop entries are launched by GIO. Showing items
 * asks the file manager over D-Bus first and falls back to the base class.
 */
#include "Tovra/Config/Workspace.h"

#include "Platform/Dispatch/GlobalQueue.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Process/Spawn.h"
#include "Tovra/Config/DesktopEntryCommand.h"

#include <QStandardPaths>
#include <dirent.h>
#include <filesystem>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace tovra {

namespace {

// The paths as a failure names them: each in quotes.
std::string quotedPaths(const std::vector<std::string>& paths) {
    std::string text;
    // The first path gets only an opening quote, later ones a comma before it: a and b become "a",
    // "b". No paths give an empty text.
    for (const auto& path : paths)
        text += (text.empty() ? "\"" : ", \"") + path + "\"";
    return text;
}

// "Can't open "<paths>" with <application>: <reason>".
std::string openFailure(const std::vector<std::string>& paths, const std::string& application,
                        const std::string& reason) {
    return "Can't open " + quotedPaths(paths) + " with " + application + ": " + reason;
}

// A desktop entry as failures name it: its name and its file.
std::string entryName(GDesktopAppInfo* entry) {
    const char* name = g_app_info_get_display_name(G_APP_INFO(entry));
    const char* file = g_desktop_app_info_get_filename(entry);
    if (name && file)
        return std::string(name) + " (" + file + ")";
    // Either part may be null, so the name alone, the file alone or a fixed text stands in.
    return name ? name : file ? file : "the application";
}

// The terminal setting's command line, up to the option that takes the command to run: a desktop entry's
// Exec with its X-TerminalArgExec (else "-e", which x-terminal-emulator and most terminals take); a
// program with "-e". Absent when the entry can't be read.
std::optional<std::vector<std::string>> terminalCommand(const std::string& terminal) {
    // A plain program needs no lookup: "xterm" becomes {"xterm", "-e"}. The caller appends the
    // command to run after this.
    if (!terminal.ends_with(".desktop"))
        return std::vector<std::string>{terminal, "-e"};
    GKeyFile* keys = g_key_file_new();
    std::optional<std::vector<std::string>> command;
    if (g_key_file_load_from_file(keys, terminal.c_str(), G_KEY_FILE_NONE, nullptr)) {
        if (char* exec =
                g_key_file_get_string(keys, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr)) {
            // Expanded without files, since the terminal itself opens none; an Exec that can't be
            // expanded leaves command absent.
            command = DesktopEntryCommand::expand(exec, {});
            g_free(exec);
        }
        if (command) {
            char* option =
                g_key_file_get_string(keys, G_KEY_FILE_DESKTOP_GROUP, "X-TerminalArgExec", nullptr);
            // A missing and an empty X-TerminalArgExec both fall back to "-e". The text is copied
            // here, so option can be freed next.
            command->push_back(option && *option ? option : "-e");
            g_free(option);
        }
    }
    g_key_file_free(keys);
    return command;
}

// Starts a desktop entry that runs in a terminal through the terminal setting (GIO knows only terminals
// of its own list): its command line after the terminal's, one run for all paths or one per path as its
// Exec takes them. Empty on success, else a failure that names the paths and the application.
std::string launchInTerminal(GDesktopAppInfo* entry, const std::vector<std::string>& paths,
                             const std::optional<std::string>& terminal) {
    const std::string application = entryName(entry);
    if (!terminal || terminal->empty())
        return openFailure(paths, application,
                           "it runs in a terminal, and no terminal application is set "
                           "(\"environment.terminal\")");
    const auto prefix = terminalCommand(*terminal);
    if (!prefix)
        return openFailure(paths, application, "the terminal application " + *terminal + " can't be read");
    // GLib allocates this text, so it is copied and freed; an entry without Exec leaves an empty
    // command for the steps below.
    char* exec = g_desktop_app_info_get_string(entry, G_KEY_FILE_DESKTOP_KEY_EXEC);
    const std::string command = exec ? exec : "";
    g_free(exec);
    std::vector<std::vector<std::string>> runs;
    // Three paths make one run when Exec takes a list, else three runs of one path each. An empty
    // path list still makes one run, so the application starts without files.
    if (DesktopEntryCommand::takesFileList(command) || paths.size() <= 1) {
        runs.push_back(paths);
    } else {
        for (const auto& path : paths)
            runs.push_back({path});
    }
    for (const auto& files : runs) {
        const auto arguments = DesktopEntryCommand::expand(command, files);
        if (!arguments)
            return openFailure(paths, application, "its command line can't be read");
        // Each run starts from a fresh copy of the terminal's part: with prefix {"xterm", "-e"}
        // and arguments {"vim", "/a"}, the result is {"xterm", "-e", "vim", "/a"}.
        std::vector<std::string> argv = *prefix;
        argv.insert(argv.end(), arguments->begin(), arguments->end());
        // A nonzero result is an error code. The first failure ends the loop: earlier runs have
        // already started, later ones are not tried, and the message names only the files of the
        // failed run.
        if (const int error = platform::spawnDetached({argv, std::nullopt, std::nullopt}))
            return openFailure(files, application,
                               "the terminal application " + *terminal + " did not start (" +
                                   platform::spawnErrorText(error) + ")");
    }
    return {};
}

// The type check comes first because the "Terminal" entry can be read only from a desktop entry;
// it is also false for null.
bool runsInTerminal(GAppInfo* application) {
    return G_IS_DESKTOP_APP_INFO(application) &&
           g_desktop_app_info_get_boolean(G_DESKTOP_APP_INFO(application), "Terminal");
}

// Opens one path with its type's default application; empty on success, else a failure that names the
// path and the application.
std::string launchDefaultApplication(const std::string& path, const std::optional<std::string>& terminal) {
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    std::string failure;
    // Only the content type is requested. On failure info is null and error holds the reason; on
    // success error stays null, as the launch further down requires.
    GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE,
                                        nullptr, &error);
    GAppInfo* application = nullptr;
    if (info) {
        const char* type = g_file_info_get_content_type(info);
        application = type ? g_app_info_get_default_for_type(type, FALSE) : nullptr;
        // The message is built before info is released, because type points into info.
        if (!application)
            failure = "Can't open \"" + path + "\": no application is set to open \"" + (type ? type : "") +
                      "\" files";
        g_object_unref(info);
    } else {
        failure = "Can't open \"" + path + "\": " + (error ? error->message : "its type can't be read");
        g_clear_error(&error);
    }
    // At most one of the two branches runs, and neither does when the lookup above failed, so its
    // message survives to the return.
    if (application && runsInTerminal(application)) {
        failure = launchInTerminal(G_DESKTOP_APP_INFO(application), {path}, terminal);
    } else if (application) {
        char* uri = g_file_get_uri(file);
        // A single list node on the stack is enough for one path; only the uri it points to needs
        // freeing.
        GList uris{uri, nullptr, nullptr};
        if (!g_app_info_launch_uris(application, &uris, nullptr, &error)) {
            const char* name = g_app_info_get_display_name(application);
            failure =
                openFailure({path},
                            G_IS_DESKTOP_APP_INFO(application) ? entryName(G_DESKTOP_APP_INFO(application))
                                                               : std::string(name ? name : "its application"),
                            error ? error->message : "the application did not start");
            g_clear_error(&error);
        }
        g_free(uri);
    }
    // The default application came with a reference of its own; it is dropped only here, since the
    // failure text above still reads its name.
    if (application)
        g_object_unref(application);
    g_object_unref(file);
    return failure;
}

// Starts the application with the paths; empty on success, else a failure that names the paths and the
// application.
std::string launchApplication(const std::string& application, const std::vector<std::string>& paths,
                              const std::optional<std::string>& terminal) {
    // The ending decides how application is read: a ".desktop" path is loaded as an entry,
    // anything else is run as a program.
    if (application.ends_with(".desktop")) {
        GDesktopAppInfo* entry = g_desktop_app_info_new_from_filename(application.c_str());
        if (!entry)
            return openFailure(paths, application, "the desktop entry can't be read");
        // This has to be asked before the GIO launch, so that such entries use the configured
        // terminal. The reference is released on this path too, after the launch has read the
        // entry.
        if (runsInTerminal(G_APP_INFO(entry))) {
            auto failure = launchInTerminal(entry, paths, terminal);
            g_object_unref(entry);
            return failure;
        }
        // GIO takes URIs, not paths. The list owns each URI text, which is why it is freed
        // together with its elements below.
        GList* uris = nullptr;
        for (const auto& path : paths) {
            GFile* file = g_file_new_for_path(path.c_str());
            uris = g_list_append(uris, g_file_get_uri(file));
            g_object_unref(file);
        }
        GError* error = nullptr;
        std::string failure;
        if (!g_app_info_launch_uris(G_APP_INFO(entry), uris, nullptr, &error)) {
            failure = openFailure(paths, entryName(entry),
                                  error ? error->message : "the application did not start");
            g_clear_error(&error);
        }
        g_list_free_full(uris, g_free);
        g_object_unref(entry);
        return failure;
    }
    // The program comes first and each path is an argument of its own, so spaces in a path need no
    // quoting: "vim" with "/a b" gives {"vim", "/a b"}.
    std::vector<std::string> argv{application};
    argv.insert(argv.end(), paths.begin(), paths.end());
    if (const int error = platform::spawnDetached({argv, std::nullopt, std::nullopt}))
        return openFailure(paths, application, "it did not start (" + platform::spawnErrorText(error) + ")");
    return {};
}

// The application of a desktop entry; absent for applications GIO knows without one.
std::optional<WorkspaceApplication> workspaceApplicationOf(GAppInfo* application) {
    // The caller keeps its reference: this function only reads from application and copies what it
    // returns.
    if (!application || !G_IS_DESKTOP_APP_INFO(application))
        return std::nullopt;
    const char* path = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(application));
    // An entry that was not loaded from a file has no filename, and the result is identified by
    // its path.
    if (!path)
        return std::nullopt;
    WorkspaceApplication result{path, {}, {}};
    if (const char* name = g_app_info_get_display_name(application))
        result.title = name;
    // The icon belongs to application and is not released; its text form is a new allocation and
    // is. Without either, iconName stays empty.
    if (GIcon* icon = g_app_info_get_icon(application)) {
        if (char* text = g_icon_to_string(icon)) {
            result.iconName = text;
            g_free(text);
        }
    }
    return result;
}

// A desktop entry's Name and Icon, read as a key file.
WorkspaceApplication describeDesktopEntry(const std::string& path, const std::string& fileName) {
    // The title starts as the file name without its ending: "viewer.desktop" has 14 characters, 14
    // - 8 leaves "viewer". It stays when the file can't be read or its Name is missing or empty.
    // fileName must end in ".desktop", which applicationsInFolder checks before the call.
    WorkspaceApplication result{
        path, fileName.substr(0, fileName.size() - std::string(".desktop").size()), {}};
    GKeyFile* keys = g_key_file_new();
    if (g_key_file_load_from_file(keys, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
        // The null locale means the current one, so a translated Name wins over the plain one.
        if (char* name = g_key_file_get_locale_string(keys, "Desktop Entry", "Name", nullptr, nullptr)) {
            if (*name)
                result.title = name;
            g_free(name);
        }
        if (char* icon = g_key_file_get_string(keys, "Desktop Entry", "Icon", nullptr)) {
            result.iconName = icon;
            g_free(icon);
        }
    }
    g_key_file_free(keys);
    return result;
}

// Opens the address with its scheme's default handler; empty on success, else GIO's message.
std::string launchDefaultForUri(const std::string& uri) {
    GError* error = nullptr;
    // The null launch context means no display or startup information is passed along.
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error))
        return {};
    std::string failure = error ? error->message : "Can't open " + uri;
    g_clear_error(&error);
    return failure;
}

// Runs xdg-email detached from an argument vector; empty on success.
std::string launchMailComposer(const std::string& address, const std::string& subject) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty())
        return "xdg-email is not installed";
    // Checked before the start so that a missing mail application gets its own message. Only its
    // existence matters, so the reference is dropped at once.
    GAppInfo* handler = g_app_info_get_default_for_uri_scheme("mailto");
    if (!handler)
        return "No application is set to open \"mailto\" addresses";
    g_object_unref(handler);
    // The subject is one element of the vector, so no shell splits or interprets it.
    const std::vector<std::string> argv{"xdg-email", "--subject", subject, address};
    if (platform::spawnDetached({argv, std::nullopt, std::nullopt}) != 0)
        return "Can't start xdg-email";
    return {};
}

// Runs work off the main thread and hands its answer to done on the main thread.
void runThenComplete(std::function<std::string()> work, Workspace::Completion done) {
    // Both callables are moved into the task because it outlives this call; whatever work refers
    // to has to be captured by value.
    platform::ThreadPool::global().async([work = std::move(work), done = std::move(done)] {
        auto failure = work();
        // done is copied, not moved, because the captures of the surrounding lambda are const. It
        // may be empty, in which case the answer is dropped.
        platform::MainQueue::shared().async([done, failure = std::move(failure)] {
            if (done)
                done(failure);
        });
    });
}

// Asks the desktop's file manager (org.freedesktop.FileManager1) to run method for the paths; false when
// no file manager answered. Blocks: call off the main thread.
bool callFileManager(const char* method, const std::vector<std::string>& paths) {
    GError* error = nullptr;
    // This is the shared session connection with a reference for the caller, released below once
    // the call is over.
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
        // The builder copies the text, so the URI can be freed right away.
        g_variant_builder_add(&uris, "s", uri);
        g_free(uri);
        g_object_unref(file);
    }
    // The arguments are the URI list and an empty startup id; g_variant_new consumes the builder.
    // The call waits at most 5000 ms, so a file manager that hangs counts as none after five
    // seconds.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        method, g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    // Only success or failure is reported, so the error text is discarded; clearing a null error
    // does nothing.
    g_clear_error(&error);
    g_object_unref(bus);
    if (!reply)
        return false;
    g_variant_unref(reply);
    return true;
}

// The GIO implementation behind Workspace::make. It has to be owned by a shared_ptr, because
// askFileManager takes a strong reference to keep the object alive until its answer arrives.
class GioWorkspace final : public Workspace, public std::enable_shared_from_this<GioWorkspace> {
public:
    explicit GioWorkspace(TerminalSetting terminal) : m_terminal(std::move(terminal)) {}

    // Asks GIO about the file on disk, on the caller's thread. A file that can't be queried gives
    // an absent result, without a reason.
    std::optional<std::string> contentTypeOfFile(const std::string& path) override {
        GFile* file = g_file_new_for_path(path.c_str());
        GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                            G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
        std::optional<std::string> result;
        if (info) {
            if (const char* type = g_file_info_get_content_type(info))
                result = type;
            g_object_unref(info);
        }
        g_object_unref(file);
        return result;
    }

    // Guesses from the name alone, with no data passed, so the file need not exist.
    std::optional<std::string> contentTypeOfName(const std::string& name) override {
        char* type = g_content_type_guess(name.c_str(), nullptr, 0, nullptr);
        if (!type)
            return std::nullopt;
        std::string result = type;
        g_free(type);
        return result;
    }

    // The default is looked up separately and may appear in the full list as well. Applications
    // without a desktop file are left out of both.
    ApplicationsForType applicationsForType(const std::string& contentType) override {
        ApplicationsForType result;
        if (GAppInfo* chosen = g_app_info_get_default_for_type(contentType.c_str(), FALSE)) {
            result.defaultApplication = workspaceApplicationOf(chosen);
            g_object_unref(chosen);
        }
        // The list and a reference to each element belong to the caller, so both are released
        // after the copies are made.
        GList* all = g_app_info_get_all_for_type(contentType.c_str());
        for (GList* entry = all; entry; entry = entry->next)
            if (auto application = workspaceApplicationOf(G_APP_INFO(entry->data)))
                result.all.push_back(std::move(*application));
        g_list_free_full(all, g_object_unref);
        return result;
    }

    std::vector<std::string> applicationFolders() override {
        std::vector<std::string> folders;
        // Adds a slash only where one is missing: "/usr/share" and "/usr/share/" both give
        // "/usr/share/applications/". Whether the folder exists is not checked.
        const auto add = [&](const char* data) {
            if (data && *data)
                folders.push_back(std::string(data) + (std::string(data).ends_with('/') ? "" : "/") +
                                  "applications/");
        };
        // The user's folder comes before the system ones. These strings belong to GLib and are not
        // freed.
        add(g_get_user_data_dir());
        for (const char* const* data = g_get_system_data_dirs(); data && *data; ++data)
            add(*data);
        return folders;
    }

    // Looks at the folder itself, not at subfolders. One that can't be opened gives an empty list,
    // so folders from applicationFolders that don't exist do no harm.
    std::vector<WorkspaceApplication> applicationsInFolder(const std::string& folder) override {
        std::vector<WorkspaceApplication> result;
        DIR* listing = ::opendir(folder.c_str());
        if (!listing)
            return result;
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name.starts_with('.') || !name.ends_with(".desktop"))
                continue;
            const std::string path = folder + (folder.ends_with('/') ? "" : "/") + name;
            result.push_back(describeDesktopEntry(path, name));
        }
        ::closedir(listing);
        return result;
    }

    void openWithDefaultApplications(const std::vector<std::string>& paths, Completion done) override {
        // The terminal setting is read here, on the calling thread; the task gets only the
        // resulting value and so needs no reference to this object.
        platform::ThreadPool::global().async([paths, terminal = terminal(), done = std::move(done)] {
            // Every path that failed, one line each.
            std::string failure;
            for (const auto& path : paths) {
                const auto error = launchDefaultApplication(path, terminal);
                // A failure doesn't stop the rest: if two of three paths fail, done gets two lines
                // with one line break between them. If none fails, or there are no paths, it gets
                // an empty text.
                if (error.empty())
                    continue;
                if (!failure.empty())
                    failure += '\n';
                failure += error;
            }
            platform::MainQueue::shared().async([done, failure] {
                if (done)
                    done(failure);
            });
        });
    }

    void openWithApplication(const std::string& application, const std::vector<std::string>& paths,
                             Completion done) override {
        // All paths go to one launch, so done gets a single message; the terminal setting is again
        // read before the task starts.
        platform::ThreadPool::global().async(
            [application, paths, terminal = terminal(), done = std::move(done)] {
                auto failure = launchApplication(application, paths, terminal);
                platform::MainQueue::shared().async([done, failure = std::move(failure)] {
                    if (done)
                        done(failure);
                });
            });
    }

    void openUri(const std::string& uri, Completion done) override {
        runThenComplete([uri] { return launchDefaultForUri(uri); }, std::move(done));
    }

    void composeMail(const std::string& address, const std::string& subject, Completion done) override {
        runThenComplete([address, subject] { return launchMailComposer(address, subject); }, std::move(done));
    }

    void showItems(const std::vector<std::string>& paths, Completion done,
                   WithoutFileManager withoutFileManager) override {
        askFileManager("ShowItems", paths, std::move(done), std::move(withoutFileManager));
    }

    void showItemProperties(const std::vector<std::string>& paths, Completion done,
                            WithoutFileManager withoutFileManager) override {
        askFileManager("ShowItemProperties", paths, std::move(done), std::move(withoutFileManager));
    }

private:
    // An empty setting function counts as no terminal set.
    std::optional<std::string> terminal() const { return m_terminal ? m_terminal() : std::nullopt; }

    // The file manager, else the fallback of the base class, back on the main thread.
    void askFileManager(const char* method, const std::vector<std::string>& paths, Completion done,
                        WithoutFileManager withoutFileManager) {
        // With no paths nothing is asked, and neither callback is called.
        if (paths.empty())
            return;
        auto self = shared_from_this();
        platform::ThreadPool::global().async([self, method, paths, done = std::move(done),
                                              withoutFileManager = std::move(withoutFileManager)] {
            const bool shown = callFileManager(method, paths);
            platform::MainQueue::shared().async([self, shown, paths, done, withoutFileManager] {
                // The base class is named explicitly: a plain showItems call would land in the
                // override and ask the file manager again. The fallback takes over done, so it is
                // not called here as well.
                if (!shown)
                    self->Workspace::showItems(paths, done, withoutFileManager);
                else if (done)
                    done({});
            });
        });
    }

    TerminalSetting m_terminal;
};

} // namespace

void Workspace::showItems(const std::vector<std::string>& paths, Completion done,
                          WithoutFileManager withoutFileManager) {
    if (paths.empty())
        return;
    // A given callback replaces opening the folder, and done then reports success at once, on the
    // calling thread.
    if (withoutFileManager) {
        withoutFileManager();
        if (done)
            done({});
        return;
    }
    // Only the first path counts: for "/home/a/x.txt" and "/tmp/y" this opens "/home/a". A bare
    // name such as "x.txt" has no parent, so "/" is opened.
    const auto folder = std::filesystem::path(paths.front()).parent_path().string();
    openWithDefaultApplications({folder.empty() ? std::string("/") : folder}, std::move(done));
}

void Workspace::showItemProperties(const std::vector<std::string>& paths, Completion done,
                                   WithoutFileManager withoutFileManager) {
    // Without a file manager there is no properties window, so the items are shown instead. The
    // qualified name keeps the call from reaching an override.
    Workspace::showItems(paths, std::move(done), std::move(withoutFileManager));
}

// make_shared sets up the ownership that shared_from_this relies on; the class is local to this
// file, so callers see only Workspace.
std::shared_ptr<Workspace> Workspace::make(TerminalSetting terminal) {
    return std::make_shared<GioWorkspace>(std::move(terminal));
}

} // namespace tovra
