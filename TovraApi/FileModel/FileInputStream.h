#pragma once

#include <cstdint>
#include <span>

namespace tovra {

// Reads a file's bytes. A reader calls read() until it gives 0 and then close() once, also after a
// failed read.
class FileInputStream {
public:
    virtual ~FileInputStream() = default;

    // Places up to target.size() bytes at the start of target and gives their number; 0 marks the end.
    // Throws TovraError.
    virtual std::int64_t read(std::span<std::uint8_t> target) = 0;
    // Releases what the stream holds. Cannot fail.
    virtual void close() noexcept = 0;
    // The open descriptor of a stream over a local file, for copying between descriptors in the kernel;
    // -1 for any other stream. Still owned by the stream.
    virtual int nativeHandle() const { return -1; }
};

} // namespace tovra
