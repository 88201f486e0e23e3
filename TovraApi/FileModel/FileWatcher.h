#pragma once

#include "TovraApi/FileModel/FileWatcherEvent.h"
#include "TovraApi/Util/Disposable.h"

#include <functional>

namespace tovra {

// A running watch started by FileSystem::watch. After stop() (or dispose()) the handler is not called
// again; stopping again does nothing.
//
// When the source of events lost some (its queue overflowed, a folder could not be watched), the
// handler gets modify(watched path), whatever the mode and past any filter of the mode: anything below
// the watched path may have changed.
class FileWatcher : public Disposable {
public:
    virtual void stop() = 0;
};

// Called once per change, on a thread of the watching file system's choice.
using FileWatchHandler = std::function<void(FileWatcher& watcher, const FileWatcherEvent& event)>;

} // namespace tovra
