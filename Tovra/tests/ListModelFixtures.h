/*
 * Builds the inputs of list state tests in memory, so that row, selection and quick select logic
 * can be checked without a listing. EntryMaker makes entries that share one file system and
 * folder, and loaded() joins them into the LoadedFolder a finished load would deliver. The matcher
 * and the preserved state stand in for the two parts that are otherwise supplied from outside.
 */
#pragma once

#include "Tovra/Panes/ListModelState.h"
#include "Tovra/Panes/LoadedFolder.h"
#include "TovraApi/UI/QuickSelectState.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tovra::test {

// Entries of a listed folder made without a file system call, as a listing would have read them.
struct EntryMaker {
    std::shared_ptr<TestFileSystem> fileSystem = TestFileSystem::make();
    std::string folderPath = "/d";

    FileInfo file(const std::string& name, std::int64_t size = 0) const {
        FileInfo info(File(fileSystem, Path::get(folderPath + "/" + name), nullptr));
        info.mode = S_IFREG | 0644;
        info.size = size;
        // The fields say which values count as read; a value set without its field could be taken
        // as unknown.
        info.fields =
            FileInfoFields::stat | FileInfoFields::hiddenAttribute | FileInfoFields::darwinAttributes;
        // A leading dot marks the entry hidden, so ".x" needs no extra call. This carries over to
        // folder() and package(), which start from here.
        if (!name.empty() && name[0] == '.')
            info.flags.insert(FileFlags::isHidden);
        return info;
    }
    FileInfo folder(const std::string& name) const {
        auto info = file(name);
        info.mode = S_IFDIR | 0755;
        return info;
    }
    FileInfo package(const std::string& name) const {
        auto info = folder(name);
        info.flags.insert(FileFlags::isPackage);
        return info;
    }
    // Without a parent the result looks like a listing of the root. With one, "/d" gets "/" as its
    // parent.
    std::shared_ptr<const LoadedFolder> loaded(std::vector<FileInfo> children, bool withParent = true) const {
        FileInfo folderInfo(File(fileSystem, Path::get(folderPath), nullptr));
        folderInfo.mode = S_IFDIR | 0755;
        folderInfo.fields = FileInfoFields::mode;
        std::optional<FileInfo> parent;
        if (withParent) {
            parent = FileInfo(File(fileSystem, Path::get(folderPath).parent(), nullptr));
            parent->mode = S_IFDIR | 0755;
            parent->fields = FileInfoFields::mode;
        }
        return std::make_shared<const LoadedFolder>(
            LoadedFolder{std::move(folderInfo), std::move(parent), std::move(children)});
    }
};

// Quick select by case-insensitive prefix, the tests' stand-in for the query language.
inline QuickSelectState::Matcher prefixMatcher(const std::string& query) {
    if (query.empty())
        return {};
    return [query](std::string_view name) -> std::optional<QuickSelectState::MatchRange> {
        if (name.size() < query.size())
            return std::nullopt;
        for (std::size_t i = 0; i < query.size(); ++i) {
            // The casts matter for bytes above 127: a negative char passed to tolower is
            // undefined. The comparison goes byte by byte, so case is ignored for single-byte
            // letters only.
            if (std::tolower(static_cast<unsigned char>(name[i])) !=
                std::tolower(static_cast<unsigned char>(query[i])))
                return std::nullopt;
        }
        return QuickSelectState::MatchRange{0, query.size()};
    };
}

// A preserved state that runs a given change.
class FunctionPreservedState final : public PreservedState {
public:
    explicit FunctionPreservedState(std::function<void(ListModelState&)> change)
        : m_change(std::move(change)) {}
    void restore(PreservableListState& state) const override {
        // The cast is unchecked, so this state may be restored only into a ListModelState.
        m_change(static_cast<ListModelState&>(state));
    }

private:
    std::function<void(ListModelState&)> m_change;
};

} // namespace tovra::test
