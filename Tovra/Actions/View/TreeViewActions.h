#pragma once

#include "Tovra/FileSystems/DiskUsageNode.h"
#include "TovraApi/UI/Action.h"

#include <functional>
#include <optional>

namespace tovra {

class AsyncTaskQueue;
class Configuration;
class File;
class MutableListModel;

namespace Internal {

// Analyses "src", or the active pane's folder, on the task queue and opens the outcome in a new tab after
// the active one. A window or pane closed meanwhile, or an aborted task, opens nothing.
class TreeViewAction : public Action {
public:
    struct Environment {
        std::function<std::shared_ptr<AsyncTaskQueue>()> taskQueue;
        std::function<std::shared_ptr<Configuration>()> configuration;

        // The global context's.
        static Environment standard();
    };

    // With "src", or when the active pane's folder is not already such a view.
    bool isApplicable(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

protected:
    explicit TreeViewAction(Environment environment) : m_environment(std::move(environment)) {}
    // Whether folder lies on a view this action made.
    virtual bool isOwnView(const File& folder) const = 0;
    // The source folder: "src", else the active pane's folder.
    static std::optional<File> sourceOf(const ActionContext& context);

    Environment m_environment;
};

} // namespace Internal

// "core.flatten": every file below the folder in one flat list.
class FlattenAction final : public Internal::TreeViewAction {
public:
    explicit FlattenAction(Environment environment) : TreeViewAction(std::move(environment)) {}
    static const std::shared_ptr<FlattenAction>& shared();

    std::string id() const override { return "core.flatten"; }
    std::string name() const override { return "Flatten"; }
    ActionParameters parameters() const override;
    void apply(const ActionContext& context) const override;

    // When the active pane shows the root of a flattened view: flattens the view's folder again and shows
    // the new view in the same pane, the cursor on the same name, then calls rebuilt with the pane's model
    // once the new list is applied (not after an abort). False, doing nothing, for any other folder.
    bool rebuild(const ActionContext& context, std::function<void(MutableListModel&)> rebuilt) const;

protected:
    bool isOwnView(const File& folder) const override;
};

// "core.disk.usage": the folder tree with the summed sizes, largest first.
class AnalyzeDiskUsageAction final : public Internal::TreeViewAction {
public:
    explicit AnalyzeDiskUsageAction(Environment environment) : TreeViewAction(std::move(environment)) {}
    static const std::shared_ptr<AnalyzeDiskUsageAction>& shared();

    std::string id() const override { return "core.disk.usage"; }
    std::optional<std::string> deprecatedId() const override { return "core.dirstat"; }
    std::string name() const override { return "Analyze Disk Usage"; }
    std::string shortName() const override { return "Disk Usage"; }
    ActionParameters parameters() const override;
    void apply(const ActionContext& context) const override;

    // The tree of the whole file system from the analysis of source: every folder above it holds only the
    // next one and the analysed size; for "/" the analysis itself.
    static DiskUsageNode reroot(const Path& source, const DiskUsageNode& analysis);

protected:
    bool isOwnView(const File& folder) const override;
};

} // namespace tovra
