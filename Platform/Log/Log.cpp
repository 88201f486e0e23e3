/*
 * Sends log messages to one process-wide sink, stderr unless another is installed. log() copies
 * the sink pointer under the slot's lock and writes after releasing it, so a sink being replaced
 * lives until its last write returns. The capturing sink guards its lines with a mutex of its own,
 * and a scoped capture swaps it in and later puts the previous sink back.
 */
#include "Platform/Log/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace platform {

std::string_view logLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug:
        return "debug";
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    // Reached only by a value outside the enumeration.
    return "info";
}

void StderrLogSink::write(LogLevel level, std::string_view text) {
    // Read once, at the first write; changing the variable later has no effect.
    static const bool debug = std::getenv("TOVRA_DEBUG") != nullptr;
    if (level == LogLevel::Debug && !debug)
        return;
    std::string line = "tovra: ";
    // A warning "disk full" becomes "tovra: warning: disk full", while an info line has no level
    // name.
    if (level == LogLevel::Warning || level == LogLevel::Error) {
        line += logLevelName(level);
        line += ": ";
    }
    line += text;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr); // one write, so lines of threads do not interleave
}

void CapturingLogSink::write(LogLevel level, std::string_view text) {
    std::lock_guard lock(m_mutex);
    m_lines.push_back({level, std::string(text)});
}

std::vector<CapturingLogSink::Line> CapturingLogSink::lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
}

std::vector<std::string> CapturingLogSink::texts() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> texts;
    for (const auto& line : m_lines)
        texts.push_back(line.text);
    return texts;
}

bool CapturingLogSink::contains(std::string_view text) const {
    std::lock_guard lock(m_mutex);
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [&](const Line& line) { return line.text.find(text) != std::string::npos; });
}

void CapturingLogSink::clear() {
    std::lock_guard lock(m_mutex);
    m_lines.clear();
}

namespace {

struct SinkSlot {
    std::mutex mutex;
    std::shared_ptr<LogSink> sink = std::make_shared<StderrLogSink>();
};

SinkSlot& slot() {
    static SinkSlot* s = new SinkSlot; // never destroyed: threads may log while the process exits
    return *s;
}

} // namespace

std::shared_ptr<LogSink> setLogSink(std::shared_ptr<LogSink> sink) {
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    // Moved out and returned, so the old sink is not destroyed while the lock is held.
    auto previous = std::move(s.sink);
    s.sink = sink ? std::move(sink) : std::make_shared<StderrLogSink>();
    return previous;
}

void log(LogLevel level, std::string_view text) {
    std::shared_ptr<LogSink> sink;
    {
        auto& s = slot();
        std::lock_guard lock(s.mutex);
        sink = s.sink;
    }
    // Outside the lock, so a sink may itself call log() or setLogSink() without deadlock.
    sink->write(level, text);
}

ScopedLogCapture::ScopedLogCapture()
    : m_sink(std::make_shared<CapturingLogSink>()), m_previous(setLogSink(m_sink)) {}

ScopedLogCapture::~ScopedLogCapture() {
    // Restores whatever was installed at construction, so nested captures must end in reverse
    // order.
    setLogSink(std::move(m_previous));
}

} // namespace platform
