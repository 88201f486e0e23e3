#include "TovraApi/FileModel/FileOutputStreamFlags.h"

#include <atomic>

namespace tovra {

namespace {

std::atomic<std::shared_ptr<const FileOutputStreamFlags::ValueMapping>>& mappingSlot() {
    static std::atomic<std::shared_ptr<const FileOutputStreamFlags::ValueMapping>> slot{
        std::make_shared<const FileOutputStreamFlags::ValueMapping>(FileOutputStreamFlags::ValueMapping{
            {"create", FileOutputStreamFlags::create},
            {"exclusive", FileOutputStreamFlags::exclusive},
        })};
    return slot;
}

} // namespace

std::shared_ptr<const FileOutputStreamFlags::ValueMapping> FileOutputStreamFlags::valueMapping() {
    return mappingSlot().load();
}

void FileOutputStreamFlags::setValueMapping(ValueMapping mapping) {
    mappingSlot().store(std::make_shared<const ValueMapping>(std::move(mapping)));
}

} // namespace tovra
