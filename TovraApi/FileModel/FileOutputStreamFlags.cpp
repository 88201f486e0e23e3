/*
 * Keeps the table of flag names in one atomic shared pointer, which readers load and
 * setValueMapping() replaces whole.
 */
#include "TovraApi/FileModel/FileOutputStreamFlags.h"

#include <atomic>

namespace tovra {

namespace {

std::atomic<std::shared_ptr<const FileOutputStreamFlags::ValueMapping>>& flagsMappingSlot() {
    static std::atomic<std::shared_ptr<const FileOutputStreamFlags::ValueMapping>> slot{
        std::make_shared<const FileOutputStreamFlags::ValueMapping>(FileOutputStreamFlags::ValueMapping{
            {"create", FileOutputStreamFlags::create},
            {"exclusive", FileOutputStreamFlags::exclusive},
        })};
    return slot;
}

} // namespace

std::shared_ptr<const FileOutputStreamFlags::ValueMapping> FileOutputStreamFlags::valueMapping() {
    // The caller shares ownership of the table it loaded, so that table stays alive and unchanged
    // even if another replaces it meanwhile.
    return flagsMappingSlot().load();
}

void FileOutputStreamFlags::setValueMapping(ValueMapping mapping) {
    flagsMappingSlot().store(std::make_shared<const ValueMapping>(std::move(mapping)));
}

} // namespace tovra
