#pragma once

// Reading what SpawnRecorder wrote, for tests of every route that starts another program.

#include "Platform/tests/WaitLimit.h"

#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform::test {

struct SpawnRecord {
    std::string workingFolder;
    std::vector<std::string> argv;
    std::vector<std::string> environment;

    // The value of NAME in the environment; absent when it is not set.
    std::optional<std::string> variable(const std::string& name) const {
        for (const auto& entry : environment)
            if (entry.starts_with(name + "="))
                return entry.substr(name.size() + 1);
        return std::nullopt;
    }
};

// Copies the recorder to path (made executable): starting path records into path + ".record".
inline void placeSpawnRecorder(const std::string& recorder, const std::string& path) {
    std::filesystem::copy_file(recorder, path, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// The record of the recorder copy at path, once it is there (polled; pump runs between looks, e.g. to
// drain a main queue); removed for the next start. Absent when nothing came within the hang guard.
inline std::optional<SpawnRecord> awaitSpawnRecord(const std::string& path,
                                                   const std::function<void()>& pump = nullptr,
                                                   std::chrono::milliseconds guard = waitLimit) {
    const std::string file = path + ".record";
    const auto deadline = std::chrono::steady_clock::now() + guard;
    while (!std::filesystem::exists(file)) {
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        if (pump)
            pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    std::size_t arguments = 0;
    std::size_t variables = 0;
    if (std::sscanf(text.c_str(), "%zu %zu", &arguments, &variables) != 2)
        return std::nullopt;
    std::size_t at = text.find('\n') + 1;
    const auto field = [&]() -> std::string {
        const std::size_t colon = text.find(':', at);
        const std::size_t length = std::stoul(text.substr(at, colon - at));
        at = colon + 1 + length;
        return text.substr(colon + 1, length);
    };
    SpawnRecord record;
    record.workingFolder = field();
    for (std::size_t i = 0; i < arguments; ++i)
        record.argv.push_back(field());
    for (std::size_t i = 0; i < variables; ++i)
        record.environment.push_back(field());
    return record;
}

// Processes of ours that ended and were not collected.
inline int zombieChildren() {
    int found = 0;
    DIR* proc = ::opendir("/proc");
    while (const dirent* entry = proc ? ::readdir(proc) : nullptr) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        char state = 0;
        long parent = 0;
        std::sscanf(line.c_str() + line.rfind(')') + 2, "%c %ld", &state, &parent);
        found += state == 'Z' && parent == ::getpid();
    }
    if (proc)
        ::closedir(proc);
    return found;
}

// Processes of ours named name (as the kernel names them, a script by its file), running or ended and not
// collected.
inline int childrenNamed(const std::string& name) {
    int found = 0;
    DIR* proc = ::opendir("/proc");
    while (const dirent* entry = proc ? ::readdir(proc) : nullptr) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        const auto open = line.npos;
        if (!std::getline(stat, line) || line.find('(') == open || line.rfind(')') == open)
            continue;
        const auto from = line.find('(') + 1;
        const auto to = line.rfind(')');
        long parent = 0;
        char state = 0;
        std::sscanf(line.c_str() + to + 2, "%c %ld", &state, &parent);
        found += parent == ::getpid() && line.compare(from, to - from, name) == 0;
    }
    if (proc)
        ::closedir(proc);
    return found;
}

} // namespace platform::test
