/*
 * Turns command-line arguments into a request to open paths or windows, carries it as one line of
 * JSON, and acts on it. fromArguments() makes every path absolute, because the process that
 * handles the request may have another working directory. encode() and decode() are counterparts
 * and must agree on the version, keys and option names. handle() finally picks one of three ways
 * to open.
 */
#include "Tovra/Shell/InstanceRequest.h"

#include "Tovra/State/DefaultsJson.h"
#include "TovraApi/FileModel/Path.h"

#include <cstddef>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>
#include <unistd.h>

namespace tovra {

// Every element is treated as an option or a path, so the program name must not be in the list. An
// unknown option rejects the whole request, and the error text is written only in that case.
std::optional<InstanceRequest> InstanceRequest::fromArguments(const std::vector<std::string>& arguments,
                                                              QString* error) {
    InstanceRequest request;
    bool optionsEnded = false;
    for (const auto& argument : arguments) {
        // After the first "--" everything is a path: "-- --new-window" asks for a file of that
        // name, and a second "--" is a path too.
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument == "--new-window") {
            request.newWindow = true;
        } else if (!optionsEnded && argument == "--existing-tab") {
            request.existingTab = true;
        } else if (!optionsEnded && argument.starts_with('-')) {
            if (error)
                *error = "Unknown option " + QString::fromLocal8Bit(argument.c_str());
            // A single "-" also ends up here, as it starts with a dash.
            return std::nullopt;
        } else if (!argument.empty() && argument.find('\0') == std::string::npos) {
            // Empty arguments and those with an embedded NUL, which no file name can contain, are
            // dropped without an error.
            std::string absolute = argument;
            if (!absolute.starts_with('/')) {
                // With a null buffer getcwd allocates the result, hence the free below, which
                // accepts null as well. If the folder cannot be determined, the path is taken from
                // the root.
                char* cwd = ::getcwd(nullptr, 0);
                absolute = std::string(cwd ? cwd : "/") + "/" + argument;
                std::free(cwd);
            }
            request.paths.push_back(Path::get(absolute).rawValue());
        }
    }
    return request;
}

OpenWindowOptions InstanceRequest::options() const {
    OpenWindowOptions options;
    if (newWindow)
        options.insert(OpenWindowOptions::newWindow);
    if (existingTab)
        options.insert(OpenWindowOptions::reuseCurrentTab);
    return options;
}

QByteArray InstanceRequest::encode() const {
    nlohmann::json paths = nlohmann::json::array();
    // The paths member needs this-> because the local JSON array has the same name.
    for (const auto& path : this->paths)
        paths.push_back(DefaultsJson::encode(DefaultsValue(path)));
    nlohmann::json options = nlohmann::json::array();
    if (newWindow)
        options.push_back("new-window");
    if (existingTab)
        options.push_back("existing-tab");
    const nlohmann::json object{{"version", version}, {"paths", paths}, {"options", options}};
    // dump() without indentation escapes line breaks inside strings, so the added "\n" is the only
    // one and marks the end of the request.
    return QByteArray::fromStdString(object.dump() + "\n");
}

std::optional<InstanceRequest> InstanceRequest::decode(const QByteArray& line) {
    const auto json = DefaultsJson::parse(std::string_view(line.constData(), std::size_t(line.size())));
    if (!json.is_object())
        return std::nullopt;
    const auto versionValue = json.find("version");
    // The type test matters because the JSON library compares numbers by value, so a version
    // written as 1.0 would equal 1.
    if (versionValue == json.end() || !versionValue->is_number_integer() || *versionValue != version)
        return std::nullopt;
    InstanceRequest request;
    // A missing list counts as empty, but one of the wrong type rejects the request.
    if (const auto paths = json.find("paths"); paths != json.end()) {
        if (!paths->is_array())
            return std::nullopt;
        for (const auto& element : *paths) {
            const auto value = DefaultsJson::decode(element);
            const auto* text = value ? value->get<std::string>() : nullptr;
            // One element that is not text or not absolute rejects the whole request, so no
            // partial list of paths is opened.
            if (!text || !text->starts_with('/'))
                return std::nullopt;
            request.paths.push_back(*text);
        }
    }
    if (const auto options = json.find("options"); options != json.end()) {
        if (!options->is_array())
            return std::nullopt;
        // Unknown options are skipped here, unlike on the command line, so a request with an extra
        // option still decodes.
        for (const auto& option : *options) {
            if (option == "new-window")
                request.newWindow = true;
            else if (option == "existing-tab")
                request.existingTab = true;
        }
    }
    return request;
}

// Paths take precedence, and a wish for a new window then travels in the options. Without paths,
// existingTab alone has no effect and leads to reopen().
void InstanceRequestHandler::handle(const InstanceRequest& request) {
    if (!request.paths.empty())
        openFiles(request.paths, request.options());
    else if (request.newWindow)
        openNewWindow();
    else
        reopen();
}

} // namespace tovra
