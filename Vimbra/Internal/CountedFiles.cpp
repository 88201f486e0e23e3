#include "Vimbra/Internal/CountedFiles.h"

#include "Platform/Process/OpenFileLimit.h"
#include "Vimbra/Internal/Proxies.h"
#include "Vimbra/Internal/StateLife.h"
#include "Vimbra/LuaVirtualMachineBase.h"
#include "Vimbra/ScriptDescriptors.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <lua.hpp>
#include <sys/select.h>

namespace vimbra {

namespace Internal {

namespace {

// The descriptors that every state holds together.
std::atomic<int> heldByStates{0};

// What the states together may hold: half of the process's limit, and of FD_SETSIZE, so that the program's
// own descriptors stay where select() can take them (libraries the program loads still use it).
int statesLimit() {
    const std::size_t limit = std::min<std::size_t>(platform::openFileLimit(), FD_SETSIZE);
    return static_cast<int>(limit / 2);
}

// The io library's closers of the streams it opens (a file's, a pipe's), the same in every state; the
// counted streams close through closeCountedFile and closeCountedPipe, which give the descriptor back.
std::atomic<lua_CFunction> fileCloser{nullptr};
std::atomic<lua_CFunction> pipeCloser{nullptr};

int closeCountedFile(lua_State* L) {
    releaseDescriptor(stateData(L));
    return fileCloser.load()(L);
}

int closeCountedPipe(lua_State* L) {
    releaseDescriptor(stateData(L));
    return pipeCloser.load()(L);
}

// A claim for an open about to be made: given back unless the open kept it.
class Claim {
public:
    explicit Claim(lua_State* L) : m_data(stateData(L)), m_held(claimDescriptor(m_data)) {}
    ~Claim() {
        if (m_held)
            releaseDescriptor(m_data);
    }
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

    bool held() const { return m_held; }

    // The stream at index (when it is one the open made) keeps the descriptor: its closer gives it back.
    void keep(lua_State* L, int index, bool pipe) {
        auto* stream = static_cast<luaL_Stream*>(luaL_testudata(L, index, LUA_FILEHANDLE));
        if (!m_held || !stream || !stream->f || !stream->closef || stream->closef == closeCountedFile ||
            stream->closef == closeCountedPipe)
            return;
        (pipe ? pipeCloser : fileCloser).store(stream->closef);
        stream->closef = pipe ? closeCountedPipe : closeCountedFile;
        m_held = false;
    }

private:
    StateData* m_data;
    bool m_held;
};

// The io library's own functions, the same in every state, kept here rather than where a script could
// reach them.
enum Original { OpenOriginal, PopenOriginal, TmpfileOriginal, LinesOriginal, InputOriginal, OutputOriginal };
std::atomic<lua_CFunction> originals[6];

// Runs the library's function in this call's own frame, so that its errors name the function as the script
// called it.
int runOriginal(lua_State* L, Original original) {
    return originals[original].load()(L);
}

// Lua's checks of a mode of io.open and of io.popen.
bool validOpenMode(const char* mode) {
    return *mode != '\0' && std::strchr("rwa", *(mode++)) != nullptr && (*mode != '+' || (++mode, true)) &&
           std::strspn(mode, "b") == std::strlen(mode);
}

bool validPipeMode(const char* mode) {
    return (mode[0] == 'r' || mode[0] == 'w') && mode[1] == '\0';
}

int tooManyOpen(lua_State* L, const char* name) {
    errno = EMFILE;
    return luaL_fileresult(L, 0, name);
}

[[noreturn]] void cannotOpen(lua_State* L, const char* name) {
    luaL_error(L, "cannot open file '%s' (%s)", name, std::strerror(EMFILE));
    __builtin_unreachable();
}

int countedOpen(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    const char* mode = luaL_optstring(L, 2, "r");
    luaL_argcheck(L, validOpenMode(mode), 2, "invalid mode");
    Claim claim(L);
    if (!claim.held())
        return tooManyOpen(L, name);
    const int results = runOriginal(L, OpenOriginal);
    claim.keep(L, -results, false);
    return results;
}

int countedPopen(lua_State* L) {
    const char* program = luaL_checkstring(L, 1);
    const char* mode = luaL_optstring(L, 2, "r");
    luaL_argcheck(L, validPipeMode(mode), 2, "invalid mode");
    Claim claim(L);
    if (!claim.held())
        return tooManyOpen(L, program);
    const int results = runOriginal(L, PopenOriginal);
    claim.keep(L, -results, true);
    return results;
}

int countedTmpfile(lua_State* L) {
    Claim claim(L);
    if (!claim.held())
        return tooManyOpen(L, nullptr);
    const int results = runOriginal(L, TmpfileOriginal);
    claim.keep(L, -results, false);
    return results;
}

// io.lines(name, ...): the file is the fourth result.
int countedLines(lua_State* L) {
    if (lua_isnoneornil(L, 1))
        return runOriginal(L, LinesOriginal);
    const char* name = luaL_checkstring(L, 1);
    Claim claim(L);
    if (!claim.held())
        cannotOpen(L, name);
    const int results = runOriginal(L, LinesOriginal);
    if (results >= 4)
        claim.keep(L, -results + 3, false);
    return results;
}

// io.input(name) and io.output(name) open a file; with a file or nothing they open none.
int countedDefaultFile(lua_State* L, Original original) {
    if (lua_isnoneornil(L, 1) || !lua_tostring(L, 1))
        return runOriginal(L, original);
    Claim claim(L);
    if (!claim.held())
        cannotOpen(L, lua_tostring(L, 1));
    const int results = runOriginal(L, original);
    claim.keep(L, -results, false);
    return results;
}

int countedInput(lua_State* L) {
    return countedDefaultFile(L, InputOriginal);
}

int countedOutput(lua_State* L) {
    return countedDefaultFile(L, OutputOriginal);
}

} // namespace

bool claimDescriptor(StateData* data) {
    if ((data && data->descriptors >= kStateDescriptorLimit) || heldByStates.load() >= statesLimit()) {
        errno = EMFILE;
        return false;
    }
    ++heldByStates;
    if (data)
        ++data->descriptors;
    return true;
}

void releaseDescriptor(StateData* data) {
    --heldByStates;
    if (data)
        --data->descriptors;
}

void installCountedFiles(lua_State* L) {
    luaL_checkstack(L, 3, nullptr);
    if (lua_getglobal(L, LUA_IOLIBNAME) != LUA_TTABLE) {
        lua_pop(L, 1);
        return;
    }
    const struct {
        const char* name;
        lua_CFunction counted;
        Original original;
    } functions[] = {
        {"open", countedOpen, OpenOriginal},          {"popen", countedPopen, PopenOriginal},
        {"tmpfile", countedTmpfile, TmpfileOriginal}, {"lines", countedLines, LinesOriginal},
        {"input", countedInput, InputOriginal},       {"output", countedOutput, OutputOriginal},
    };
    for (const auto& [name, counted, original] : functions) {
        lua_getfield(L, -1, name);
        const lua_CFunction own = lua_tocfunction(L, -1);
        lua_pop(L, 1);
        if (!own || own == counted)
            continue;
        originals[original].store(own);
        lua_pushcfunction(L, counted);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 1);
}

} // namespace Internal

std::unique_ptr<ScriptDescriptor> ScriptDescriptor::claim(ostrel::LuaVirtualMachine& vm) {
    auto* machine = dynamic_cast<LuaVirtualMachineBase*>(&vm);
    Internal::StateData* data = machine ? Internal::stateData(machine->state()) : nullptr;
    if (!Internal::claimDescriptor(data))
        return nullptr;
    return std::unique_ptr<ScriptDescriptor>(new ScriptDescriptor(data ? data->life : nullptr));
}

ScriptDescriptor::~ScriptDescriptor() {
    // A state that has closed holds nothing any more.
    Internal::releaseDescriptor(m_life && m_life->open ? m_life->data : nullptr);
}

int heldDescriptors(ostrel::LuaVirtualMachine& vm) {
    auto* machine = dynamic_cast<LuaVirtualMachineBase*>(&vm);
    const Internal::StateData* data = machine ? Internal::stateData(machine->state()) : nullptr;
    return data ? data->descriptors : 0;
}

int heldDescriptorsOfAllStates() {
    return Internal::heldByStates.load();
}

} // namespace vimbra
