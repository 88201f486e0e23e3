/*
 * Stands in for the desktop in tests of opening files: types are derived from names, applications
 * come from maps that the test fills, and launches are noted as text rather than carried out.
 * Query and launch records grow until the test clears them.
 */
#pragma once

#include "Tovra/Config/Workspace.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tovra::test {

// Content types by file extension; applications by content type; records every question.
class OpenWithFakeWorkspace final : public Workspace {
public:
    // The completion is not called, so a test must not wait for it.
    void openWithDefaultApplications(const std::vector<std::string>&, Completion) override {}
    void openWithApplication(const std::string& application, const std::vector<std::string>& paths,
                             Completion done) override {
        std::string call = application;
        for (const auto& path : paths)
            call += " " + path;
        launches.push_back(call);
        // Answers before the call returns, once the launch is recorded, so a failing launch
        // appears in the list too.
        done(launchFailure);
    }
    std::optional<std::string> contentTypeOfFile(const std::string& path) override {
        fileQueries.push_back(path);
        return typeOf(path);
    }
    std::optional<std::string> contentTypeOfName(const std::string& name) override {
        nameQueries.push_back(name);
        return typeOf(name);
    }
    ApplicationsForType applicationsForType(const std::string& type) override {
        ++typeQueries;
        const auto found = byType.find(type);
        return found == byType.end() ? ApplicationsForType{} : found->second;
    }
    std::vector<std::string> applicationFolders() override { return folders; }
    std::vector<WorkspaceApplication> applicationsInFolder(const std::string& folder) override {
        // An unknown folder gives an empty list and is added to the map by the lookup.
        return inFolder[folder];
    }

    std::map<std::string, ApplicationsForType> byType;
    std::vector<std::string> folders{"/apps/", "/usr/apps/"};
    std::map<std::string, std::vector<WorkspaceApplication>> inFolder;
    std::vector<std::string> fileQueries;
    std::vector<std::string> nameQueries;
    std::vector<std::string> launches;
    // What every launch answers; empty for success.
    std::string launchFailure;
    int typeQueries = 0;

private:
    // Takes what follows the last dot of the whole text: "a.tar.gz" gives "type/gz", "a." gives
    // "type/", and a name without a dot has no type.
    static std::optional<std::string> typeOf(const std::string& name) {
        const auto dot = name.rfind('.');
        if (dot == std::string::npos)
            return std::nullopt;
        return "type/" + name.substr(dot + 1);
    }
};

} // namespace tovra::test
