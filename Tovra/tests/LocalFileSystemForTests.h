#pragma once

#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "TovraApi/FileModel/LocalFileSystem.h"

#include <filesystem>
#include <memory>

namespace tovra::test {

// Following links asks the framework's local file system (for alias files): the real one, installed once
// for the whole test program, on the main thread.
inline void installLocalFileSystem() {
    static const bool installed = [] {
        Internal::setLocalFileSystem(std::make_shared<LocalFileSystemImpl>(
            Path::get(std::filesystem::temp_directory_path().string()), LocalFileSystemImpl::Options{}));
        return true;
    }();
    (void)installed;
}

} // namespace tovra::test
