#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovra {

// A "file:" URL: its text with percent-escapes, and the path bytes they stand for.
class FileUrl {
public:
    // Reads "file:" URL text. Gives nothing for another scheme, for characters a URL may not hold
    // (spaces, non-ASCII bytes, controls …), for a bad percent-escape, and for a path that decodes to
    // a zero byte. The host and any query or fragment are read but not kept.
    static std::optional<FileUrl> parse(std::string_view text);

    // Whether text begins with "file://", the scheme in any case ("FILE:///x" too).
    static bool hasFilePrefix(std::string_view text);

    // For an absolute path: "file://" + the path with every byte outside the unreserved and path characters
    // percent-escaped, so that any bytes (invalid UTF-8 included) come back unchanged.
    static FileUrl fromPath(std::string_view path);

    const std::string& text() const { return m_text; }
    // Percent-escapes decoded; may be empty ("file://").
    const std::string& path() const { return m_path; }

    bool operator==(const FileUrl& other) const { return m_text == other.m_text; }

private:
    FileUrl(std::string text, std::string path) : m_text(std::move(text)), m_path(std::move(path)) {}

    std::string m_text;
    std::string m_path;
};

} // namespace tovra
