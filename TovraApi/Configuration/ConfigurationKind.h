#pragma once

namespace tovra {

class NodraFile;

// Which configuration a read consults: the user's, or the default one shipped with the application.
enum class ConfigurationKind { configuration, defaultConfiguration };

// NodraFile::configuration() or NodraFile::defaultConfiguration().
const NodraFile& fileOf(ConfigurationKind kind);

} // namespace tovra
