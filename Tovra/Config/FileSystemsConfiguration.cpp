/*
 * Supplies one shared slice, created on first use, whose list of declared keys is empty.
 */
#include "Tovra/Config/FileSystemsConfiguration.h"

namespace tovra {

const std::shared_ptr<const FileSystemsConfiguration>& FileSystemsConfiguration::instance() {
    static const auto slice = std::make_shared<const FileSystemsConfiguration>();
    return slice;
}

std::vector<AnyConfigurationKey> FileSystemsConfiguration::declaredKeys() {
    return {};
}

} // namespace tovra
