#pragma once

struct lua_State;

namespace vimbra::Internal {

struct StateData;

// Takes one descriptor for the state of data (null: the process's count only): false, with errno EMFILE,
// when the state or the states together hold their most (ScriptDescriptors.h).
bool claimDescriptor(StateData* data);
// Gives a claimed descriptor back.
void releaseDescriptor(StateData* data);

// Counts the files and pipes that the io library of a new state opens, and refuses them past the limits.
void installCountedFiles(lua_State* L);

} // namespace vimbra::Internal
