#pragma once

#include "Nodra/Nodra.h"
#include "Tovra/Config/ConfigurationFileReader.h"
#include "Tovra/Config/ThemeFile.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Configuration/NodraFile.h"
#include "TovraApi/Theme/Theme.h"

#include <QString>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovra {

// The application's one configuration: the default configuration shipped in the resource folder under the
// user's conf.nodra, looked up key by key, and the current theme.
//
// Threads: reads may come from any thread. The two documents and the theme are published as immutable
// snapshots swapped under a lock; reload(), write() and remove() build a new snapshot (write and remove
// edit a copy of the document) and publish it, so a reader holds a consistent pair of documents for as
// long as it reads. Updates run one at a time. A reload can also be split in two: readFiles() on a background
// thread, apply() of its result on the main thread (ConfigurationReloader).
//
// A read before the first reload loads both files, counting like a reload; the first theme read before
// any reloadTheme() resolves the theme the same way (plug-ins read keys while they load, before launching
// has finished).
class ConfigurationManager final : public Configuration {
public:
    // Where the manager's files are.
    struct Locations {
        // The user's files: conf.nodra, favorites.nodra, "Plugins" and "Themes".
        Path configurationFolder;
        // The shipped files: conf.nodra, conf.default.nodra, favorites.default.nodra and "Themes".
        Path resourceFolder;

        // NodraFile's configuration folder and resource folder; the resource folder must have been set.
        static Locations standard();
    };

    // Shows a failure to the user: the error and the message above it ("Can't save configuration file
    // <path>").
    using ErrorPresenter = std::function<void(const std::exception_ptr& error, const QString& message)>;
    // The modal error alert of the API.
    static void showErrorAlert(const std::exception_ptr& error, const QString& message);

    // Text of the error that refuses to overwrite a conf.nodra that did not parse.
    // Why saveConfiguration() refuses a conf.nodra with the status: "conf.nodra has errors and was not
    // changed (<problem, which names the line>). Fix it and try again.", or that it could not be read or is
    // not UTF-8 text.
    static std::string refusedConfigurationMessage(ConfigurationFileStatus status,
                                                   const std::string& problem);

    // Creates the configuration folder and its "Plugins" and "Themes" folders where missing (failures are
    // ignored), then installs conf.nodra and favorites.nodra from their ".default.nodra" copies in the
    // resource folder where nothing exists at their paths. A failed installation is shown through the
    // presenter ("Can't save configuration file <path>", "Can't save favorites file <path>"). Temporary
    // files that an interrupted save of either left behind are removed when empty or holding what the file
    // holds, and named in a log line (and kept) when they hold another text. Reads nothing else.
    explicit ConfigurationManager(Locations locations = Locations::standard(),
                                  ErrorPresenter presenter = showErrorAlert);

    // The number of reloads, first loads included.
    std::int64_t counter() const override;
    // The user's value (configuration only), then the default file's. An empty path stops the process.
    void readValues(ConfigurationKind kind, const ConfigurationPath& path,
                    const std::function<bool(const nodra::NodraValue&)>& use) const override;
    // Stores value at path in memory, creating missing objects on the way; nothing is written when a step
    // holds something other than an object. Neither counted nor saved. An empty path stops the process.
    void write(ConfigurationKind kind, const ConfigurationPath& path, nodra::ValuePtr value) override;
    // write() of the key's serialised value.
    template <class V> void set(ConfigurationKind kind, const ConfigurationKey<V>& key, const V& value) {
        write(kind, key.path(), key.serialize(value));
    }
    // Removes the member at path in memory; nothing happens when a step is missing or not an object.
    void remove(ConfigurationKind kind, const ConfigurationPath& path) override;
    // The theme of the last reloadTheme() or setTheme(). A reference stays valid until the main thread has
    // finished what it was doing when the theme was replaced; sharedTheme() keeps one for longer.
    const Theme& theme() const override;
    // The same theme, held: it lives as long as the holder keeps it.
    std::shared_ptr<const Theme> sharedTheme() const { return currentTheme(); }

    // Counts, then reads both files again. An unreadable, non-UTF-8 or unparsable file, or one whose root
    // is not an object, reads as an empty configuration; but such a user file keeps the user document of
    // the reload before, when there was one (a half-typed save or a file that can't be read for a moment
    // does not flip every setting back), until it reads and parses again.
    void reload();

private:
    struct Documents;

public:
    // Both files as readFiles() found them and, when asked for, the theme they name; apply() makes it
    // current.
    struct Loaded {
        std::shared_ptr<const Documents> documents;
        // Null when the theme was not read.
        std::shared_ptr<const Theme> theme;
    };
    // Reads both files as reload() does and, with withTheme, resolves the theme they name as
    // reloadTheme() does; changes nothing and counts nothing. Any thread: this is the part of a reload
    // that touches the disk.
    Loaded readFiles(bool withTheme) const;
    // Counts and makes what readFiles() gave current, with its theme when it has one. Reads no file.
    void apply(const Loaded& loaded);
    // Resolves the configured theme name (behavior.theme) against themeFiles(): the first file with that
    // exact name, else the first file.
    void reloadTheme();
    // Replaces the theme until the next reloadTheme() (a theme picker's preview).
    void setTheme(const Theme& theme);

    // The shipped themes, then the user's, read afresh.
    std::vector<ThemeFile> themeFiles() const;

    // Writes text to the file its links lead to, safely (ConfigurationFileWriter: temporary file, sync,
    // rename; links stay links; the mode kept, 0600 for a new file). Throws TovraError when the file could
    // not be written; its description says what the file holds then (unchanged, but for an in-place write
    // whose old text could not be put back). Does not reload.
    void saveFile(const NodraFile& file, std::string_view text) const;
    // The same only when the file still holds expected, checked and written as one step against every other
    // writer (ConfigurationFileWriter::writeIfHolds); false, writing nothing, when it holds something else.
    bool saveFileIfHolds(const NodraFile& file, std::string_view expected, std::string_view text) const;
    // Writes the in-memory user configuration (with the changes write() and remove() made, comments and
    // layout kept) to conf.nodra. The file is read first: when it is not what the last reload read (saved,
    // made or deleted by hand since), it is reloaded, counting, and the changes made since the last reload
    // are made again on what it holds now. Refused with a TovraError (refusedConfigurationMessage),
    // writing nothing, when conf.nodra exists but does not parse: writing would lose it.
    void saveConfiguration() const;
    // saveConfiguration(), showing a failure under "Can't save configuration file <path>"; false when it
    // failed.
    bool saveConfigurationShowingErrors() const;

    // The parsed documents of the current snapshot, for readers of whole sections. Read-only: change
    // them through write() and remove().
    nodra::ObjectPtr bundledConf() const;
    nodra::ObjectPtr conf() const;
    // How conf.nodra read at the last reload.
    ConfigurationFileStatus configurationStatus() const;
    // What is wrong with conf.nodra at the last reload, "conf.nodra: line L: <message>" for a syntax
    // error, a root that is not an object or text that is not UTF-8, "conf.nodra: <sentence>" for a file
    // that can't be read (ConfigurationFileReader); empty when it parsed or is missing.
    std::string configurationProblem() const;

    const Locations& locations() const { return m_locations; }
    // conf.nodra and favorites.nodra in the configuration folder, and the shipped conf.nodra.
    NodraFile configurationFile() const;
    NodraFile favoritesFile() const;
    NodraFile defaultConfigurationFile() const;

    // The manager behind the application's configuration; another implementation stops the process.
    static ConfigurationManager& fromConfiguration(Configuration& configuration);

private:
    // A write() (value) or remove() (no value) of the user document since it was read.
    struct Edit {
        ConfigurationPath path;
        nodra::ValuePtr value;
    };
    struct Documents {
        nodra::ObjectPtr bundled;
        nodra::ObjectPtr user;
        ConfigurationFileStatus userStatus;
        std::string userProblem;
        // conf.nodra's bytes as read (shared by the snapshots); null when it could not be read.
        std::shared_ptr<const std::string> userBytes;
        std::vector<Edit> userEdits;
    };

    static void readValues(const Documents& documents, ConfigurationKind kind, const ConfigurationPath& path,
                           const std::function<bool(const nodra::NodraValue&)>& use);
    std::shared_ptr<const Documents> readDocuments() const;
    // read, with the current user document (and its edits) in place of a user file that did not parse.
    std::shared_ptr<const Documents> keepingParsedUser(std::shared_ptr<const Documents> read) const;
    // The theme named behavior.theme among themeFiles(): the first with that exact name, else the first.
    std::shared_ptr<const Theme> resolveTheme(const std::string& name) const;

    std::shared_ptr<const Documents> documents() const;
    std::shared_ptr<const Theme> currentTheme() const;
    void publish(std::shared_ptr<const Documents> documents) const;
    void publishTheme(std::shared_ptr<const Theme> theme) const;
    void reloadLocked() const;
    void reloadThemeLocked() const;
    void installDefault(const std::string& name, const QString& failureMessage);
    void tidyLeftovers(const NodraFile& file) const;
    template <class Change> void edit(ConfigurationKind kind, Change&& change, Edit made);

    Locations m_locations;
    ErrorPresenter m_presenter;
    mutable std::atomic<std::int64_t> m_counter{0};
    // Serialises reloads, first loads and edits.
    mutable std::recursive_mutex m_updateMutex;
    // Guards the published pointers below.
    mutable std::mutex m_snapshotMutex;
    mutable std::shared_ptr<const Documents> m_documents;
    mutable std::shared_ptr<const Theme> m_theme;
};

} // namespace tovra
