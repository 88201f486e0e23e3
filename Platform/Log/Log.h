#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogLevel { Debug, Info, Warning, Error };

std::string_view logLevelName(LogLevel level); // "debug", "info", "warning", "error"

// Receives finished log lines. The text is plain: never used as a format string.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(LogLevel level, std::string_view text) = 0;
};

// Writes "tovra: <text>" lines to stderr; debug lines only when TOVRA_DEBUG is set.
class StderrLogSink final : public LogSink {
public:
    void write(LogLevel level, std::string_view text) override;
};

// Keeps every line, for tests.
class CapturingLogSink final : public LogSink {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    void write(LogLevel level, std::string_view text) override;
    std::vector<Line> lines() const;
    std::vector<std::string> texts() const;
    bool contains(std::string_view text) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<Line> m_lines;
};

// Replaces the process-wide sink and gives back the previous one. nullptr restores stderr.
std::shared_ptr<LogSink> setLogSink(std::shared_ptr<LogSink> sink);

void log(LogLevel level, std::string_view text);
inline void logDebug(std::string_view text) {
    log(LogLevel::Debug, text);
}
inline void logInfo(std::string_view text) {
    log(LogLevel::Info, text);
}
inline void logWarning(std::string_view text) {
    log(LogLevel::Warning, text);
}
inline void logError(std::string_view text) {
    log(LogLevel::Error, text);
}

// Installs a capturing sink for the lifetime of the object and restores the previous one after.
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
    CapturingLogSink& sink() { return *m_sink; }

private:
    std::shared_ptr<CapturingLogSink> m_sink;
    std::shared_ptr<LogSink> m_previous;
};

} // namespace platform
