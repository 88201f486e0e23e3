/*
 * Gives scripts their view of a ListOrdering: its comparison function, its two flags and a text
 * form. The member table is built once, on the first call, and shared by all orderings, so it
 * holds nothing of a single one: each accessor takes the ordering it is asked about as self.
 */
#include "Ostrel/values/LuaValues.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/ListOrdering.h"

#include <string>

namespace tovra {

ostrel::LuaMembers ListOrdering::luaMembers() const {
    static const ostrel::LuaMembers members = [] {
        ostrel::LuaMembersBuilder<ListOrdering> builder;
        // A function of two file informations: the comparator's own result (-1, 0, 1), without the
        // direction.
        builder.addRawProperty("compare", [](const ListOrdering& self, ostrel::LuaVirtualMachine& vm) {
            // The pushed function holds its own shared pointer to the comparator, so a script may
            // keep it longer than the ordering it came from.
            vm.pushFunction("compare", false, std::nullopt,
                            [comparator = self.comparator](FileInfo lhs, FileInfo rhs) {
                                return std::int64_t(comparator->compare(lhs, rhs));
                            });
        });
        builder.addProperty("isAscending", &ListOrdering::isAscending);
        // Both names read the same field.
        builder.addProperty("isFoldersOnTop", &ListOrdering::showFoldersOnTop);
        builder.addProperty("showFoldersOnTop", &ListOrdering::showFoldersOnTop);
        // The comparator, the direction and whether folders go first: "ListOrdering(name, ascending)".
        builder.addFunction("__tostring", false, std::nullopt, [](const ListOrdering& self) {
            return "ListOrdering(" + std::string(self.comparator ? self.comparator->id() : "none") + ", " +
                   (self.isAscending ? "ascending" : "descending") +
                   (self.showFoldersOnTop ? ", folders on top" : "") + ")";
        });
        return builder.build();
    }();
    return members;
}

} // namespace tovra
