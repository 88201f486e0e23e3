#pragma once

#include "Ostrel/values/LuaUserValue.h"
#include "TovraApi/FileModel/FileUrl.h"

#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tovra {

// An absolute, normalised path: it begins with "/", has no trailing "/" (except the root), no "//"
// and no "." or ".." component. Knows no file system.
//
// The text is the file name bytes as the file system has them (invalid UTF-8 is kept), and identity
// is byte-exact: two canonically equivalent names are two different files.
//
// "~" is the home folder only where a whole path is written as a person writes it: get(), parse() and
// resolveTypedText(). resolve() reads a name "~" as a name, as the kernel does: on Linux a file may be
// named "~".
//
// Scripts see it as an object (members in PathLua.cpp); == compares the texts, tostring gives the text.
class Path : public ostrel::LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("Path")

    // Text that is "~", begins with "~/" or begins with "/", and holds no zero byte; anything else is a
    // caller error and throws POSIX EINVAL. Text that may take any form goes through parse().
    static Path get(std::string_view text);
    // A file URL whose path meets get()'s condition; throws POSIX EINVAL otherwise.
    static Path get(const FileUrl& url);
    // "file://" URL text, "/…", "~" or "~/…" normalised; nothing for any other text (relative text,
    // "~user", text holding a zero byte, a URL that does not parse or has no absolute path).
    static std::optional<Path> parse(std::string_view text);

    static const Path& root();
    // The home folder, read once per process.
    static const Path& userHome();

    const std::string& rawValue() const { return m_rawValue; }
    bool isRoot() const { return m_rawValue.size() == 1; }

    // "/" for the root.
    std::string name() const;
    // The root for the root.
    Path parent() const;
    // "/" followed by each name.
    std::vector<std::string> components() const;
    std::vector<std::string> nonRootComponents() const;

    // This path is other, or lies below it ("/ab" does not lie below "/a").
    bool hasPrefix(const Path& other) const;
    // Text from a program or a file system (a relativeString(), a stored relative path): "/…" is that
    // path and a file URL its path; any other text counts from this path, every component literally ("~"
    // and "~/x" name entries of this folder). Text holding a zero byte throws POSIX EINVAL.
    Path resolve(std::string_view text) const;
    // Text a person typed (the go-to box, a command line, a configuration value): "~" and "~/…" are the
    // home folder (PathText::expandingTildeInPath), then resolve(). The only resolution that expands "~".
    Path resolveTypedText(std::string_view text) const;
    // The path of the entry named name in this folder. The name is taken as it is ("~" and "~x" are
    // ordinary names here); a name that fails isValidFileName() throws POSIX EINVAL.
    Path appendingComponent(std::string_view name) const;
    // The relative text that leads from parent to this path ("." for the same path, ".." to climb).
    std::string relativeString(const Path& parent) const;
    // The longest tail, in whole components, of at most maxCount characters; the last component is
    // always kept. maxCount below 1 gives the whole text.
    std::string renderTail(std::int64_t maxCount) const;

    // The extension with compound extensions ("tar.gz"), keeping the name's letter case.
    std::string pathExtension() const;
    // The text after the last dot of the name ("gz").
    std::string simplePathExtension() const;
    std::string nameWithoutPathExtension() const;

    FileUrl url() const;
    // The bytes followed by one zero byte, never cut: a path too long for the system fails at the call
    // with ENAMETOOLONG instead of naming a shorter path.
    std::vector<char> fileSystemRepresentation() const;
    const std::string& debugDescription() const { return m_rawValue; }

    bool operator==(const Path& other) const { return m_rawValue == other.m_rawValue; }

    ostrel::LuaMembers luaMembers() const override;

    friend std::ostream& operator<<(std::ostream& stream, const Path& path) {
        return stream << path.m_rawValue;
    }

private:
    explicit Path(std::string normalised) : m_rawValue(std::move(normalised)) {}

    std::string m_rawValue;
};

// A name an entry of a folder can have: not empty, not "." or "..", without "/" or a zero byte.
bool isValidFileName(std::string_view name);

} // namespace tovra

template <> struct std::hash<tovra::Path> {
    std::size_t operator()(const tovra::Path& path) const noexcept {
        return std::hash<std::string>()(path.rawValue());
    }
};

// Stored form: {"rawValue": "<text>"}. Decoding reads the text with Path::parse() and accepts only
// absolute text; anything else fails with nlohmann::json's own errors.
template <> struct nlohmann::adl_serializer<tovra::Path> {
    static tovra::Path from_json(const nlohmann::json& json);
    static void to_json(nlohmann::json& json, const tovra::Path& path);
};
