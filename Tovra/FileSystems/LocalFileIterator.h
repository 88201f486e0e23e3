#pragma once

#include "Tovra/FileSystems/LocalSystemCalls.h"
#include "TovraApi/FileModel/FileIterator.h"

#include <dirent.h>
#include <memory>

namespace tovra {

// The entries of one local folder, in the order the folder hands them out, "." and ".." left out. Names
// are taken as bytes. The folder is opened at the first next(); the handle is closed at the end of the
// listing, at a failure, at dispose() and when the iterator goes away.
class LocalFileIterator final : public FileIterator {
public:
    LocalFileIterator(std::shared_ptr<FileSystem> fileSystem, Path path,
                      std::shared_ptr<const LocalSystemCalls> calls = LocalSystemCalls::standard());
    ~LocalFileIterator() override;

    // Throws the POSIX error of a folder that cannot be opened (each later call tries again, and an
    // open that then works still fails with the first error, once), and of a read that fails midway,
    // which also ends the listing.
    std::optional<File> next() override;
    void dispose() override;

private:
    void closeStream();

    std::shared_ptr<FileSystem> m_fileSystem;
    Path m_path;
    std::shared_ptr<const LocalSystemCalls> m_calls;
    DIR* m_stream = nullptr;
    int m_errorNumber = 0;
    bool m_isDone = false;
};

} // namespace tovra
