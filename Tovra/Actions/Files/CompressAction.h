#pragma once

#include "TovraApi/UI/Action.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovra {

class AsyncTaskQueue;
class Compressor;
class File;
class InputBox;
class LocalFileSystem;
class WeakActionContext;

// "core.compress": packs the active files (or "src") into a new archive. The name is asked in the active
// folder unless "target" gives the archive's path. The archive is written only through the first
// registered Compressor: a temporary file in the caches folder, the archive opened over it, the sources
// copied in, the finished file moved to the destination, the temporary file deleted, the panes that show
// the destination's folder put on it. Every link runs on the task queue.
class CompressAction final : public Action {
public:
    struct Environment {
        std::function<std::shared_ptr<AsyncTaskQueue>()> taskQueue;
        // Where the temporary file is made; null for the framework's local file system.
        std::function<std::shared_ptr<LocalFileSystem>()> localFileSystem;
        std::function<std::vector<std::shared_ptr<Compressor>>()> compressors;
        // "core.compress.completionSound".
        std::function<std::optional<std::string>()> completionSound;
    };

    // The global context's queue and configuration; the compressors from the given look-up.
    static Environment
    standardEnvironment(std::function<std::vector<std::shared_ptr<Compressor>>()> compressors);

    explicit CompressAction(Environment environment);

    std::string id() const override { return "core.compress"; }
    std::string name() const override { return "Compress"; }
    std::string menuName() const override { return "Compress\u2026"; }
    ActionParameters parameters() const override;
    // A current item in the active pane, or "src".
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

    // What the prompt offers: the one source's name with ".zip", or "Archive.zip".
    static std::string defaultArchiveName(const std::vector<File>& sources);
    // The prompt for the archive's name in folder; OK with text starts the chain.
    std::shared_ptr<InputBox> makePrompt(const WeakActionContext& context, std::vector<File> sources,
                                         const File& folder) const;
    // Starts the chain of tasks that writes sources into an archive at destination.
    void compress(const WeakActionContext& context, std::vector<File> sources, const File& destination) const;

private:
    static void start(const Environment& environment, const WeakActionContext& context,
                      std::vector<File> sources, const File& destination);

    Environment m_environment;
};

} // namespace tovra
