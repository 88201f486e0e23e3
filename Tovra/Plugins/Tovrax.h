#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ostrel {
class LuaVirtualMachine;
}

namespace tovra {

// Stores the functions of the global table tovrax (made by createLuaApiTables): uuid, alert, openFile(s),
// openUrl(s), launchApplication, execute, getUti, getApplicationUrl, getMimeType, getHomeDirectory,
// formatSize, access and clipboard.setString/getString/clear.
//
// On Linux an application is named by its desktop-file id ("org.gnome.TextEditor.desktop"); a file's type
// is its GIO content type. execute starts the process detached (no zombie is left), with exactly the given
// environment when one is given. alert raises modalDepth while it runs.
void registerTovrax(ostrel::LuaVirtualMachine& vm, std::shared_ptr<std::int32_t> modalDepth);

// access(): the permission bits of a nine-character text such as "rwxr-xr-x"; what is wrong with the text,
// if anything, as a bad argument's message ("'x' or '-' expected at character 9, got 'z'").
struct AccessMode {
    std::int64_t bits = 0;
    std::string error;
};
AccessMode parseAccessMode(std::string_view text);

} // namespace tovra
