/*
 * Turns an Exec value into an argument vector in one pass over its characters, with quoting and
 * field codes handled together. Characters gather in a current argument that ends at unquoted
 * white space or at the end of the value; the state beside it decides whether that argument is
 * kept, dropped or replaced by a file list. A lighter scan with the same quoting rules only looks
 * for a list code.
 */
#include "Tovra/Config/DesktopEntryCommand.h"

#include <glib.h>

namespace tovra {

namespace {

// The field codes of a desktop entry's Exec line (%f, %U …), the deprecated ones included.
bool isFieldCode(char c) {
    return std::string_view("fFuUdDnNickvm").find(c) != std::string_view::npos;
}

// Falls back to the plain path when glib can't convert it, as with a relative path. The glib
// string is copied first because it must be released with g_free.
std::string fileUri(const std::string& path) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri)
        return path;
    std::string result(uri);
    g_free(uri);
    return result;
}

} // namespace

std::optional<std::vector<std::string>> DesktopEntryCommand::expand(std::string_view exec,
                                                                    const std::vector<std::string>& paths) {
    std::vector<std::string> uris;
    for (const auto& path : paths)
        uris.push_back(fileUri(path));

    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    // Only field codes so far: such an argument is dropped whole unless a file went into it.
    bool onlyFieldCodes = true;
    bool gotFile = false;
    // A %F or %U standing alone: its files become arguments of their own.
    const std::vector<std::string>* list = nullptr;
    // An argument left empty by field codes alone is dropped, so "app %f" without files gives just
    // "app"; a quoted "" clears onlyFieldCodes and stays as an empty argument. After repeated
    // blanks inArgument is false and nothing is added.
    auto finish = [&] {
        if (list) {
            arguments.insert(arguments.end(), list->begin(), list->end());
        } else if (inArgument && !(current.empty() && onlyFieldCodes && !gotFile)) {
            arguments.push_back(current);
        }
        current.clear();
        inArgument = false;
        onlyFieldCodes = true;
        gotFile = false;
        list = nullptr;
    };
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        // Inside quotes a percent sign is ordinary text, so field codes are not expanded there.
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size()) {
                current += exec[++i];
            } else {
                current += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n') {
            finish();
            continue;
        }
        const bool starting = !inArgument;
        inArgument = true;
        if (list) {
            // Something follows a %F or %U in the same argument: it stands for the first file only.
            const auto& files = *list;
            list = nullptr;
            if (!files.empty()) {
                current += files.front();
                gotFile = true;
            }
        }
        if (c == '"') {
            quoted = true;
            onlyFieldCodes = false;
            continue;
        }
        if (c == '%' && i + 1 < exec.size()) {
            const char code = exec[++i];
            if (code == '%') {
                current += '%';
                onlyFieldCodes = false;
            } else if (!isFieldCode(code)) {
                return std::nullopt;
            } else if (code == 'F' || code == 'U') {
                const auto& files = code == 'F' ? paths : uris;
                // Whether the code stands alone is known only at the next character, so the list
                // is held back until then. With files /a and /b, "%F" gives two arguments, "%Fx"
                // gives "/ax" and "x%F" gives "x/a".
                if (starting) {
                    list = &files;
                } else if (!files.empty()) {
                    current += files.front();
                    gotFile = true;
                }
            } else if (code == 'f' || code == 'u') {
                const auto& files = code == 'f' ? paths : uris;
                if (!files.empty()) {
                    current += files.front();
                    gotFile = true;
                }
            }
            continue;
        }
        current += c;
        onlyFieldCodes = false;
    }
    if (quoted)
        return std::nullopt;
    finish();
    if (arguments.empty() || arguments.front().empty())
        return std::nullopt;
    return arguments;
}

// Skipping the character after a backslash keeps an escaped quote from ending the quoted part.
// Reading codes in pairs makes "%%F" a percent sign and a plain F, not a list.
bool DesktopEntryCommand::takesFileList(std::string_view exec) {
    bool quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"')
                quoted = false;
            else if (c == '\\')
                ++i;
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == '%' && i + 1 < exec.size()) {
            const char code = exec[++i];
            if (code == 'F' || code == 'U')
                return true;
        }
    }
    return false;
}

} // namespace tovra
