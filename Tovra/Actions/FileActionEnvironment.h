#pragma once

#include <functional>
#include <memory>

class QMessageBox;

namespace tovra {

class AsyncTaskQueue;
class Configuration;

// What the file actions reach outside themselves: the task queue, the configuration and the modal run of
// a confirmation (the index of the pressed button, -1 for none).
struct FileActionEnvironment {
    std::function<std::shared_ptr<AsyncTaskQueue>()> taskQueue;
    std::function<std::shared_ptr<Configuration>()> configuration;
    std::function<int(QMessageBox&)> runAlert;

    // The global context's queue and configuration, alerts run with Alerts::run.
    static FileActionEnvironment standard();
};

} // namespace tovra
