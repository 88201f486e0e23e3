#pragma once

#include "TovraApi/Plugins/Service.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovra {

// An application as the workspace knows it: the path of its desktop entry, the name it shows and the
// name or path of its icon.
struct WorkspaceApplication {
    std::string path;
    std::string title;
    std::string iconName;

    bool operator==(const WorkspaceApplication& other) const { return path == other.path; }
};

// The applications registered for a content type.
struct ApplicationsForType {
    std::optional<WorkspaceApplication> defaultApplication;
    std::vector<WorkspaceApplication> all;
};

// The one road to other programs: local files to their type's default application. Never runs a file
// itself and never goes through a shell. A failure's text names the files and the application.
class Workspace : public Service {
public:
    // An empty text for success, else what went wrong; called on the main thread. May be empty.
    using Completion = std::function<void(const std::string& error)>;

    // Reads no configuration.
    void reloadConfiguration() override {}

    // Opens each local path with the default application of its content type, off the main thread. The
    // error names every path that failed, one line each.
    virtual void openWithDefaultApplications(const std::vector<std::string>& paths, Completion done) = 0;

    // Opens the local paths in one run of the application: the path of a desktop entry (launched through
    // GIO) or of an executable (started detached with the paths as its arguments).
    virtual void openWithApplication(const std::string& application, const std::vector<std::string>& paths,
                                     Completion done) = 0;

    // The content type of a local file, from its name and contents; absent when it can't be read.
    virtual std::optional<std::string> contentTypeOfFile(const std::string&) { return std::nullopt; }
    // The content type a file of that name would have, from the name alone.
    virtual std::optional<std::string> contentTypeOfName(const std::string&) { return std::nullopt; }
    virtual ApplicationsForType applicationsForType(const std::string&) { return {}; }
    // The folders that hold desktop entries, each ending in "/", the user's own first.
    virtual std::vector<std::string> applicationFolders() { return {}; }
    // The desktop entries directly in a folder, without hidden names, in listing order; titled by their
    // Name, else by the file name without ".desktop". A folder that can't be listed gives none.
    virtual std::vector<WorkspaceApplication> applicationsInFolder(const std::string&) { return {}; }
    // Opens the address (an https page …) with the default handler of its scheme, off the main thread.
    virtual void openUri(const std::string& uri, Completion done) {
        if (done)
            done("Can't open " + uri);
    }

    // Starts a new mail to the address with the subject through xdg-email, off the main thread, when
    // xdg-email is on PATH and a "mailto" handler is set; otherwise done() gets the reason.
    virtual void composeMail(const std::string&, const std::string&, Completion done) {
        if (done)
            done("Mail can't be written here");
    }
    // What shows the paths when no file manager answers on the session bus: Tovra's own pane.
    using WithoutFileManager = std::function<void()>;
    // Shows the local paths selected in the desktop's file manager; without one, runs withoutFileManager
    // (then done() without an error), or, when that is empty, opens the first path's folder with its
    // default application.
    virtual void showItems(const std::vector<std::string>& paths, Completion done,
                           WithoutFileManager withoutFileManager);
    // Shows the file manager's information windows of the local paths; without a file manager, as
    // showItems.
    virtual void showItemProperties(const std::vector<std::string>& paths, Completion done,
                                    WithoutFileManager withoutFileManager);

    // The terminal application setting ("environment.terminal" as resolved): a desktop entry's path or a
    // program; absent or empty when there is none. Called on the main thread.
    using TerminalSetting = std::function<std::optional<std::string>()>;

    // The GIO workspace. Desktop entries that run in a terminal start through the terminal setting.
    static std::shared_ptr<Workspace> make(TerminalSetting terminal = {});
};

} // namespace tovra
