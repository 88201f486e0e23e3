/*
 * Hands out a folder's entries one per call from a directory stream opened on demand. The stream,
 * the saved error number and the done flag carry the state between calls: no stream and not done
 * means the next call tries to open. Once done is set, calls return nothing without touching the
 * folder.
 */
#include "Tovra/FileSystems/LocalFileIterator.h"

#include "TovraApi/Errors/POSIXErrors.h"

#include <cerrno>
#include <cstring>

namespace tovra {

LocalFileIterator::LocalFileIterator(std::shared_ptr<FileSystem> fileSystem, Path path,
                                     std::shared_ptr<const LocalSystemCalls> calls)
    : m_fileSystem(std::move(fileSystem)), m_path(std::move(path)), m_calls(std::move(calls)) {}

LocalFileIterator::~LocalFileIterator() {
    closeStream();
}

void LocalFileIterator::closeStream() {
    if (m_stream) {
        ::closedir(m_stream);
        m_stream = nullptr;
    }
}

std::optional<File> LocalFileIterator::next() {
    if (m_isDone)
        return std::nullopt;
    if (!m_stream) {
        DIR* stream = ::opendir(m_path.fileSystemRepresentation().data());
        if (!stream) {
            m_errorNumber = errno;
            if (m_errorNumber == 0)
                throw POSIXErrors::of<ENOENT>();
            throw TovraError::posixRaw(m_errorNumber);
        }
        // An earlier open failed with this number: the new stream is dropped and that error ends
        // the listing.
        if (m_errorNumber != 0) {
            ::closedir(stream);
            m_isDone = true;
            throw TovraError::posixRaw(m_errorNumber);
        }
        m_stream = stream;
    }
    for (;;) {
        // readdir returns null both at the end and on failure; only errno, cleared first, tells
        // them apart.
        errno = 0;
        const dirent* entry = m_calls->readdir(m_stream);
        if (!entry) {
            const int error = errno;
            closeStream();
            m_isDone = true;
            if (error != 0)
                throw TovraError::posixRaw(error);
            return std::nullopt;
        }
        const std::string_view name(entry->d_name, ::strlen(entry->d_name));
        if (name == "." || name == "..")
            continue;
        return File(m_fileSystem, m_path.appendingComponent(name), nullptr);
    }
}

void LocalFileIterator::dispose() {
    m_isDone = true;
    closeStream();
}

} // namespace tovra
