#pragma once

#include "TovraApi/FileModel/Path.h"
#include "TovraApi/UI/TwoLineSearchBarItem.h"

#include <string>

namespace tovra {

// A found file or a listed entry of a typed path: its name over its full path.
class LookUpSearchBarPathItem final : public TwoLineSearchBarItem {
public:
    LookUpSearchBarPathItem(Path path, std::string name, bool isFolder)
        : m_path(std::move(path)), m_name(std::move(name)), m_isFolder(isFolder) {}

    const Path& path() const { return m_path; }
    const std::string& name() const { return m_name; }
    // Known for listed entries only; false for found files.
    bool isFolder() const { return m_isFolder; }

    std::string itemText() const override { return m_name; }
    std::string subtitle() const override { return m_path.rawValue(); }

private:
    Path m_path;
    std::string m_name;
    bool m_isFolder;
};

} // namespace tovra
