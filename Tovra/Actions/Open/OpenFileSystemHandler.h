#pragma once

#include "Tovra/Actions/Open/FileCaching.h"
#include "Tovra/Actions/Open/UpdateFileSystemOriginRoutine.h"
#include "TovraApi/UI/OpenWithHandler.h"

#include <functional>
#include <memory>
#include <vector>

namespace tovra {

class FileSystemContributor;

// The Open With entry of a file-system contributor ("Show Archive Contents"): the one file, made local
// first when it is not, is shown in the pane as the file system the first accepting contributor opens.
class OpenFileSystemHandler final : public OpenWithHandler {
public:
    struct Environment {
        UpdateFileSystemOriginRoutine::Environment watching;
        std::shared_ptr<FileCaching> caching;
        std::function<std::vector<std::shared_ptr<FileSystemContributor>>()> contributors;

        // The global context's queue, copying caching, the registered contributors.
        static Environment standard();
    };

    OpenFileSystemHandler(std::shared_ptr<FileSystemContributor> contributor, Environment environment);

    // The contributor's title and icon.
    std::string name() const override;
    std::optional<QIcon> icon() const override;
    OpenWithHandlerPriority priority() const override { return OpenWithHandlerPriority::high; }
    // One file only; the contributor is chosen anew, and none accepting it does nothing.
    void apply(const std::vector<FileInfo>& infos, const WeakActionContext& context) override;

private:
    std::shared_ptr<FileSystemContributor> m_contributor;
    Environment m_environment;
};

} // namespace tovra
