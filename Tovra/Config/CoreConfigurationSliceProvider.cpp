/*
 * Decides which configuration sections belong to a file: the whole core list for the user's
 * conf.nodra, an empty vector for a file at another path. The list is a function-local static
 * holding the shared slice instances, so it is built on the first call and later calls reuse the
 * same objects. slices() returns a copy of that vector, while coreSlices() returns a reference to
 * the static itself.
 */
#include "Tovra/Config/CoreConfigurationSliceProvider.h"

#include "Tovra/Config/ActionBarConfiguration.h"
#include "Tovra/Config/ActionBehaviorConfiguration.h"
#include "Tovra/Config/BehaviorConfiguration.h"
#include "Tovra/Config/EditorApplicationConfiguration.h"
#include "Tovra/Config/FileSystemsConfiguration.h"
#include "Tovra/Config/FilesConfiguration.h"
#include "Tovra/Config/FontConfiguration.h"
#include "Tovra/Config/GadgetConfiguration.h"
#include "Tovra/Config/KeyBindingsConfiguration.h"
#include "Tovra/Config/MenuConfiguration.h"
#include "Tovra/Config/QuickSelectConfiguration.h"
#include "Tovra/Config/TableConfiguration.h"
#include "Tovra/Config/TableDefaultConfiguration.h"
#include "Tovra/Config/TableDefaultOrderingConfiguration.h"
#include "Tovra/Config/TerminalApplicationConfiguration.h"
#include "Tovra/Config/TouchBarConfiguration.h"
#include "TovraApi/Configuration/NodraFile.h"
#include "TovraApi/Theme/StyleConfiguration.h"

namespace tovra {

const std::vector<std::shared_ptr<const ConfigurationSlice>>& CoreConfigurationSliceProvider::coreSlices() {
    // The order here is the order callers get, and a section is missing from both methods until it
    // is listed.
    static const std::vector<std::shared_ptr<const ConfigurationSlice>> slices{
        StyleConfiguration::instance(),
        EditorApplicationConfiguration::instance(),
        TerminalApplicationConfiguration::instance(),
        ActionBehaviorConfiguration::instance(),
        ActionBarConfiguration::instance(),
        BehaviorConfiguration::instance(),
        FilesConfiguration::instance(),
        FontConfiguration::instance(),
        GadgetConfiguration::instance(),
        MenuConfiguration::instance(),
        KeyBindingsConfiguration::instance(),
        QuickSelectConfiguration::instance(),
        TableConfiguration::instance(),
        TableDefaultConfiguration::instance(),
        TableDefaultOrderingConfiguration::instance(),
        TouchBarConfiguration::instance(),
        FileSystemsConfiguration::instance(),
    };
    return slices;
}

std::vector<std::shared_ptr<const ConfigurationSlice>>
CoreConfigurationSliceProvider::slices(const NodraFile& file) const {
    // The shipped conf.nodra shares the file name but not the folder, so the comparison needs the
    // path.
    if (file.path() != NodraFile::configuration().path())
        return {};
    return coreSlices();
}

} // namespace tovra
