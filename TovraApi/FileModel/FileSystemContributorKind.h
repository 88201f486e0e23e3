#pragma once

namespace tovra {

enum class FileSystemContributorKind {
    archive,
    remote,
    virtual_, // "virtual" is a keyword
    other,
};

} // namespace tovra
