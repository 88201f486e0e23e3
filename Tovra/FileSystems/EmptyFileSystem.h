#pragma once

#include "Tovra/FileSystems/ReadOnlyFileSystem.h"
#include "TovraApi/Util/LockedDisposableContainer.h"

namespace tovra {

// A file system with nothing in it: where a pane shows a location that cannot be resolved. Listing and
// walking give nothing; reading or writing a file fails with ENOENT; changing or watching anything fails
// with GenericErrors::unsupported().
class EmptyFileSystem final : public ReadOnlyFileSystem {
public:
    static const std::shared_ptr<EmptyFileSystem>& shared();

    std::string name() override { return "Empty"; }
    DisposableContainer& disposable() override { return m_disposable; }
    std::shared_ptr<FileIterator> getChildren(const Path& path, const FileData& data) override;
    std::shared_ptr<RecursiveFileIterator> walk(const Path& path, const FileData& data) override;
    bool exists(const Path&, const FileData&) override { return false; }
    std::unique_ptr<FileInputStream> openInputStream(const Path& path, const FileData& data) override;
    std::unique_ptr<FileOutputStream> openOutputStream(const Path& path, const FileData& data,
                                                       FileOutputStreamFlags flags,
                                                       std::uint16_t mode) override;
    FileInfo readInfo(const Path& path, const FileData& data, FileInfoFields fields) override;

private:
    LockedDisposableContainer m_disposable;
};

} // namespace tovra
