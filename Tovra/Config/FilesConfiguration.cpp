#include "Tovra/Config/FilesConfiguration.h"

namespace tovra {

using T = KeyDoc::TypeConstraints;

const std::shared_ptr<const FilesConfiguration>& FilesConfiguration::instance() {
    static const auto slice = std::make_shared<const FilesConfiguration>();
    return slice;
}

const ConfigurationKey<Path>& FilesConfiguration::defaultLocation() {
    static const auto key =
        pathKey("defaultLocation", Path::userHome(), KeyDoc("Default folder for new tabs", T::string));
    return key;
}

std::vector<AnyConfigurationKey> FilesConfiguration::declaredKeys() {
    return {defaultLocation().erased()};
}

} // namespace tovra
