#pragma once

#include "Nodra/Nodra.h"
#include "TovraApi/FileModel/Path.h"

#include <string>
#include <vector>

namespace tovra {

// One theme file found on disk: the name its root object gives and that root object.
class ThemeFile {
public:
    static constexpr const char* extension = "theme";

    ThemeFile(std::string name, nodra::ObjectPtr theme)
        : m_name(std::move(name)), m_theme(std::move(theme)) {}

    const std::string& name() const { return m_name; }
    const nodra::ObjectPtr& theme() const { return m_theme; }

    // The themes of one folder, in the order the listing gives: files named "*.theme" (case counts) whose
    // text is UTF-8, parses as a configuration and has a text member "name". Everything else, and a folder
    // that cannot be listed, is skipped silently.
    static std::vector<ThemeFile> load(const Path& folder);
    // The same for the shipped themes, which do not change while the program runs: read once per folder
    // (a folder without themes is read again at the next call).
    static std::vector<ThemeFile> loadShipped(const Path& folder);

private:
    std::string m_name;
    nodra::ObjectPtr m_theme;
};

} // namespace tovra
