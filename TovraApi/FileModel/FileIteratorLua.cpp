/*
 * Builds the one Lua table that iterators share. Both functions take the iterator by non-const
 * reference, because they move it forward, and both are registered with true, to run off the main
 * thread.
 */
#include "Ostrel/values/LuaValues.h"
#include "TovraApi/FileModel/FileIterator.h"

namespace tovra {

ostrel::LuaMembers FileIterator::luaMembers() const {
    static const ostrel::LuaMembers members = [] {
        ostrel::LuaMembersBuilder<FileIterator> builder;
        // The limit is handed on unchanged, so 0 or a negative number asks for all remaining
        // files.
        builder.addFunction("toArray", true, std::nullopt, ostrel::fallible,
                            [](FileIterator& self, std::int64_t limit) { return self.toArray(limit); });
        // Nil and nil at the end of the listing.
        builder.addFunction("next", true, std::nullopt, ostrel::fallible,
                            [](FileIterator& self) { return self.next(); });
        return builder.build();
    }();
    return members;
}

} // namespace tovra
