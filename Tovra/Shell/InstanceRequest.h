#pragma once

#include "Tovra/Shell/OpenWindowOptions.h"

#include <QByteArray>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

namespace tovra {

// What a second start of the program asks of the running instance: `tovra [--new-window]
// [--existing-tab] [PATH…]`. On the wire one line of JSON: {"version": 1, "paths": […], "options": […]},
// paths absolute and coded as the user-defaults store codes text (a string, or {"$text": base64} for
// bytes that are not UTF-8), options "new-window" and "existing-tab".
struct InstanceRequest {
    static constexpr int version = 1;

    std::vector<std::string> paths;
    bool newWindow = false;
    bool existingTab = false;

    // The request of the program's arguments as bytes (without the program name); relative paths are
    // resolved against the working directory. Absent, with a message, for an unknown option.
    static std::optional<InstanceRequest> fromArguments(const std::vector<std::string>& arguments,
                                                        QString* error = nullptr);

    OpenWindowOptions options() const;
    // The JSON text followed by a line feed.
    QByteArray encode() const;
    // Absent for anything but an object of this version with well-formed members.
    static std::optional<InstanceRequest> decode(const QByteArray& line);

    bool operator==(const InstanceRequest&) const = default;
};

// Receives the requests of later starts, on the main thread.
class InstanceRequestHandler {
public:
    virtual ~InstanceRequestHandler() = default;
    // Paths to open; options are the request's, to be joined with the launch-options file.
    virtual void openFiles(const std::vector<std::string>& paths, OpenWindowOptions options) = 0;
    // The program was started again without paths: bring the windows back.
    virtual void reopen() = 0;
    // "--new-window" without paths: a new default window.
    virtual void openNewWindow() = 0;

    // Calls the operation the request asks for.
    void handle(const InstanceRequest& request);
};

} // namespace tovra
