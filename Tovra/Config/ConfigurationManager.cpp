/*
 * Keeps the bundled and the user's configuration, and the theme, as immutable snapshots that
 * readers take under a short lock. A change builds a new snapshot while m_updateMutex is held and
 * then swaps the pointer under m_snapshotMutex; the two are taken in that order. The first read
 * loads the files. Edits change only the snapshot and are also kept as a list, so that
 * saveConfiguration() can make them again when the file was changed by hand in the meantime. A
 * file that does not read or parse never replaces a document already published, and is never saved
 * over.
 */
#include "Tovra/Config/ConfigurationManager.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Log/Log.h"
#include "Tovra/Config/ConfigurationFileLock.h"
#include "Tovra/Config/ConfigurationFileWriter.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/Theme/StyleConfiguration.h"
#include "TovraApi/UI/Alerts.h"
#include "TovraApi/Util/Fatal.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tovra {

namespace {

constexpr const char* configurationName = "conf";
constexpr const char* favoritesName = "favorites";
constexpr const char* defaultSuffix = ".default";
constexpr const char* themesFolderName = "Themes";
constexpr const char* pluginsFolderName = "Plugins";

std::string nodraName(const std::string& name) {
    return name + std::string(NodraFile::DOT_FILE_EXTENSION);
}

// Makes folder and its missing parents (mode 0700) where nothing exists; failures are left to whoever uses
// the folder.
void makeFolder(const Path& folder) {
    // lstat() does not follow links, so a dangling link counts as something there and is left
    // alone. The recursion stops at the first ancestor that exists: for /a/b/c with only /a
    // present it climbs to /a, then makes /a/b and /a/b/c on the way back.
    struct stat info {};
    if (::lstat(folder.fileSystemRepresentation().data(), &info) == 0 || errno != ENOENT)
        return;
    if (!folder.isRoot())
        makeFolder(folder.parent());
    ::mkdir(folder.fileSystemRepresentation().data(), 0700);
}

// Only ENOENT counts as absent. A path that cannot be examined, for example for lack of
// permission, counts as present, so installDefault() does not write where it could not look.
bool exists(const Path& path) {
    struct stat info {};
    return ::lstat(path.fileSystemRepresentation().data(), &info) == 0 || errno != ENOENT;
}

// A copy of a document to edit: the parsed text again when it has one, so that comments and layout
// survive the edit; the published document stays untouched for readers.
nodra::ObjectPtr editableCopy(const nodra::ObjectPtr& object) {
    try {
        if (auto document = nodra::parse(object->render(), nodra::Options::config)) {
            if (auto root = document->root() ? document->root()->asObject() : nullptr)
                return root;
        }
    } catch (const std::exception&) {
        // Falls through to a clean copy.
    }
    // Reached when the rendered text does not parse back to an object. The clone still keeps the
    // published document out of the edit, and the result is never null.
    auto copy = object->clone()->asObject();
    return copy ? copy : nodra::emptyConfig();
}

void requirePath(const ConfigurationPath& path) {
    if (path.isEmpty())
        fatalError("a configuration key with an empty path");
}

// Stores value at path below root, making missing objects; false when a step holds something else.
bool storeAt(const nodra::ObjectPtr& root, const ConfigurationPath& path, const nodra::ValuePtr& value) {
    // Walks every component but the last. For the path a, b, c below a root that holds only an
    // object a, it steps into a, creates b and sets c in it. False can be returned only before
    // anything was created, because below a new empty object each further step is missing too; a
    // refused store therefore leaves root as it was.
    nodra::NodraObject* object = root.get();
    nodra::ObjectPtr step;
    const auto& components = path.path();
    for (std::size_t index = 0; index + 1 < components.size(); ++index) {
        const auto member = object->value(components[index]);
        if (!member) {
            auto created = nodra::emptyObject();
            object->set(components[index], created);
            step = std::move(created);
        } else if (auto nested = member->asObject()) {
            step = std::move(nested);
        } else {
            return false;
        }
        // The raw pointer stays valid because step holds the object it points to until the next
        // round replaces both.
        object = step.get();
    }
    // A copy: the caller's value may belong to another document or change later.
    object->set(components.back(), value->clone());
    return true;
}

// Removes the member at path below root; false when a step is missing or not an object.
bool removeAt(const nodra::ObjectPtr& root, const ConfigurationPath& path) {
    nodra::ObjectPtr object = root;
    const auto& components = path.path();
    for (std::size_t index = 0; index + 1 < components.size(); ++index) {
        const auto member = object->value(components[index]);
        object = member ? member->asObject() : nullptr;
        if (!object)
            return false;
    }
    // Only the last member goes; parents that become empty stay in the document.
    return object->remove(components.back());
}

// Null stands for a file that gave no bytes, and a pointer to an empty string for an empty file.
// saveConfiguration() depends on telling the two apart.
std::shared_ptr<const std::string> sharedBytes(std::optional<std::string> bytes) {
    return bytes ? std::make_shared<const std::string>(std::move(*bytes)) : nullptr;
}

// A file that is there but does not read or parse: a reload keeps the document before, a save is refused.
bool isBroken(ConfigurationFileStatus status) {
    return status != ConfigurationFileStatus::parsed && status != ConfigurationFileStatus::missing;
}

} // namespace

ConfigurationManager::Locations ConfigurationManager::Locations::standard() {
    // The resource folder has to be given to NodraFile before this is called; without it there are
    // no bundled defaults to fall back on, so the program stops.
    const auto resources = NodraFile::resourceFolder();
    if (!resources)
        fatalError("the application's resource folder was never given");
    return {NodraFile::configurationDirectoryPath(), *resources};
}

std::string ConfigurationManager::refusedConfigurationMessage(ConfigurationFileStatus status,
                                                              const std::string& problem) {
    switch (status) {
    case ConfigurationFileStatus::unreadable:
        return "conf.nodra could not be read and was not changed.";
    case ConfigurationFileStatus::notUtf8:
        return "conf.nodra is not UTF-8 text and was not changed.";
    default:
        return "conf.nodra has errors and was not changed" + (problem.empty() ? "" : " (" + problem + ")") +
               ". Fix it and try again.";
    }
}

void ConfigurationManager::showErrorAlert(const std::exception_ptr& error, const QString& message) {
    Alerts::run(*Alerts::makeError(error, message));
}

ConfigurationManager::ConfigurationManager(Locations locations, ErrorPresenter presenter)
    : m_locations(std::move(locations)), m_presenter(std::move(presenter)) {
    // The configuration folder has to exist before the defaults are written into it. The documents
    // are not read here: the first call of documents() does that, after the defaults are in place.
    makeFolder(m_locations.configurationFolder);
    makeFolder(m_locations.configurationFolder.appendingComponent(pluginsFolderName));
    makeFolder(m_locations.configurationFolder.appendingComponent(themesFolderName));
    installDefault(configurationName, QStringLiteral("Can't save configuration file %1"));
    installDefault(favoritesName, QStringLiteral("Can't save favorites file %1"));
    tidyLeftovers(configurationFile());
    tidyLeftovers(favoritesFile());
}

void ConfigurationManager::tidyLeftovers(const NodraFile& file) const {
    // The file a save replaced, links followed as the writer follows them (".." in a link taken from the
    // folder reached); read with the C++ library, as this runs before the framework may be set up.
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path resolved = file.path().rawValue();
    // The bound ends the walk when links lead back to each other. If a link cannot be read, the
    // path reached so far is used.
    for (int hop = 0; hop < 40 && fs::is_symlink(resolved, error); ++hop) {
        const fs::path link = fs::read_symlink(resolved, error);
        if (error)
            break;
        // A relative link starts at the real folder of the link: /c/conf.nodra leading to ../d/x
        // gives /c/../d/x, normalised to /d/x. The folder is resolved before the link's text is
        // appended, because dropping ".." by text alone would go wrong where the folder is itself
        // a link.
        resolved = link.is_absolute() ? link : fs::weakly_canonical(resolved.parent_path(), error) / link;
    }
    const fs::path canonical = fs::weakly_canonical(resolved, error);
    const Path target = Path::get((error ? resolved : canonical).lexically_normal().string());
    // The writer puts its temporary files beside the file it replaces, so they are looked for at
    // the end of the links and not beside the link.
    const auto leftovers = ConfigurationFileWriter::leftovers(target);
    if (leftovers.empty())
        return;
    const auto read = [](const Path& path) { return ConfigurationFileReader::read(path, false).bytes; };
    const auto held = read(target);
    for (const auto& leftover : leftovers) {
        const auto text = read(leftover);
        // A leftover is deleted only when it is empty or equals what the target holds, so no text
        // is lost. One that cannot be read has no value here and is kept and logged, as is a full
        // text when the target itself cannot be read.
        if (text && (text->empty() || text == held)) {
            ::unlink(leftover.rawValue().c_str());
            continue;
        }
        platform::logWarning("An interrupted save of " + target.rawValue() + " left another text in " +
                             leftover.rawValue() + ": it is kept there");
    }
}

void ConfigurationManager::installDefault(const std::string& name, const QString& failureMessage) {
    const Path target = m_locations.configurationFolder.appendingComponent(nodraName(name));
    // Anything at the path, even an empty or broken file or a dangling link, is the user's.
    if (exists(target))
        return;
    const Path source = m_locations.resourceFolder.appendingComponent(nodraName(name + defaultSuffix));
    try {
        const auto read = [&] {
            // Shipped text is copied as it is; only its presence and readability matter here.
            std::string bytes;
            FILE* stream = std::fopen(source.rawValue().c_str(), "rbe");
            if (!stream)
                throw TovraError::fromErrno();
            char buffer[16384];
            std::size_t count;
            while ((count = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
                bytes.append(buffer, count);
            // Taken before fclose(), after which the stream may not be used. fread() returns 0
            // both at the end and on an error, so without this check a half-read file would pass
            // for a whole one.
            const bool failed = std::ferror(stream);
            std::fclose(stream);
            if (failed)
                throw TovraError::posix(EIO);
            return bytes;
        };
        // read() finishes before the writer is called, so a source that is missing or fails midway
        // throws before the target is touched.
        ConfigurationFileWriter::write(target, read());
    } catch (...) {
        if (m_presenter)
            m_presenter(std::current_exception(),
                        failureMessage.arg(QString::fromStdString(target.rawValue())));
    }
}

NodraFile ConfigurationManager::configurationFile() const {
    return NodraFile(m_locations.configurationFolder.appendingComponent(nodraName(configurationName)), true);
}

NodraFile ConfigurationManager::favoritesFile() const {
    return NodraFile(m_locations.configurationFolder.appendingComponent(nodraName(favoritesName)), true);
}

NodraFile ConfigurationManager::defaultConfigurationFile() const {
    return NodraFile(m_locations.resourceFolder.appendingComponent(nodraName(configurationName)), true);
}

// Snapshots

std::shared_ptr<const ConfigurationManager::Documents> ConfigurationManager::documents() const {
    {
        std::lock_guard lock(m_snapshotMutex);
        if (m_documents)
            return m_documents;
    }
    // Several threads may get here at once on the first read. The one that gets the mutex loads
    // the files; the others wait, and the second look at m_documents spares them another load.
    // m_snapshotMutex is free again before reloadLocked(), since publish() takes it.
    std::lock_guard update(m_updateMutex);
    {
        std::lock_guard lock(m_snapshotMutex);
        if (m_documents)
            return m_documents;
    }
    reloadLocked();
    std::lock_guard lock(m_snapshotMutex);
    return m_documents;
}

std::shared_ptr<const Theme> ConfigurationManager::currentTheme() const {
    {
        std::lock_guard lock(m_snapshotMutex);
        if (m_theme)
            return m_theme;
    }
    std::lock_guard update(m_updateMutex);
    {
        std::lock_guard lock(m_snapshotMutex);
        if (m_theme)
            return m_theme;
    }
    // Looking up the theme's name goes through documents(), which takes m_updateMutex again when
    // no documents are published yet. The mutex therefore has to allow a second lock by the thread
    // that holds it.
    reloadThemeLocked();
    std::lock_guard lock(m_snapshotMutex);
    return m_theme;
}

void ConfigurationManager::publish(std::shared_ptr<const Documents> documents) const {
    std::shared_ptr<const Documents> previous;
    std::lock_guard lock(m_snapshotMutex);
    previous = std::exchange(m_documents, std::move(documents));
    // previous is released after the lock, by the last reader that holds it.
}

void ConfigurationManager::publishTheme(std::shared_ptr<const Theme> theme) const {
    std::shared_ptr<const Theme> previous;
    {
        std::lock_guard lock(m_snapshotMutex);
        previous = std::exchange(m_theme, std::move(theme));
    }
    // The work the main thread is doing may still use a reference theme() gave out: the replaced theme
    // goes once that work is done (or later, with its last holder).
    if (previous)
        platform::mainQueue().async([previous = std::move(previous)] {});
}

// Reading

std::int64_t ConfigurationManager::counter() const {
    // Raised by reloadLocked(), by apply() and by a save that finds the file changed, each time
    // before the new documents are published. write(), remove() and setTheme() do not raise it by
    // themselves.
    return m_counter.load();
}

void ConfigurationManager::readValues(ConfigurationKind kind, const ConfigurationPath& path,
                                      const std::function<bool(const nodra::NodraValue&)>& use) const {
    requirePath(path);
    readValues(*documents(), kind, path, use);
}

void ConfigurationManager::readValues(const Documents& documents, ConfigurationKind kind,
                                      const ConfigurationPath& path,
                                      const std::function<bool(const nodra::NodraValue&)>& use) {
    // The user's value is offered first, and use returns false to turn it down, for instance
    // because it has the wrong type; the bundled value is offered then. For other kinds only the
    // bundled document is asked. When neither has a value, use is not called for the path at all,
    // so the caller needs its own result for that case.
    if (kind == ConfigurationKind::configuration) {
        if (const auto value = (*documents.user)[path.path()]; value && use(*value))
            return;
    }
    if (const auto value = (*documents.bundled)[path.path()])
        use(*value);
}

const Theme& ConfigurationManager::theme() const {
    // The shared pointer from currentTheme() ends with this statement. The theme lives on through
    // m_theme or, once replaced, through the block that publishTheme() queues, so the reference
    // serves the main thread's current work and must not be stored.
    return *currentTheme();
}

nodra::ObjectPtr ConfigurationManager::bundledConf() const {
    return documents()->bundled;
}

nodra::ObjectPtr ConfigurationManager::conf() const {
    return documents()->user;
}

ConfigurationFileStatus ConfigurationManager::configurationStatus() const {
    return documents()->userStatus;
}

std::string ConfigurationManager::configurationProblem() const {
    const auto problem = documents()->userProblem;
    return problem.empty() ? problem : configurationFile().path().name() + ": " + problem;
}

// Reloading

void ConfigurationManager::reload() {
    std::lock_guard update(m_updateMutex);
    reloadLocked();
}

// The caller holds m_updateMutex. Both files are read before anything is published, so readers see
// the old pair or the new one, never a mix.
void ConfigurationManager::reloadLocked() const {
    ++m_counter;
    publish(keepingParsedUser(readDocuments()));
}

std::shared_ptr<const ConfigurationManager::Documents> ConfigurationManager::readDocuments() const {
    const auto bundled = ConfigurationFileReader::read(defaultConfigurationFile().path(), true);
    auto user = ConfigurationFileReader::read(configurationFile().path(), true);
    // The list of edits starts empty: a reload that parses takes the file as it is and drops edits
    // that were not saved.
    return std::make_shared<const Documents>(Documents{bundled.root,
                                                       std::move(user.root),
                                                       user.status,
                                                       std::move(user.problem),
                                                       sharedBytes(std::move(user.bytes)),
                                                       {}});
}

std::shared_ptr<const ConfigurationManager::Documents>
ConfigurationManager::keepingParsedUser(std::shared_ptr<const Documents> read) const {
    if (!isBroken(read->userStatus))
        return read;
    std::shared_ptr<const Documents> current;
    {
        std::lock_guard lock(m_snapshotMutex);
        current = m_documents;
    }
    if (!current)
        return read;
    // The old document and its edits stay, while status, problem and bytes are those just read. If
    // {a: 1} is published and the file is then damaged, readers still get a = 1, but
    // configurationStatus() tells of the damage and a save is refused. On the first load there is
    // nothing to keep, so the result of the read stands.
    auto kept = std::make_shared<Documents>(*read);
    kept->user = current->user;
    kept->userEdits = current->userEdits;
    return kept;
}

ConfigurationManager::Loaded ConfigurationManager::readFiles(bool withTheme) const {
    // Nothing is published here and m_updateMutex is not taken, so readers and edits go on
    // undisturbed until apply() swaps the result in.
    Loaded loaded{keepingParsedUser(readDocuments()), nullptr};
    if (withTheme) {
        // The name comes from the documents just read, not from the current ones.
        class Read final : public Configuration {
        public:
            // Lets the typed get() run over documents that are not published yet. It holds a
            // reference only, so it must not outlive them; asking it for a theme is fatal, since
            // the theme is what is being determined.
            explicit Read(const Documents& documents) : m_documents(documents) {}
            std::int64_t counter() const override { return 0; }
            void readValues(ConfigurationKind kind, const ConfigurationPath& path,
                            const std::function<bool(const nodra::NodraValue&)>& use) const override {
                ConfigurationManager::readValues(m_documents, kind, path, use);
            }
            void write(ConfigurationKind, const ConfigurationPath&, nodra::ValuePtr) override {}
            void remove(ConfigurationKind, const ConfigurationPath&) override {}
            const Theme& theme() const override { fatalError("no theme while the configuration is read"); }

        private:
            const Documents& m_documents;
        };
        loaded.theme = resolveTheme(Read(*loaded.documents).get(StyleConfiguration::theme()));
    }
    return loaded;
}

void ConfigurationManager::apply(const Loaded& loaded) {
    // One hold of the mutex covers both swaps, so no other update comes between documents and
    // theme. A null theme, from readFiles(false), leaves the current one in place.
    std::lock_guard update(m_updateMutex);
    ++m_counter;
    publish(loaded.documents);
    if (loaded.theme)
        publishTheme(loaded.theme);
}

void ConfigurationManager::reloadTheme() {
    std::lock_guard update(m_updateMutex);
    reloadThemeLocked();
}

void ConfigurationManager::reloadThemeLocked() const {
    publishTheme(resolveTheme(get(StyleConfiguration::theme())));
}

std::shared_ptr<const Theme> ConfigurationManager::resolveTheme(const std::string& name) const {
    const auto files = themeFiles();
    // The first file is the fallback for an unknown name, and the first match wins. With shipped A
    // and B and a user's B, the name B gives the shipped one and an unknown name gives A.
    const ThemeFile* picked = files.empty() ? nullptr : &files.front();
    for (const auto& file : files) {
        if (file.name() == name) {
            picked = &file;
            break;
        }
    }
    // Without any theme file (a broken installation, reported at start-up) the built-in colours serve.
    const auto root = picked ? picked->theme() : nodra::emptyConfig();
    return std::make_shared<const Theme>(Theme::fromNodra(*root));
}

// The theme holds until the next reloadTheme(), or an apply() that brings a theme, replaces it;
// the configured name is not changed.
void ConfigurationManager::setTheme(const Theme& theme) {
    std::lock_guard update(m_updateMutex);
    publishTheme(std::make_shared<const Theme>(theme));
}

std::vector<ThemeFile> ConfigurationManager::themeFiles() const {
    // The order matters to resolveTheme(): shipped themes come first, so they win over a user's
    // theme of the same name and supply the fallback.
    auto themes = ThemeFile::loadShipped(m_locations.resourceFolder.appendingComponent(themesFolderName));
    auto user = ThemeFile::load(m_locations.configurationFolder.appendingComponent(themesFolderName));
    themes.insert(themes.end(), std::make_move_iterator(user.begin()), std::make_move_iterator(user.end()));
    return themes;
}

// Editing

template <class Change> void ConfigurationManager::edit(ConfigurationKind kind, Change&& change, Edit made) {
    // Held from reading the current documents to publishing the next ones; otherwise two edits at
    // once could start from the same snapshot and the later would wipe out the earlier.
    std::lock_guard update(m_updateMutex);
    const auto current = documents();
    const bool user = kind == ConfigurationKind::configuration;
    auto copy = editableCopy(user ? current->user : current->bundled);
    // A change that returns false publishes and records nothing; the copy is simply dropped.
    if (!change(copy))
        return;
    auto next = std::make_shared<Documents>(*current);
    (user ? next->user : next->bundled) = std::move(copy);
    // Only the user's document is ever saved, so only its edits are recorded for a later save. A
    // change to the bundled document lasts until the next reload.
    if (user)
        next->userEdits.push_back(std::move(made));
    publish(std::move(next));
}

void ConfigurationManager::write(ConfigurationKind kind, const ConfigurationPath& path,
                                 nodra::ValuePtr value) {
    requirePath(path);
    // A null value must not get into the list of edits, where it stands for a removal.
    if (!value)
        return;
    // The recorded edit may be made again much later, so it needs a copy that the caller cannot
    // change; storeAt() makes another for the document.
    auto kept = value->clone();
    edit(
        kind, [&](const nodra::ObjectPtr& root) { return storeAt(root, path, value); },
        Edit{path, std::move(kept)});
}

void ConfigurationManager::remove(ConfigurationKind kind, const ConfigurationPath& path) {
    // An empty path names no member, so there is nothing to remove; write() treats the same path
    // as a fatal mistake.
    if (path.isEmpty())
        return;
    edit(
        kind, [&](const nodra::ObjectPtr& root) { return removeAt(root, path); }, Edit{path, nullptr});
}

// Saving

void ConfigurationManager::saveFile(const NodraFile& file, std::string_view text) const {
    ConfigurationFileWriter::write(file.file(), text);
}

bool ConfigurationManager::saveFileIfHolds(const NodraFile& file, std::string_view expected,
                                           std::string_view text) const {
    return ConfigurationFileWriter::writeIfHolds(file.file(), expected, text);
}

void ConfigurationManager::saveConfiguration() const {
    // Keeps reloads and edits out until the saved state is published, so no edit can slip in after
    // the text is rendered and then be cleared as saved.
    std::lock_guard update(m_updateMutex);
    // What is read here is what is written over: no other writer's text comes between.
    const ConfigurationFileLock lock(ConfigurationFileWriter::target(configurationFile().file()));
    auto current = documents();
    const auto now = ConfigurationFileReader::read(configurationFile().path(), true);
    // Two texts are compared byte by byte; otherwise the state is the same only when both are
    // absent. A file that was missing and is now empty therefore counts as changed.
    const bool sameBytes = now.bytes && current->userBytes ? *now.bytes == *current->userBytes
                                                           : !now.bytes && !current->userBytes;
    // The status is compared as well, because two different states can both come without bytes.
    if (now.status != current->userStatus || !sameBytes) {
        // Changed by hand since the last reload: reloaded as the watcher would, with this manager's edits
        // made again on what the file holds now.
        auto next = std::make_shared<Documents>(Documents{current->bundled, now.root, now.status, now.problem,
                                                          sharedBytes(now.bytes), current->userEdits});
        if (isBroken(now.status)) {
            // The file's text cannot take the edits now, so the document in memory stays as it is,
            // edits included, and the check below refuses the save.
            next->user = current->user;
        } else {
            // Made in their original order, so the last edit of a key wins. If the file held a =
            // 1, this manager set a = 2 and someone added b = 3 by hand, the result holds a = 2
            // and b = 3. An edit whose path now runs through something other than an object is
            // skipped, and the text written by hand stands there.
            for (const auto& made : current->userEdits) {
                if (made.value)
                    storeAt(next->user, made.path, made.value);
                else
                    removeAt(next->user, made.path);
            }
        }
        ++m_counter;
        // Published before the check that may throw, so after a refused save readers already see
        // the file's new status and problem.
        publish(next);
        current = std::move(next);
    }
    if (current->userStatus != ConfigurationFileStatus::parsed &&
        current->userStatus != ConfigurationFileStatus::missing)
        throw TovraError("configuration", 1,
                         refusedConfigurationMessage(current->userStatus, current->userProblem));
    const std::string text = current->user->render();
    // If this throws, the published documents still carry the edits, and the next save tries them
    // again.
    saveFile(configurationFile(), text);
    // The file now holds the edits: the next save compares with what was written.
    auto saved = std::make_shared<Documents>(*current);
    // A file that was missing exists now, so the status becomes parsed along with the bytes; a
    // stale value in either would make the next save take this one for a change by hand.
    saved->userStatus = ConfigurationFileStatus::parsed;
    saved->userBytes = std::make_shared<const std::string>(text);
    saved->userEdits.clear();
    publish(std::move(saved));
}

// For callers that cannot handle an exception: any failure goes to the presenter and comes back as
// false. Without a presenter the return value is the only sign of it.
bool ConfigurationManager::saveConfigurationShowingErrors() const {
    try {
        saveConfiguration();
        return true;
    } catch (...) {
        if (m_presenter)
            m_presenter(std::current_exception(),
                        QStringLiteral("Can't save configuration file %1")
                            .arg(QString::fromStdString(configurationFile().path().rawValue())));
        return false;
    }
}

ConfigurationManager& ConfigurationManager::fromConfiguration(Configuration& configuration) {
    // The pointer form of the cast gives null for another kind of Configuration, which ends the
    // program here with a clear message instead of a std::bad_cast.
    auto* manager = dynamic_cast<ConfigurationManager*>(&configuration);
    if (!manager)
        fatalError("the configuration is not the application's configuration manager");
    return *manager;
}

} // namespace tovra
