#pragma once

#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/File.h"

#include <optional>

namespace tovra {

// One step of a walk: a file, a folder entered or left, or a failure.
class RecursiveFileIteratorEntry {
public:
    enum class Kind {
        file,            // an item that is not a folder
        folder,          // a folder, before anything inside it
        folderPostOrder, // the same folder, after everything inside it
        folderError,     // a folder that cannot be read, with the reason
        error,           // a failure not tied to a file
    };

    static RecursiveFileIteratorEntry file(File file) { return {Kind::file, std::move(file), {}}; }
    static RecursiveFileIteratorEntry folder(File file) { return {Kind::folder, std::move(file), {}}; }
    static RecursiveFileIteratorEntry folderPostOrder(File file) {
        return {Kind::folderPostOrder, std::move(file), {}};
    }
    static RecursiveFileIteratorEntry folderError(File file, TovraError error) {
        return {Kind::folderError, std::move(file), std::move(error)};
    }
    static RecursiveFileIteratorEntry error(TovraError error) { return {Kind::error, {}, std::move(error)}; }

    Kind kind() const { return m_kind; }
    // Present for every kind but error.
    const std::optional<File>& file() const { return m_file; }
    // Present for folderError and error.
    const std::optional<TovraError>& error() const { return m_error; }

    bool operator==(const RecursiveFileIteratorEntry&) const = default;

private:
    RecursiveFileIteratorEntry(Kind kind, std::optional<File> file, std::optional<TovraError> error)
        : m_kind(kind), m_file(std::move(file)), m_error(std::move(error)) {}

    Kind m_kind;
    std::optional<File> m_file;
    std::optional<TovraError> m_error;
};

} // namespace tovra
