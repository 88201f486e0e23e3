#pragma once

#include <QApplication>
#include <chrono>
#include <functional>

namespace tovra {

// How long start-up took: from the process's start to the end of the first main window's first paint.
namespace StartupTime {

// Since the kernel started this process (/proc/self/stat), in the kernel's clock-tick resolution.
std::chrono::milliseconds sinceProcessStart();

// Calls done once, on the main thread, right after the first paint of a main window has finished.
void afterFirstMainWindowPaint(QApplication& app, std::function<void()> done);

} // namespace StartupTime

} // namespace tovra
