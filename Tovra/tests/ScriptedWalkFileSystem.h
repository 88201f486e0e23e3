/*
 * Stands in for a real file system in tests that walk a folder tree. A test puts the entries to
 * yield in script and the sizes that can be read in sizes. Entries are built by fileEntry, folder
 * and leave on an instance that already exists, so script is set after make(). walk() runs script
 * afresh and gives the list to a Walk, which yields it in order and counts itself out of openWalks
 * when it ends its life.
 */
#pragma once

#include "Tovra/FileSystems/ReadOnlyFileSystem.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/RecursiveFileIterator.h"
#include "TovraApi/FileModel/SimpleFileIterator.h"
#include "TovraApi/Util/LockedDisposableContainer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tovra::test {

// A file system whose walk gives a scripted list of entries, built by a function of the file system so
// that the files belong to it; its files carry no data, so sizes are read through readInfo (from sizes,
// else EACCES). Counts the walks neither disposed nor destroyed.
class ScriptedWalkFileSystem final : public ReadOnlyFileSystem {
public:
    std::function<std::vector<RecursiveFileIteratorEntry>()> script;
    std::map<std::string, std::int64_t> sizes;
    int openWalks = 0;
    int readInfoCalls = 0;

    static std::shared_ptr<ScriptedWalkFileSystem> make() {
        return std::make_shared<ScriptedWalkFileSystem>();
    }

    File file(std::string_view path) { return get(Path::get(path)); }
    RecursiveFileIteratorEntry fileEntry(std::string_view path) {
        return RecursiveFileIteratorEntry::file(file(path));
    }
    RecursiveFileIteratorEntry folder(std::string_view path) {
        return RecursiveFileIteratorEntry::folder(file(path));
    }
    RecursiveFileIteratorEntry leave(std::string_view path) {
        return RecursiveFileIteratorEntry::folderPostOrder(file(path));
    }

    std::string name() override { return "Scripted"; }
    DisposableContainer& disposable() override { return m_disposable; }
    // Finds no children anywhere, so the scripted entries can be seen through walk() alone.
    std::shared_ptr<FileIterator> getChildren(const Path&, const FileData&) override {
        return SimpleFileIterator::empty();
    }
    std::shared_ptr<RecursiveFileIterator> walk(const Path&, const FileData&) override {
        ++openWalks;
        // The Walk keeps a reference to openWalks, so this file system must outlive the walks it
        // gives out. An unset script throws here, as calling an empty std::function does.
        return std::make_shared<Walk>(script(), openWalks);
    }
    bool exists(const Path&, const FileData&) override { return true; }
    std::unique_ptr<FileInputStream> openInputStream(const Path&, const FileData&) override {
        throw POSIXErrors::of<EACCES>();
    }
    FileInfo readInfo(const Path& path, const FileData&, FileInfoFields) override {
        ++readInfoCalls;
        // The lookup uses the path's raw value, so the keys in sizes must be spelled that way.
        const auto found = sizes.find(path.rawValue());
        if (found == sizes.end())
            throw POSIXErrors::of<EACCES>();
        FileInfo info(get(path));
        info.fields = FileInfoFields::size;
        info.size = found->second;
        return info;
    }

private:
    class Walk final : public RecursiveFileIterator {
    public:
        Walk(std::vector<RecursiveFileIteratorEntry> entries, int& open)
            : m_entries(std::move(entries)), m_open(open) {}
        std::optional<RecursiveFileIteratorEntry> next() override {
            // A disposed walk ends at once, even with entries left.
            if (m_disposed || m_position == m_entries.size())
                return std::nullopt;
            return m_entries[m_position++];
        }
        ~Walk() override { Walk::dispose(); }
        void dispose() override {
            // Disposing and then destroying a walk runs this twice; the flag makes it count down
            // once.
            if (!m_disposed)
                --m_open;
            m_disposed = true;
        }

    private:
        std::vector<RecursiveFileIteratorEntry> m_entries;
        int& m_open;
        std::size_t m_position = 0;
        bool m_disposed = false;
    };

    LockedDisposableContainer m_disposable;
};

} // namespace tovra::test
