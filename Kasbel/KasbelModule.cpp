// The entry points of Kasbel.plugin.
#include "Kasbel/ArchivePlugin.h"
#include "TovraApi/Plugins/NativePluginModule.h"

TOVRA_NATIVE_PLUGIN(kasbel::ArchivePlugin)
