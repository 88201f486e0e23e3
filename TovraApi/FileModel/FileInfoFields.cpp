/*
 * Keeps the table of script names and their group bits as an immutable vector behind an atomic
 * shared pointer. Readers load the pointer and a writer stores a new vector, so no reader sees a
 * half-changed table.
 */
#include "TovraApi/FileModel/FileInfoFields.h"

#include <atomic>

namespace tovra {

namespace {

std::shared_ptr<const FileInfoFields::ValueMapping> defaultMapping() {
    return std::make_shared<const FileInfoFields::ValueMapping>(FileInfoFields::ValueMapping{
        {"node", FileInfoFields::node},
        {"mode", FileInfoFields::mode},
        {"owner", FileInfoFields::owner},
        {"size", FileInfoFields::size},
        {"dateCreated", FileInfoFields::dateCreated},
        {"dateModified", FileInfoFields::dateModified},
        {"stat", FileInfoFields::stat},
        {"isHidden", FileInfoFields::hiddenAttribute},
        {"hiddenAttribute", FileInfoFields::hiddenAttribute},
        {"darwin", FileInfoFields::darwinAttributes},
        {"darwinAttributes", FileInfoFields::darwinAttributes},
    });
}

std::atomic<std::shared_ptr<const FileInfoFields::ValueMapping>>& mappingSlot() {
    // A function-local static, so the slot is filled with the defaults before the first load or
    // store, whichever comes first.
    static std::atomic<std::shared_ptr<const FileInfoFields::ValueMapping>> slot{defaultMapping()};
    return slot;
}

} // namespace

std::shared_ptr<const FileInfoFields::ValueMapping> FileInfoFields::valueMapping() {
    // The returned pointer shares ownership, so a table stays valid for its reader after being
    // replaced.
    return mappingSlot().load();
}

void FileInfoFields::setValueMapping(ValueMapping mapping) {
    // Replaces the whole table without merging: default names that are not in mapping are gone.
    mappingSlot().store(std::make_shared<const ValueMapping>(std::move(mapping)));
}

} // namespace tovra
