#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace tovra {

// One change a FileWatcher reports, with the absolute path text of the item that changed.
class FileWatcherEvent {
public:
    enum class Kind { create, modify, delete_, rename };

    FileWatcherEvent(Kind kind, std::string path) : m_kind(kind), m_path(std::move(path)) {}

    static FileWatcherEvent create(std::string path) { return {Kind::create, std::move(path)}; }
    static FileWatcherEvent modify(std::string path) { return {Kind::modify, std::move(path)}; }
    static FileWatcherEvent delete_(std::string path) { return {Kind::delete_, std::move(path)}; }
    static FileWatcherEvent rename(std::string path) { return {Kind::rename, std::move(path)}; }

    Kind kind() const { return m_kind; }
    // Every event carries its path; optional only because the interface says so.
    std::optional<std::string> path() const { return m_path; }

    bool operator==(const FileWatcherEvent&) const = default;

private:
    Kind m_kind;
    std::string m_path;
};

} // namespace tovra

// The case index as one byte, then the path text.
template <> struct std::hash<tovra::FileWatcherEvent> {
    std::size_t operator()(const tovra::FileWatcherEvent& event) const noexcept {
        const auto kind = static_cast<std::size_t>(static_cast<unsigned char>(event.kind()));
        return (kind * 0x9e3779b97f4a7c15ULL) ^ std::hash<std::string>()(event.path().value_or(""));
    }
};
