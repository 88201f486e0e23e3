#pragma once

#include "Tovra/Actions/FileActionEnvironment.h"
#include "Tovra/Actions/Open/FileCaching.h"
#include "TovraApi/UI/Action.h"

#include <functional>
#include <memory>
#include <vector>

namespace tovra {

class FileSystemContributor;

// "core.extract": unpacks each active archive into a new folder beside it named after it without its
// extension (a free variant when taken): invents the names, caches the archives locally, opens them through
// the archive contributors and copies their roots in one copy task. Cached copies are removed at the end.
class ExtractAction final : public Action {
public:
    struct Environment {
        FileActionEnvironment files;
        // The registered file-system contributors, in registration order.
        std::function<std::vector<std::shared_ptr<FileSystemContributor>>()> contributors;
        std::shared_ptr<FileCaching> caching;
    };

    explicit ExtractAction(Environment environment) : m_environment(std::move(environment)) {}

    std::string id() const override { return "core.extract"; }
    std::string name() const override { return "Extract"; }
    // Every active item is opened by an archive contributor.
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

private:
    Environment m_environment;
};

} // namespace tovra
