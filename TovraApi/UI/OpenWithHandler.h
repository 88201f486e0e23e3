#pragma once

#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/UI/OpenWithHandlerPriority.h"

#include <optional>
#include <string>
#include <vector>

class QIcon;

namespace tovra {

class WeakActionContext;

// An entry of the "Open With" menu of the selected files.
class OpenWithHandler {
public:
    virtual ~OpenWithHandler() = default;

    // The entry's menu title.
    virtual std::string name() const = 0;
    // None unless the handler has one.
    virtual std::optional<QIcon> icon() const;
    virtual OpenWithHandlerPriority priority() const { return OpenWithHandlerPriority::high; }
    // Opens the files.
    virtual void apply(const std::vector<FileInfo>& infos, const WeakActionContext& context) = 0;
};

} // namespace tovra
