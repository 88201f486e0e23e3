#pragma once

#include <cstdint>
#include <span>

namespace tovra {

// Writes a file's bytes. A writer hands its whole content to one write() and then calls close() once,
// also after a failed write.
class FileOutputStream {
public:
    virtual ~FileOutputStream() = default;

    // data may be empty. Throws TovraError.
    virtual void write(std::span<const std::uint8_t> data) = 0;
    // Releases what the stream holds; may fail (throws TovraError), for instance when the data cannot
    // be made durable.
    virtual void close() = 0;
    // The open descriptor of a stream over a local file, for copying between descriptors in the kernel and
    // making the content durable; -1 for any other stream. Still owned by the stream.
    virtual int nativeHandle() const { return -1; }
};

} // namespace tovra
