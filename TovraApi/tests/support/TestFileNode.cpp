/*
 * Builds the in-memory nodes of a test file system and derives from them the mode and size that a
 * stat call would report. Content sits behind a shared pointer, so copying a node is cheap, and
 * changing one copy moves it to a string of its own.
 */
#include "TovraApi/tests/support/TestFileNode.h"

#include <sys/stat.h>

namespace tovra::test {

TestFileNode TestFileNode::folder(std::uint16_t permissions) {
    TestFileNode node;
    node.type = Type::folder;
    node.permissions = permissions;
    return node;
}

TestFileNode TestFileNode::file(std::string content, std::uint16_t permissions) {
    TestFileNode node;
    node.type = Type::file;
    node.permissions = permissions;
    node.setContent(std::move(content));
    return node;
}

TestFileNode TestFileNode::symbolicLink(std::string target) {
    TestFileNode node;
    node.type = Type::symbolicLink;
    node.permissions = 0755;
    node.linkTarget = std::move(target);
    return node;
}

const std::string& TestFileNode::content() const {
    return *m_content;
}

void TestFileNode::setContent(std::string content) {
    m_content = std::make_shared<std::string>(std::move(content));
}

void TestFileNode::append(const std::uint8_t* data, std::size_t size) {
    // A count above 1 means another node or an open reader holds this string; editing it in place
    // would change what they see.
    if (m_content.use_count() > 1)
        m_content = std::make_shared<std::string>(*m_content);
    m_content->append(reinterpret_cast<const char*>(data), size);
}

std::uint16_t TestFileNode::mode() const {
    // A folder with permissions 0755 gives S_IFDIR | 0755, which is 040755. The mask keeps stray
    // high bits out of the type.
    const std::uint16_t typeBits = type == Type::folder         ? S_IFDIR
                                   : type == Type::symbolicLink ? S_IFLNK
                                                                : S_IFREG;
    return static_cast<std::uint16_t>(typeBits | (permissions & 07777));
}

std::int64_t TestFileNode::size() const {
    switch (type) {
    case Type::file:
        return static_cast<std::int64_t>(m_content->size());
    case Type::symbolicLink:
        return static_cast<std::int64_t>(linkTarget.size());
    case Type::folder:
        break;
    }
    return 0;
}

} // namespace tovra::test
