#pragma once

#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/Compressor.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace tovra::test {

// Hands out an in-memory file system as the archive and notes the files it was opened on; throws the
// errors in throws first, one per call.
class RecordingCompressor final : public Compressor {
public:
    std::shared_ptr<TestFileSystem> archive = TestFileSystem::make();
    std::vector<std::string> opened;
    std::deque<TovraError> throws;

    std::shared_ptr<FileSystem> open(const File& file) override {
        opened.push_back(file.path().rawValue());
        if (!throws.empty()) {
            auto error = throws.front();
            throws.pop_front();
            throw error;
        }
        return archive;
    }
};

// The names in a folder on disk, sorted; none when it does not exist.
inline std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace tovra::test
