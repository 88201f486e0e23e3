#pragma once

#include <string>

namespace tovra {

// What File and FileInfo share: a file system and a path. Derived provides fileSystem() (a
// std::shared_ptr<FileSystem>) and path(); this adds the answers that follow from them. Include
// FileSystem.h to call isLocal() and isRoot().
template <class Derived> class FileProtocol {
public:
    std::string name() const { return derived().path().name(); }
    std::string pathExtension() const { return derived().path().pathExtension(); }
    std::string nameWithoutPathExtension() const { return derived().path().nameWithoutPathExtension(); }

    bool isLocal() const { return derived().fileSystem()->isLocal(); }
    // At the file system's root, which is not always "/".
    bool isRoot() const { return derived().path() == derived().fileSystem()->root().path(); }

private:
    const Derived& derived() const { return static_cast<const Derived&>(*this); }
};

} // namespace tovra
