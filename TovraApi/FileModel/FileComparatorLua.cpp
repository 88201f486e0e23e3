/*
 * Gives Lua the members of a comparator: its id, a compare function and a text form. The table is
 * built once, on the first call, and shared by all comparators; its functions reach the concrete
 * order through the virtual id() and compare() of the object passed to them.
 */
#include "Ostrel/values/LuaValues.h"
#include "TovraApi/FileModel/FileComparator.h"
#include "TovraApi/FileModel/FileInfo.h"

#include <string>

namespace tovra {

ostrel::LuaMembers FileComparator::luaMembers() const {
    static const ostrel::LuaMembers members = [] {
        ostrel::LuaMembersBuilder<FileComparator> builder;
        // id() gives only a view, so the text is copied into a string of its own.
        builder.addProperty("id", [](const FileComparator& self) { return std::string(self.id()); });
        // The result as its number: -1 left first, 0 the same, 1 right first.
        builder.addFunction("compare", false, std::nullopt,
                            [](const FileComparator& self, FileInfo lhs, FileInfo rhs) {
                                return std::int64_t(self.compare(lhs, rhs));
                            });
        builder.addFunction("__tostring", false, std::nullopt, [](const FileComparator& self) {
            return "FileComparator(" + std::string(self.id()) + ")";
        });
        return builder.build();
    }();
    return members;
}

} // namespace tovra
