#pragma once

#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/FileIterator.h"

namespace tovra {

// A listing that could not be made: every next() throws the error.
class ErrorFileIterator final : public FileIterator {
public:
    explicit ErrorFileIterator(TovraError error) : m_error(std::move(error)) {}

    std::optional<File> next() override { throw m_error; }
    void dispose() override {}

    const TovraError& error() const { return m_error; }

private:
    TovraError m_error;
};

} // namespace tovra
