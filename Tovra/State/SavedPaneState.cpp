/*
 * Reads and writes the dictionary form of one pane. Reading is lenient: beyond the required id,
 * each entry that is missing or unusable falls back on its own, so one bad setting does not lose
 * the pane. The folder has its own chain, from the older local path through the three pointer keys
 * to the configured default location. make goes through the same reader, so new and restored panes
 * share one set of defaults. The context's configuration and local file system are dereferenced
 * without a null check and must be set.
 */
#include "Tovra/State/SavedPaneState.h"

#include "Tovra/Config/FilesConfiguration.h"
#include "Tovra/Config/TableDefaultConfiguration.h"
#include "Tovra/Config/TableDefaultOrderingConfiguration.h"
#include "Tovra/FileSystems/StoredFilePointer.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/FileSystemProvider.h"
#include "TovraApi/FileModel/ResolvedFilePointer.h"

namespace tovra {

namespace {

using Dictionary = DefaultsValue::Dictionary;

// A missing entry, one that is not text and a text that does not parse as a path all give the same
// empty result.
std::optional<Path> pathEntry(const Dictionary& dictionary, const std::string& key) {
    const auto text = dictionaryEntry<std::string>(dictionary, key);
    return text ? Path::parse(*text) : std::nullopt;
}

std::shared_ptr<const FilePointer> localPointer(const StateContext& context, const Path& path) {
    return std::make_shared<ResolvedFilePointer>(context.localFileSystem->get(path));
}

std::shared_ptr<const FilePointer> storedPointer(const Dictionary& dictionary, const StateContext& context) {
    // An older entry that parses wins over the three pointer keys; one that does not parse is
    // ignored, and those keys are tried next.
    if (const auto path = pathEntry(dictionary, "localDirectoryAbsolutePath"))
        return localPointer(context, *path);
    const auto providerId = dictionaryEntry<std::string>(dictionary, "fileSystemProviderId");
    auto data = dictionaryEntry<DefaultsValue::Data>(dictionary, "fileData");
    auto path = pathEntry(dictionary, "filePath");
    // The three keys count only together: with any one missing or of the wrong type, the other two
    // are dropped.
    if (!providerId || !data || !path)
        return TovraState::PaneState::defaultLocation(context);
    // A local file is turned back into a resolved pointer at once. Without a provider, or when it
    // cannot read the data, control falls through to the stored pointer, which keeps the id, data
    // and path. The data is therefore moved only in that last step.
    if (*providerId == "core.local") {
        if (const auto provider = context.localFileSystem->provider()) {
            if (auto file = provider->deserialize(*data))
                return std::make_shared<ResolvedFilePointer>(std::move(*file));
        }
    }
    return std::make_shared<StoredFilePointer>(*providerId, std::move(*data), std::move(*path),
                                               context.extensions);
}

} // namespace

std::optional<TovraState::PaneState> TovraState::PaneState::fromDictionary(const Dictionary& dictionary,
                                                                           const StateContext& context) {
    auto id = dictionaryEntry<std::string>(dictionary, "id");
    if (!id)
        return std::nullopt;
    const Configuration& configuration = *context.configuration;
    PaneState state;
    state.id = std::move(*id);
    // Booleans also read from the numbers 0 and 1, so a stored 0 means right; a 2 does not convert
    // and gives the default, left.
    state.position =
        dictionaryEntry<bool>(dictionary, "position").value_or(true) ? TabPosition::left : TabPosition::right;
    state.ptr = storedPointer(dictionary, context);
    state.showHiddenFiles = dictionaryEntry<bool>(dictionary, "showHiddenFiles").value_or(false);
    // The argument of value_or is evaluated even when the entry exists, so the configuration is
    // read on each call.
    state.columns = dictionaryEntry<std::string>(dictionary, "columns")
                        .value_or(configuration.get(TableDefaultConfiguration::columns()));
    state.orderingColumn = dictionaryEntry<std::string>(dictionary, "orderingColumn")
                               .value_or(configuration.get(TableDefaultOrderingConfiguration::column()));
    state.orderingIsAscending = dictionaryEntry<bool>(dictionary, "orderingIsAscending").value_or(true);
    state.orderingShowFoldersOnTop =
        dictionaryEntry<bool>(dictionary, "orderingShowFoldersOnTop").value_or(true);
    state.displayMode = dictionaryEntry<std::string>(dictionary, "displayMode").value_or("table");
    // The list converts as a whole, so a single element that is not text empties it. A text that
    // is merely no valid path is skipped alone, and the others keep their order.
    for (const auto& text : dictionaryEntry<std::vector<std::string>>(dictionary, "recentLocalDirectories")
                                .value_or(std::vector<std::string>())) {
        if (auto path = Path::parse(text))
            state.recentLocations.push_back(std::move(*path));
    }
    state.isTerminalVisible = dictionaryEntry<bool>(dictionary, "isTerminalVisible").value_or(false);
    // The empty text that toDictionary writes for no name is read back as no name.
    if (auto name = dictionaryEntry<std::string>(dictionary, "nameToSelect"); name && !name->empty())
        state.nameToSelect = std::move(*name);
    return state;
}

TovraState::PaneState TovraState::PaneState::make(std::string id, TabPosition position,
                                                  const StateContext& context) {
    // The dereference relies on fromDictionary failing only without a text id, and one is supplied
    // here, even if it is empty.
    return *fromDictionary({{"id", std::move(id)}, {"position", position == TabPosition::left}}, context);
}

TovraState::Dictionary TovraState::PaneState::toDictionary() const {
    DefaultsValue::Array recent;
    for (const auto& path : recentLocations)
        recent.emplace_back(path.rawValue());
    Dictionary dictionary{
        {"id", id},
        {"showHiddenFiles", showHiddenFiles},
        {"columns", columns},
        {"orderingColumn", orderingColumn},
        {"orderingIsAscending", orderingIsAscending},
        {"orderingShowFoldersOnTop", orderingShowFoldersOnTop},
        {"displayMode", displayMode},
        {"recentLocalDirectories", std::move(recent)},
        {"isTerminalVisible", isTerminalVisible},
        {"nameToSelect", nameToSelect.value_or("")},
    };
    // A pane without a pointer, or whose pointer gives no stored form, is written without the
    // three keys and so reads back at the default location.
    if (ptr) {
        if (auto stored = ptr->serialize()) {
            dictionary.emplace("fileSystemProviderId", std::move(stored->providerId));
            dictionary.emplace("fileData", std::move(stored->data));
            dictionary.emplace("filePath", ptr->path().rawValue());
        }
    }
    return dictionary;
}

// fromDictionary always sets a pointer, so the fallback serves states that were filled in some
// other way.
std::shared_ptr<const FilePointer> TovraState::PaneState::resolvedPointer(const StateContext& context) const {
    return ptr ? ptr : defaultLocation(context);
}

std::shared_ptr<const FilePointer> TovraState::PaneState::defaultLocation(const StateContext& context) {
    return localPointer(context, context.configuration->get(FilesConfiguration::defaultLocation()));
}

} // namespace tovra
