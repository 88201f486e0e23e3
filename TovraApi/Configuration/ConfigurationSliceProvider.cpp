/*
 * Flattens the sections declared for the user's configuration into one map from full key path to
 * documentation.
 */
#include "TovraApi/Configuration/ConfigurationSliceProvider.h"

#include "TovraApi/Configuration/NodraFile.h"

namespace tovra {

ConfigurationKeyProvider::KeyDocs ConfigurationSliceProvider::conf() const {
    KeyDocs docs;
    for (const auto& slice : slices(NodraFile::configuration())) {
        const std::string description = slice->description();
        const ConfigurationPath basePath = slice->basePath();
        // A section at the root has no path to file its description under; its keys are still
        // collected below.
        if (!description.empty() && !basePath.isEmpty())
            docs.insert_or_assign(basePath.path(), KeyDoc(description, KeyDoc::TypeConstraints::object));
        for (const auto& key : slice->keys()) {
            if (key->doc())
                docs.insert_or_assign(key->path().path(), *key->doc());
        }
    }
    return docs;
}

} // namespace tovra
