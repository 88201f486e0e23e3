#include "Vimbra/Internal/TextLoaders.h"

#include "Vimbra/Internal/ScriptCall.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <lua.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace vimbra::Internal {

namespace {

// The library's own forms, loading text chunks only. They keep nothing in upvalues: a script must
// not find a loader that accepts binary chunks.

constexpr const char* kTextOnly = "t";
constexpr int kReaderSlot = 5;

// A reader that is a C function (os.time: an endless numeral) runs no Lua instruction: the clock is
// checked here.
const char* readPiece(lua_State* L, void*, size_t* size) {
    checkTimeLimit(L);
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1))
        luaL_error(L, "reader function must return a string");
    lua_replace(L, kReaderSlot);
    return lua_tolstring(L, kReaderSlot, size);
}

// The mode given to the library for the script's mode: text where the script allows it, else none, so
// that every chunk is refused.
const char* allowedMode(const char* scriptMode) {
    return std::strchr(scriptMode, 't') ? kTextOnly : "";
}

// After a load with allowedMode(scriptMode): the library's refusal of the chunk named with the script's
// mode, as the library words it for a text chunk; a binary chunk is refused as in text mode.
void nameScriptMode(lua_State* L, int status, const char* scriptMode) {
    if (status != LUA_ERRSYNTAX || std::strchr(scriptMode, 't'))
        return;
    const char* message = lua_tostring(L, -1);
    const bool text = message && std::strcmp(message, "attempt to load a text chunk (mode is '')") == 0;
    const bool binary = message && std::strcmp(message, "attempt to load a binary chunk (mode is '')") == 0;
    if (!text && !binary)
        return;
    lua_pop(L, 1);
    lua_pushfstring(L, "attempt to load a %s chunk (mode is '%s')", text ? "text" : "binary",
                    text ? scriptMode : kTextOnly);
}

int loaded(lua_State* L, int status, int environment) {
    if (status == LUA_OK) {
        if (environment != 0) {
            lua_pushvalue(L, environment);
            if (!lua_setupvalue(L, -2, 1))
                lua_pop(L, 1);
        }
        return 1;
    }
    luaL_pushfail(L);
    lua_insert(L, -2);
    return 2;
}

// load(chunk [, chunkname [, mode [, env]]]): text chunks only. Lua reads a long comment or a run of blanks
// without allocating or running an instruction, so the clock is read before each load: a loop of loads of
// a long text meets the limit within a turn.
int load(lua_State* L) {
    checkTimeLimit(L);
    size_t length = 0;
    const char* text = lua_tolstring(L, 1, &length);
    const char* mode = luaL_optstring(L, 3, "bt");
    const int environment = lua_isnone(L, 4) ? 0 : 4;
    int status = LUA_OK;
    if (text) {
        const char* chunkName = luaL_optstring(L, 2, text);
        status = luaL_loadbufferx(L, text, length, chunkName, allowedMode(mode));
    } else {
        const char* chunkName = luaL_optstring(L, 2, "=(load)");
        luaL_checktype(L, 1, LUA_TFUNCTION);
        lua_settop(L, kReaderSlot);
        status = lua_load(L, readPiece, nullptr, chunkName, allowedMode(mode));
    }
    nameScriptMode(L, status, mode);
    return loaded(L, status, environment);
}

// A file opened to load code: opened without waiting (a FIFO with nobody at its other end would hold the
// thread in open), and used only when it is a regular file.
struct CodeFile {
    FILE* stream = nullptr;
    int count = 0; // characters read ahead, in first
    char first[4] = {};
    char buffer[BUFSIZ];

    ~CodeFile() {
        if (stream && stream != stdin)
            std::fclose(stream);
    }
};

const char* readCodeFile(lua_State*, void* data, size_t* size) {
    auto* file = static_cast<CodeFile*>(data);
    if (file->count > 0) {
        *size = static_cast<size_t>(file->count);
        file->count = 0;
        return file->first;
    }
    if (std::feof(file->stream))
        return nullptr;
    *size = std::fread(file->buffer, 1, sizeof file->buffer, file->stream);
    return file->buffer;
}

// Pushes "cannot <what> <name>: <reason>", the library's words, and gives LUA_ERRFILE.
int fileError(lua_State* L, const char* what, const char* name, const char* reason) {
    lua_pushfstring(L, "cannot %s %s: %s", what, name, reason);
    return LUA_ERRFILE;
}

// luaL_loadfilex over a file opened without waiting and refused unless it is a regular file (the standard
// input too, for a null path): the chunk or an error message on the stack. As the library's, a first line
// beginning with '#' and a UTF-8 byte-order mark are skipped.
int loadCodeFile(lua_State* L, const char* path, const char* mode) {
    luaL_checkstack(L, 1, nullptr);
    CodeFile file;
    const char* name = path ? path : "stdin";
    int fd = STDIN_FILENO;
    if (path) {
        fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return fileError(L, "open", name, std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = errno;
        if (path)
            ::close(fd);
        return fileError(L, path ? "open" : "read", name,
                         S_ISREG(info.st_mode) ? std::strerror(error) : "not a regular file");
    }
    if (path) {
        file.stream = ::fdopen(fd, "r");
        if (!file.stream) {
            ::close(fd);
            return fileError(L, "open", name, std::strerror(errno));
        }
    } else {
        file.stream = stdin;
    }
    int c = std::getc(file.stream);
    if (c == 0xEF && std::getc(file.stream) == 0xBB && std::getc(file.stream) == 0xBF)
        c = std::getc(file.stream);
    if (c == '#') {
        do
            c = std::getc(file.stream);
        while (c != EOF && c != '\n');
        c = std::getc(file.stream);
        file.first[file.count++] = '\n'; // the line numbers stay as they were
    }
    if (c != EOF)
        file.first[file.count++] = static_cast<char>(c);
    lua_pushfstring(L, path ? "@%s" : "=stdin", path);
    const int status = lua_load(L, readCodeFile, &file, lua_tostring(L, -1), mode);
    lua_remove(L, -2);
    if (std::ferror(file.stream)) {
        lua_pop(L, 1);
        return fileError(L, "read", name, std::strerror(errno));
    }
    return status;
}

// loadfile([filename [, mode [, env]]]): text chunks only.
int loadFile(lua_State* L) {
    checkTimeLimit(L);
    const char* file = luaL_optstring(L, 1, nullptr);
    const char* mode = luaL_optstring(L, 2, "bt");
    const int environment = lua_isnone(L, 3) ? 0 : 3;
    const int status = loadCodeFile(L, file, allowedMode(mode));
    nameScriptMode(L, status, mode);
    return loaded(L, status, environment);
}

int doFileResults(lua_State* L, int, lua_KContext) {
    return lua_gettop(L) - 1;
}

// dofile([filename]).
int doFile(lua_State* L) {
    checkTimeLimit(L);
    const char* file = luaL_optstring(L, 1, nullptr);
    lua_settop(L, 1);
    if (loadCodeFile(L, file, kTextOnly) != LUA_OK)
        return lua_error(L);
    lua_callk(L, 0, LUA_MULTRET, 0, doFileResults);
    return doFileResults(L, 0, 0);
}

// Whether the file can be opened for reading, as the library's searchpath asks, without waiting on a FIFO.
bool readable(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// package.searchpath(name, path [, sep [, rep]]) as the library's, over readable(): the first file of
// path, with name for each "?", that can be opened; or fail and the list of the files tried. The clock is
// read before each file.
int searchPath(lua_State* L) {
    // Checked last to first, as the library (built with gcc) checks them.
    const char* directorySeparator = luaL_optstring(L, 4, LUA_DIRSEP);
    const char* separator = luaL_optstring(L, 3, ".");
    const char* path = luaL_checkstring(L, 2);
    const char* name = luaL_checkstring(L, 1);
    if (*separator != '\0' && std::strchr(name, *separator))
        name = luaL_gsub(L, name, separator, directorySeparator);
    luaL_Buffer names;
    luaL_buffinit(L, &names);
    luaL_addgsub(&names, path, LUA_PATH_MARK, name);
    luaL_pushresult(&names);
    const char* list = lua_tostring(L, -1);
    const char* end = list + lua_rawlen(L, -1);
    for (const char* file = list; file <= end;) {
        checkTimeLimit(L);
        const char* next = std::strchr(file, *LUA_PATH_SEP);
        if (!next)
            next = end;
        if (next > file || next == end) {
            lua_pushlstring(L, file, static_cast<size_t>(next - file));
            if (next > file && readable(lua_tostring(L, -1)))
                return 1;
            lua_pop(L, 1);
        }
        file = next + 1;
    }
    luaL_Buffer message;
    luaL_buffinit(L, &message);
    luaL_addstring(&message, "no file '");
    luaL_addgsub(&message, list, LUA_PATH_SEP, "'\n\tno file '");
    luaL_addstring(&message, "'");
    luaL_pushresult(&message);
    luaL_pushfail(L);
    lua_insert(L, -2);
    return 2;
}

// require's searcher of Lua files, over the text-only loadfile: the module's file found on package.path,
// loaded as text.
constexpr const char* kLuaSearcher = R"(
local searchers, searchpath, loadfile, error = package.searchers, package.searchpath, loadfile, error
local package = package
searchers[2] = function(name)
    local file, message = searchpath(name, package.path)
    if not file then
        return message
    end
    local chunk, failure = loadfile(file)
    if not chunk then
        error(("error loading module '%s' from file '%s':\n\t%s"):format(name, file, failure), 2)
    end
    return chunk, file
end
)";

} // namespace

int loadFileWithoutWaiting(lua_State* L, const char* path, const char* mode) {
    return loadCodeFile(L, path, mode);
}

void installTextOnlyLoaders(lua_State* L) {
    luaL_checkstack(L, 2, nullptr);
    lua_pushcfunction(L, load);
    lua_setglobal(L, "load");
    lua_pushcfunction(L, loadFile);
    lua_setglobal(L, "loadfile");
    lua_pushcfunction(L, doFile);
    lua_setglobal(L, "dofile");
    const int top = lua_gettop(L);
    if (lua_getglobal(L, "package") == LUA_TTABLE) {
        lua_pushcfunction(L, searchPath);
        lua_setfield(L, -2, "searchpath");
        if (luaL_loadbufferx(L, kLuaSearcher, std::strlen(kLuaSearcher), "=searcher", kTextOnly) == LUA_OK)
            lua_pcall(L, 0, 0, 0);
    }
    lua_settop(L, top);
}

} // namespace vimbra::Internal
