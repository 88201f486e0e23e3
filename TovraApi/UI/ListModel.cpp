/*
 * Answers questions about a list's rows, cursor and selection from a few basic operations such as
 * count(), item(), currentIndex() and isSelected(), adds the shared editing commands, and offers
 * both to Lua. Rows count from zero, ranges leave out their upper end, and a negative current
 * index means that there is no cursor. Where several files may be meant, the selection comes first
 * and the file under the cursor stands in when nothing is selected. Row numbers and ranges that
 * scripts pass to functions are checked before they reach the model, because the C++ methods here
 * do not check them again. The writable Lua members are laid over the read-only ones.
 */
#include "TovraApi/UI/ListModel.h"

#include "Ostrel/members/LuaMembersBuilder.h"
#include "Ostrel/values/LuaValues.h"
#include "TovraApi/Core/LuaArgumentChecks.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/ResolvedFilePointer.h"
#include "TovraApi/FileModel/StorageDeviceInfo.h"
#include "TovraApi/UI/MutableListModel.h"

#include <stdexcept>

namespace tovra {

using ostrel::IntRange;
using ostrel::LuaMembers;
using ostrel::LuaMembersBuilder;
using ostrel::LuaType;
using ostrel::LuaVirtualMachine;

// The result is a reference, so the inert state has to outlive the call; one static object serves
// every model that does not override this.
const QuickSelectState& ListModel::quickSelect() const {
    static const Internal::InertQuickSelectState none;
    return none;
}

// The default suits a model without rows. A model that reports rows has to override it, since
// currentItem() and selectedFileInfos() call it for the rows they find.
ListModelItem ListModel::item(std::int64_t index) const {
    throw std::out_of_range("list row " + std::to_string(index) + " of an empty list");
}

std::optional<File> ListModel::folder() const {
    // The info is a local copy, so its file can be moved out without touching the model.
    if (auto info = folderInfo())
        return std::move(info->file);
    return std::nullopt;
}

std::optional<ListModelItem> ListModel::currentItem() const {
    const auto index = currentIndex();
    // Only a negative index is caught here. An index past the end goes on to item(), so a model
    // has to keep its cursor within its rows when their number shrinks.
    if (index < 0)
        return std::nullopt;
    return item(index);
}

std::optional<FileInfo> ListModel::currentFileInfo() const {
    auto current = currentItem();
    // The go-up row has an info too, but it is not a file to act on, so it counts as no current
    // file.
    if (!current || !current->isFile())
        return std::nullopt;
    return current->info();
}

std::optional<File> ListModel::currentFile() const {
    if (auto info = currentFileInfo())
        return std::move(info->file);
    return std::nullopt;
}

// Walks the rows from top to bottom, so the files come in list order and not in the order in which
// they were selected. A selected go-up row is left out, which can make the result shorter than
// selectedCount().
std::vector<FileInfo> ListModel::selectedFileInfos() const {
    std::vector<FileInfo> infos;
    const auto rows = count();
    for (std::int64_t index = 0; index < rows; ++index) {
        if (!isSelected(index))
            continue;
        auto row = item(index);
        if (row.isFile())
            infos.push_back(row.info());
    }
    return infos;
}

std::vector<File> ListModel::selectedFiles() const {
    std::vector<File> files;
    for (auto& info : selectedFileInfos())
        files.push_back(std::move(info.file));
    return files;
}

// The count settles the question without collecting the files; the cursor matters only when
// nothing is selected.
bool ListModel::hasActiveFiles() const {
    if (selectedCount() > 0)
        return true;
    const auto current = currentItem();
    return current && current->isFile();
}

// With rows 2 and 5 selected and the cursor on row 7, the result holds rows 2 and 5 but not 7.
// With no selection it holds row 7 alone, or nothing when the cursor is absent or on the go-up
// row.
std::vector<FileInfo> ListModel::activeFileInfos() const {
    if (selectedCount() >= 1)
        return selectedFileInfos();
    if (auto info = currentFileInfo())
        return {std::move(*info)};
    return {};
}

// Has to choose by the same rule as activeFileInfos(), or a caller that uses both would pair up
// different files.
std::vector<File> ListModel::activeFiles() const {
    if (selectedCount() >= 1)
        return selectedFiles();
    if (auto file = currentFile())
        return {std::move(*file)};
    return {};
}

bool ListModel::isLocalFileSystem() const {
    const auto file = folder();
    // A list without a folder counts as not local.
    return file && file->fileSystem()->isLocal();
}

// The file system must support writing, and the device must be known and not read-only. A folder
// without device information therefore counts as not writable, as does a list without a folder.
bool ListModel::isMutableFileSystem() const {
    const auto info = folderInfo();
    return info && info->file.fileSystem()->supports(FileSystemFeature::writeAccess) && info->deviceInfo &&
           !info->deviceInfo->flags().contains(StorageDeviceFlags::readOnly);
}

// --- Mutable defaults ------------------------------------------------------------------------------

MutableQuickSelectState& MutableListModel::mutableQuickSelect() {
    return m_quickSelect;
}

const QuickSelectState& MutableListModel::quickSelect() const {
    // Reading goes through the mutable accessor so that both give the same state, also where a
    // model supplies its own. The cast is needed because that accessor is not const.
    return const_cast<MutableListModel*>(this)->mutableQuickSelect();
}

void MutableListModel::load(const File& folder, const std::optional<std::string>& nameToSelect) {
    // Hands over to the load() that takes a file pointer, so both ways of loading share one
    // implementation.
    load(std::make_shared<ResolvedFilePointer>(folder), nameToSelect);
}

void MutableListModel::selectAll() {
    // With 5 rows the range is 0..<5, which covers rows 0 to 4. An empty list is left alone, so
    // select() is not called with an empty range.
    if (!isEmpty())
        select(IntRange{0, count()});
}

void MutableListModel::deselectAll() {
    if (!isEmpty())
        deselect(IntRange{0, count()});
}

void MutableListModel::moveCursorToTop() {
    if (!isEmpty())
        setCurrentIndex(0);
}

void MutableListModel::moveCursorToBottom() {
    // The check above matters: for an empty list count() - 1 is -1, the value for no cursor.
    if (!isEmpty())
        setCurrentIndex(count() - 1);
}

void MutableListModel::invertSelection(std::int64_t index) {
    if (isSelected(index))
        deselect(index);
    else
        select(index);
}

void MutableListModel::invertSelection() {
    if (isEmpty())
        return;
    // With nothing selected the inverse is the whole list, which one range expresses without a
    // walk over the rows.
    if (selectedCount() == 0) {
        selectAll();
        return;
    }
    // The unselected rows are gathered first and then become the selection in one call. Of 5 rows
    // with 1 and 3 selected, 0, 2 and 4 are handed over; with every row selected the list is
    // empty.
    std::vector<std::int64_t> indices;
    // The size is unsigned, so a selected count above the row count would ask for a huge block
    // without the limit at 0.
    indices.reserve(static_cast<std::size_t>(std::max<std::int64_t>(count() - selectedCount(), 0)));
    const auto rows = count();
    for (std::int64_t index = 0; index < rows; ++index) {
        if (!isSelected(index))
            indices.push_back(index);
    }
    setSelectedIndices(indices);
}

// Follows the given step from the start row and returns the first match, or the start itself when
// there is none. The start row is not tested. With 5 rows, start 3 and a step that goes down and
// wraps, it tries 4, 0, 1 and 2 and ends on reaching 3 again. A negative step result also ends the
// search, so a step has to come back to the start or turn negative; otherwise the loop would not
// end without a match.
std::int64_t MutableListModel::findQuickSelectMatch(std::int64_t start, const Step& next) {
    if (start < 0)
        return start;
    auto index = next(start);
    const auto& state = mutableQuickSelect();
    while (index != start && index >= 0) {
        if (state.matches(item(index)))
            return index;
        index = next(index);
    }
    return start;
}

// --- Lua ---------------------------------------------------------------------------------------------

namespace {

// Scripts can pass any number; a bad row becomes an error in the script, never a fault of the model.
void checkRow(LuaVirtualMachine& vm, const ListModel& model, std::int64_t index) {
    if (!model.isValidIndex(index))
        vm.raiseError("List index out of range: " + std::to_string(index) + " (count " +
                      std::to_string(model.count()) + ")");
}

void checkRange(LuaVirtualMachine& vm, const ListModel& model, IntRange range) {
    // The upper end may equal the row count because it is not part of the range. With 5 rows,
    // 2..<5 and the empty 5..<5 pass, while 2..<6 and 4..<3 raise an error.
    if (range.lower < 0 || range.lower > range.upper || range.upper > model.count())
        vm.raiseError("List range out of range: " + std::to_string(range.lower) + "..<" +
                      std::to_string(range.upper) + " (count " + std::to_string(model.count()) + ")");
}

// Gives the cursor's row to functions that act on it, and turns a missing cursor into a script
// error so that they need no test of their own.
std::int64_t checkedCurrent(LuaVirtualMachine& vm, const ListModel& model) {
    if (!model.hasCurrent())
        vm.raiseError("The list has no current row");
    return model.currentIndex();
}

std::int32_t refreshFromLua(const std::shared_ptr<MutableListModel>& model, LuaVirtualMachine& vm) {
    // The model itself takes the first stack place but is not counted: with one script argument
    // the count is 1 and the argument is read at position 2.
    const auto count = vm.getArgumentCount(true);
    vm.checkArgumentCount(true, std::vector<std::int32_t>{0, 1, 2});
    if (count == 0) {
        model->refresh(true);
        return 0;
    }
    const auto force = vm.getBool(2);
    // Tests whether a boolean was passed, not its value, so an explicit false gets through. The
    // dereferences below rely on unexpectedType() not returning.
    if (!force)
        vm.unexpectedType(2, LuaType::Bool);
    if (count == 1) {
        model->refresh(*force);
        return 0;
    }
    const auto name = vm.getString(3);
    if (!name)
        vm.unexpectedType(3, LuaType::String);
    model->refresh(*force, *name);
    return 0;
}

std::int32_t loadFromLua(const std::shared_ptr<MutableListModel>& model, LuaVirtualMachine& vm) {
    const auto count = vm.getArgumentCount(true);
    vm.checkArgumentCount(true, std::vector<std::int32_t>{1, 2});
    const auto folder = LuaArgumentChecks::getWrappedValueCheck<File>(vm, 2);
    if (count == 1) {
        model->load(*folder);
        return 0;
    }
    // The name is read before anything is loaded, so a call with a wrong second argument leaves
    // the list as it was.
    const auto name = vm.getString(3);
    if (!name)
        vm.unexpectedType(3, LuaType::String);
    model->load(*folder, *name);
    return 0;
}

// select/deselect(index or range).
template <bool doSelect>
std::int32_t selectFromLua(const std::shared_ptr<MutableListModel>& model, LuaVirtualMachine& vm) {
    vm.checkArgumentCount(true, 1);
    // One body serves both functions, chosen by the template argument. An argument that is not an
    // integer falls through to the attempt to read a range.
    if (vm.getType(2) == LuaType::Int) {
        if (const auto index = vm.getInt(2)) {
            checkRow(vm, *model, *index);
            doSelect ? model->select(*index) : model->deselect(*index);
            return 0;
        }
    }
    if (const auto range = ostrel::get<IntRange>(vm, 2)) {
        checkRange(vm, *model, *range);
        doSelect ? model->select(*range) : model->deselect(*range);
        return 0;
    }
    // Reached when the argument is neither form. The 1 is the argument's number as the script
    // counts it, one less than its stack position. The call does not return, so no result count
    // follows.
    LuaArgumentChecks::unexpectedArgumentValueTypes(vm, 1, "index", {"integer", "range"});
}

std::int32_t invertFromLua(const std::shared_ptr<MutableListModel>& model, LuaVirtualMachine& vm) {
    const auto count = vm.getArgumentCount(true);
    vm.checkArgumentCount(true, std::vector<std::int32_t>{0, 1});
    // Without an argument the whole list is inverted, with an integer that row, and with a range
    // the rows in it.
    if (count == 0) {
        model->invertSelection();
        return 0;
    }
    if (vm.getType(2) == LuaType::Int) {
        if (const auto index = vm.getInt(2)) {
            checkRow(vm, *model, *index);
            model->invertSelection(*index);
            return 0;
        }
    }
    if (const auto range = ostrel::get<IntRange>(vm, 2)) {
        checkRange(vm, *model, *range);
        model->invertSelection(*range);
        return 0;
    }
    LuaArgumentChecks::unexpectedArgumentValueTypes(vm, 1, "indices", {"integer", "range"});
}

} // namespace

// The table is built on the first call and then shared by all models, so the functions in it
// receive their model on each call and capture none. It is also the base of the mutable model's
// table: a member added here appears there too.
const LuaMembers& ListModel::readMembers() {
    static const LuaMembers members = [] {
        using M = ListModel;
        LuaMembersBuilder<M> b;
        b.addProperty("folder", [](const M& m) { return m.folder(); });
        b.addProperty("folderInfo", [](const M& m) { return m.folderInfo(); });
        b.addProperty("showHiddenFiles", [](const M& m) { return m.showHiddenFiles(); });
        // Scripts get the query text, not the state object behind it.
        b.addProperty("quickSelect", [](const M& m) { return m.quickSelect().query(); });
        b.addProperty("ordering", [](const M& m) { return m.ordering(); });
        b.addProperty("currentIndex", [](const M& m) { return m.currentIndex(); });
        b.addProperty("selectedCount", [](const M& m) { return m.selectedCount(); });
        // Registered as a raw function because it needs the virtual machine: a bad row has to
        // raise a script error before the model is asked.
        b.addRawFunction("isSelected", false, [](const std::shared_ptr<M>& m, LuaVirtualMachine& vm) {
            vm.checkArgumentCount(true, 1);
            const auto index = vm.getInt(2);
            if (!index)
                vm.unexpectedType(2, LuaType::Int);
            checkRow(vm, *m, *index);
            vm.pushBool(m->isSelected(*index));
            return std::int32_t{1};
        });
        b.addProperty("selectedIndices", [](const M& m) { return m.selectedIndices(); });
        // Lets a script write #list for the row count. Rows start at 0, so the last one is #list -
        // 1, unlike in ordinary Lua tables.
        b.addRawFunction("__len", false, [](const std::shared_ptr<M>& m, LuaVirtualMachine& vm) {
            vm.pushInt(m->count());
            return std::int32_t{1};
        });
        b.addRawFunction("getItem", false, [](const std::shared_ptr<M>& m, LuaVirtualMachine& vm) {
            vm.checkArgumentCount(true, 1);
            const auto index = vm.getInt(2);
            if (!index)
                vm.unexpectedType(2, LuaType::Int);
            checkRow(vm, *m, *index);
            // The script receives a new table with the item's kind and info; changing its fields
            // does not change the model.
            vm.push(m->item(*index));
            return std::int32_t{1};
        });
        b.addProperty("isAnythingSelected", [](const M& m) { return m.isAnythingSelected(); });
        b.addProperty("hasCurrent", [](const M& m) { return m.hasCurrent(); });
        b.addProperty("lastIndex", [](const M& m) { return m.lastIndex(); });
        b.addProperty("currentFile", [](const M& m) { return m.currentFile(); });
        b.addProperty("currentFileInfo", [](const M& m) { return m.currentFileInfo(); });
        b.addProperty("selectedFileInfos", [](const M& m) { return m.selectedFileInfos(); });
        b.addProperty("selectedFiles", [](const M& m) { return m.selectedFiles(); });
        b.addProperty("isEmpty", [](const M& m) { return m.count() == 0; });
        b.addProperty("isNotEmpty", [](const M& m) { return m.count() != 0; });
        b.addProperty("isLocalFileSystem", [](const M& m) { return m.isLocalFileSystem(); });
        b.addProperty("activeFiles", [](const M& m) { return m.activeFiles(); });
        b.addProperty("activeFileInfos", [](const M& m) { return m.activeFileInfos(); });
        b.addProperty("hasActiveFiles", [](const M& m) { return m.hasActiveFiles(); });
        // The folder and the row count: "ListModel(/home/a, 42 rows)".
        b.addFunction("__tostring", false, std::nullopt, [](const M& m) {
            const auto info = m.folderInfo();
            const auto rows = m.count();
            // One row reads "1 row)", any other number such as 0 reads "0 rows)"; a list without a
            // folder gives "ListModel(no folder, 0 rows)".
            return "ListModel(" + (info ? info->path().rawValue() : std::string("no folder")) + ", " +
                   std::to_string(rows) + (rows == 1 ? " row)" : " rows)");
        });
        return b.build();
    }();
    return members;
}

LuaMembers ListModel::luaMembers() const {
    return readMembers();
}

LuaMembers MutableListModel::luaMembers() const {
    static const LuaMembers members = [] {
        using M = MutableListModel;
        LuaMembersBuilder<M> b;
        // Comes first so that the writable properties below, which reuse names of the read-only
        // table, take the place of those entries.
        b.addAll(readMembers());
        b.addMutableProperty(
            "showHiddenFiles", [](const M& m) { return m.showHiddenFiles(); },
            [](M& m, bool show) { m.setShowHiddenFiles(show); }, std::nullopt);
        b.addMutableProperty(
            "quickSelect", [](const M& m) { return m.quickSelect().query(); },
            [](M& m, std::string query) { m.mutableQuickSelect().setQuery(std::move(query)); }, std::nullopt);
        b.addMutableProperty(
            "ordering", [](const M& m) { return m.ordering(); },
            [](M& m, ListOrdering ordering) { m.setOrdering(ordering); }, std::nullopt);
        // A cursor outside -1 ..< count is ignored: scripts may compute any number.
        b.addMutableProperty(
            "currentIndex", [](const M& m) { return m.currentIndex(); },
            [](M& m, std::int64_t index) {
                // With 5 rows, -1 to 4 are accepted, and -1 takes the cursor away; 5 changes
                // nothing and raises no error, unlike a bad row passed to select().
                if (index >= -1 && index < m.count())
                    m.setCurrentIndex(index);
            },
            std::nullopt);
        b.addRawFunction("refresh", false, &refreshFromLua);
        b.addRawFunction("load", false, &loadFromLua);
        b.addRawFunction("select", false, &selectFromLua<true>);
        b.addRawFunction("deselect", false, &selectFromLua<false>);
        b.addRawFunction("invertSelection", false, &invertFromLua);
        // This function and the next three take no row from the script and do nothing on an empty
        // list, so they need no check.
        b.addFunction("selectAll", false, std::nullopt, [](M& m) { m.selectAll(); });
        b.addFunction("deselectAll", false, std::nullopt, [](M& m) { m.deselectAll(); });
        b.addFunction("moveCursorToTop", false, std::nullopt, [](M& m) { m.moveCursorToTop(); });
        b.addFunction("moveCursorToBottom", false, std::nullopt, [](M& m) { m.moveCursorToBottom(); });
        b.addRawFunction("selectCurrent", false, [](const std::shared_ptr<M>& m, LuaVirtualMachine& vm) {
            // The check runs before select() is entered, so without a cursor the selection stays
            // untouched.
            m->select(checkedCurrent(vm, *m));
            return std::int32_t{0};
        });
        b.addRawFunction("invertSelectionCurrent", false,
                         [](const std::shared_ptr<M>& m, LuaVirtualMachine& vm) {
                             m->invertSelection(checkedCurrent(vm, *m));
                             return std::int32_t{0};
                         });
        return b.build();
    }();
    return members;
}

} // namespace tovra

// --- ListModelItem as a Lua value ----------------------------------------------------------------------

namespace ostrel {

void LuaValueTraits<tovra::ListModelItem>::push(LuaVirtualMachine& vm, const tovra::ListModelItem& item) {
    // Room for no array entries and two named ones, which get() below reads back.
    vm.createTable(0, 2);
    vm.pushString(item.isUp() ? "up" : "file");
    // The value lies on top of the stack and the table just below it, hence -2. Storing the field
    // removes the value, so the table is on top again and remains as the result.
    vm.setFieldRaw(-2, "kind", true);
    vm.push(item.info());
    vm.setFieldRaw(-2, "info", true);
}

// Reverses push(). Anything that is not a table with a known kind and a readable info gives no
// item, and the stack is left as it was found on each way out.
std::optional<tovra::ListModelItem> LuaValueTraits<tovra::ListModelItem>::get(LuaVirtualMachine& vm,
                                                                              std::int32_t index) {
    if (vm.getType(index) != LuaType::Table)
        return std::nullopt;
    // A relative index such as -1 would mean another value as soon as a field is pushed, so it is
    // made absolute first.
    const auto table = vm.absoluteIndex(index);
    vm.fetchFieldRaw(table, "kind", true);
    // The type is tested first because Lua can also read a number as a string; only a real string
    // counts as a kind.
    const auto kind = vm.getType(-1) == LuaType::String ? vm.getString(-1) : std::nullopt;
    vm.pop();
    vm.fetchFieldRaw(table, "info", true);
    auto info = ostrel::get<tovra::FileInfo>(vm, -1);
    vm.pop();
    // Both fields have been popped by now, so returning early leaves nothing behind on the stack.
    if (!kind || !info)
        return std::nullopt;
    if (*kind == "up")
        return tovra::ListModelItem::up(std::move(*info));
    if (*kind == "file")
        return tovra::ListModelItem::file(std::move(*info));
    return std::nullopt;
}

// Gives text such as "file(/home/a)", with the same words for the kind as in the Lua table.
std::string LuaValueTraits<tovra::ListModelItem>::describe(const tovra::ListModelItem& item, bool) {
    return std::string(item.isUp() ? "up" : "file") + "(" + item.info().path().rawValue() + ")";
}

} // namespace ostrel
