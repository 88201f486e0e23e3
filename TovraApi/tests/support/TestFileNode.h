#pragma once

#include "TovraApi/FileModel/MutableFileNode.h"
#include "TovraApi/FileModel/StatFileMetadata.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovra::test {

// One item of a TestFileSystem: a folder, a file or a symbolic link, with the metadata the file system
// reports. Copies share their content and children until one of them changes.
class TestFileNode final : public MutableFileNode<TestFileNode>, public StatFileMetadata {
public:
    enum class Type { file, folder, symbolicLink };

    static TestFileNode folder(std::uint16_t permissions = 0755);
    static TestFileNode file(std::string content = {}, std::uint16_t permissions = 0644);
    static TestFileNode symbolicLink(std::string target);

    Type type = Type::file;
    std::uint16_t permissions = 0644;
    std::uint32_t ownerId = 501;
    std::uint32_t groupId = 20;
    std::int64_t dateCreated = 0;
    std::int64_t dateModified = 0;
    std::int64_t dateAdded = 0;
    // Reported hidden even when the name does not begin with ".".
    bool hidden = false;
    bool package = false;
    bool application = false;
    // For an alias file: the path text it refers to.
    std::optional<std::string> aliasTarget;
    // For a symbolic link: its text.
    std::string linkTarget;
    std::map<std::string, std::vector<std::uint8_t>> attributes;
    std::uint64_t inode = 0;
    // The owner's number for the entry (for a sorting walk).
    std::uint64_t entryIndex = 0;

    const std::string& content() const;
    // The content as it is now, for a reader that must not see later changes.
    std::shared_ptr<const std::string> sharedContent() const { return m_content; }
    void setContent(std::string content);
    // Appends, copying the content first only when another copy shares it.
    void append(const std::uint8_t* data, std::size_t size);

    bool isFolder() const { return type == Type::folder; }
    std::uint64_t index() const { return entryIndex; }
    TestFileNode makeFolder() const { return folder(); }
    std::uint16_t mode() const override;
    std::int64_t size() const override;

private:
    std::shared_ptr<std::string> m_content = std::make_shared<std::string>();
};

} // namespace tovra::test
