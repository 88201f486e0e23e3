#pragma once

#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/UI/OpenWithHandler.h"
#include "TovraApi/UI/WeakActionContext.h"

#include <memory>
#include <vector>

namespace tovra {

// What an "Open With" item keeps to run later: its files, the weak context of the menu and its handler.
struct OpenWithMenuData {
    std::vector<FileInfo> infos;
    WeakActionContext context;
    std::shared_ptr<OpenWithHandler> handler;

    void run() const {
        if (handler)
            handler->apply(infos, context);
    }
};

} // namespace tovra
