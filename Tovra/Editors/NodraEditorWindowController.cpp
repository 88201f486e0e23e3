#include "Tovra/Editors/NodraEditorWindowController.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Log/Log.h"
#include "Platform/Text/Text.h"
#include "TambEditor/Views/TambEditorView.h"
#include "Tovra/Config/ConfigurationFileWriter.h"
#include "Tovra/Config/ConfigurationManager.h"
#include "Tovra/Config/FontConfiguration.h"
#include "Tovra/Config/RegularFile.h"
#include "Tovra/Editors/NodraEditorMenu.h"
#include "Tovra/State/DefaultsValue.h"
#include "Tovra/State/UserDefaults.h"
#include "Tovra/UI/WindowModalAlert.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/Plugins/TovraApplication.h"
#include "TovraApi/Theme/Theme.h"
#include "TovraApi/Theme/ThemeAppearance.h"
#include "TovraApi/UI/AlertButtonSet.h"
#include "TovraApi/UI/Alerts.h"
#include "TovraApi/UI/ApplicationMenuManager.h"
#include "TovraApi/Util/Threads.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFontDatabase>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tovra {

namespace {

// Asks its controller before closing.
class NodraEditorMainWindow final : public QMainWindow {
public:
    explicit NodraEditorMainWindow(std::function<bool()> shouldClose)
        : m_shouldClose(std::move(shouldClose)) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        if (m_shouldClose && !m_shouldClose())
            event->ignore();
        else
            event->accept();
    }

private:
    std::function<bool()> m_shouldClose;
};

// Save of the controller while it lives.
std::function<void()> saveStep(std::weak_ptr<TovraWindowController> weak) {
    return [weak = std::move(weak)] {
        if (const auto controller = std::dynamic_pointer_cast<NodraEditorWindowController>(weak.lock()))
            controller->onSaveNodraMenuPressed();
    };
}

// An editable text as a quit keeps it: read and written through its window's environment.
struct PendingText {
    std::function<std::string(const NodraFile&)> read;
    std::function<bool(const NodraFile&, std::string_view, std::string_view)> replace;
    std::function<void(const NodraFile&, std::string_view)> create;
    // The editor's window, for the log.
    std::string editor;
    NodraFile file;
    std::vector<Path> shelters;
    // What the editor last read from or wrote to the file, and its text now.
    std::string base;
    std::string text;
};

// The open editors' texts, kept up to date on the main thread and taken by a quit on any thread.
std::mutex pendingMutex;
std::map<const void*, PendingText> pendingTexts;
// How many works of keepTextsForQuit have not run yet; guarded by pendingMutex.
int keepsRunning = 0;
std::condition_variable keepsDone;
// The texts those works have not kept yet, as the log names them; guarded by pendingMutex.
std::multiset<std::string> textsBeingKept;

// How the log names the text of an editor: "<path> (Preferences)".
std::string named(const PendingText& pending) {
    return pending.file.path().rawValue() + " (" + pending.editor + ")";
}

// One work of keepTextsForQuit, counted in keepsRunning until it has run or is dropped.
class KeepRun {
public:
    KeepRun() = default;
    KeepRun(const KeepRun&) = delete;
    KeepRun& operator=(const KeepRun&) = delete;
    ~KeepRun() { finish(); }
    void finish() {
        std::lock_guard lock(pendingMutex);
        if (m_done)
            return;
        m_done = true;
        --keepsRunning;
        keepsDone.notify_all();
    }

private:
    bool m_done = false;
};

// The environment's replaceFile, else its readText and saveFile one after the other.
std::function<bool(const NodraFile&, std::string_view, std::string_view)>
replaceFunction(const NodraEditorWindowController::Environment& environment) {
    if (environment.replaceFile)
        return environment.replaceFile;
    return [read = environment.readText, save = environment.saveFile](
               const NodraFile& file, std::string_view expected, std::string_view text) {
        if (read(file) != expected)
            return false;
        save(file, text);
        return true;
    };
}

QString quoted(const std::string& text) {
    return QStringLiteral("\u201C%1\u201D").arg(QString::fromStdString(text));
}

// Whether nothing is at the file's path any more (a link that leads nowhere counts).
bool isGone(const NodraFile& file) {
    struct stat info {};
    return ::stat(file.path().rawValue().c_str(), &info) != 0 && errno == ENOENT;
}

QString changedOrDeleted(bool gone) {
    return gone ? QStringLiteral("was deleted") : QStringLiteral("changed on disk");
}

// Creates folder and its missing parents (mode 0700); failures show when the file is written.
void makeFolders(const Path& folder) {
    if (folder.isRoot() || ::access(folder.rawValue().c_str(), F_OK) == 0)
        return;
    makeFolders(folder.parent());
    ::mkdir(folder.rawValue().c_str(), 0700);
}

// The record of the texts that quits kept in a shelter folder (keptRecordName, in that folder), for the
// next start's notice: a line "<inode> <modification time in ns> <size> <name>" for each, appended.
const std::string keptRecordName(NodraEditorWindowController::keptRecordName);

// A kept file's identity: another file made under its name later has another.
std::string identity(const struct stat& info) {
    return std::to_string(info.st_ino) + " " +
           std::to_string(std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec) + " " +
           std::to_string(info.st_size);
}

// Adds the text kept at path to its folder's record; a failure is logged, the text stays where it is.
void recordKept(const Path& kept) {
    try {
        struct stat info {};
        if (::lstat(kept.rawValue().c_str(), &info) != 0)
            throw TovraError::posixRaw(errno);
        const std::string line = identity(info) + " " + kept.name() + "\n";
        const int fd = RegularFile::open(kept.parent().appendingComponent(keptRecordName),
                                         O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW);
        const auto count = ::write(fd, line.data(), line.size());
        const int error = errno;
        ::close(fd);
        if (count != ssize_t(line.size()))
            throw TovraError::posixRaw(count < 0 ? error : ENOSPC);
    } catch (...) {
        platform::logError("The text kept in " + kept.rawValue() + " will not be named at the next start: " +
                           Alerts::errorText(std::current_exception()).toStdString());
    }
}

// Writes the text beside the file, else (a folder that takes nothing, a full disk) in the first of the
// shelter folders that takes it, recorded there; where it went. Throws what the last place gave.
NodraFile keepAside(const PendingText& pending) {
    std::vector<Path> folders{pending.file.path().parent()};
    for (const auto& shelter : pending.shelters)
        if (std::find(folders.begin(), folders.end(), shelter) == folders.end())
            folders.push_back(shelter);
    std::exception_ptr failure;
    for (std::size_t index = 0; index < folders.size(); ++index) {
        const NodraFile besideIt(folders[index].appendingComponent(pending.file.path().name()),
                                 pending.file.isConfig());
        try {
            if (index > 0)
                makeFolders(folders[index]);
            if (!pending.create)
                throw TovraError::posix(ENOTSUP);
            const Path kept =
                NodraEditorWindowController::keepBeside(besideIt, pending.text, pending.read, pending.create);
            if (index > 0)
                recordKept(kept);
            return NodraFile(kept, pending.file.isConfig());
        } catch (...) {
            platform::logError("Can't keep the edited text of " + pending.file.path().rawValue() + " in " +
                               folders[index].rawValue() + ": " +
                               Alerts::errorText(std::current_exception()).toStdString());
            failure = std::current_exception();
        }
    }
    std::rethrow_exception(failure);
}

// Keeps a changed text without asking: over its file when it parses and the file holds what the editor
// read or wrote last, else (and always when besideOnly, or when writing over it fails) beside it, or where
// keepAside finds room.
void keepPending(const PendingText& pending, bool besideOnly) {
    if (pending.text == pending.base)
        return;
    const std::string& path = pending.file.path().rawValue();
    try {
        const bool parses =
            !NodraAnalysis::hasErrors(NodraAnalysis::analyze(QString::fromStdString(pending.text), {}, {}));
        std::optional<std::string> onDisk;
        try {
            onDisk = pending.read(pending.file);
        } catch (...) {
            // Unreadable now: it can't be known unchanged, so the text goes beside it.
        }
        if (onDisk && *onDisk == pending.text)
            return;
        std::string why = !parses ? " does not parse"
                          : besideOnly
                              ? " was not written over it, the program ending without its normal termination"
                              : " was not written over it, which changed on disk since it was read";
        if (!besideOnly && parses && onDisk && *onDisk == pending.base) {
            try {
                // Checked again as it is written: another writer (another instance quitting) may come
                // between.
                if (pending.replace(pending.file, pending.base, pending.text)) {
                    platform::logInfo("The edited text of " + path + " was written to it");
                    return;
                }
            } catch (...) {
                why = " could not be written over it (" +
                      Alerts::errorText(std::current_exception()).toStdString() + ")";
            }
        }
        const NodraFile aside = keepAside(pending);
        platform::logError("The edited text of " + path + why + ": it is kept in " + aside.path().rawValue() +
                           ", the file is unchanged");
    } catch (...) {
        platform::logError("Can't keep the edited text of " + path + ": " +
                           Alerts::errorText(std::current_exception()).toStdString() +
                           " The typed text is lost.");
    }
}

} // namespace

NodraEditorWindowController::Environment NodraEditorWindowController::Environment::running() {
    Environment environment;
    environment.readText = [](const NodraFile& file) {
        // A file not made yet holds nothing that writing could lose; a FIFO or a device there is refused
        // without waiting on it.
        std::string text = RegularFile::read(file.path()).value_or(std::string());
        // The editor shows text: a file with other bytes is refused, and says why.
        if (!platform::text::isValidUtf8(text))
            throw TovraError("posix", EINVAL, "The file is not UTF-8 text");
        return text;
    };
    environment.saveFile = [](const NodraFile& file, std::string_view text) {
        allowFileAccessInMainThread([&] { configurationManager().saveFile(file, text); });
    };
    environment.replaceFile = [](const NodraFile& file, std::string_view expected, std::string_view text) {
        return allowFileAccessInMainThread(
            [&] { return configurationManager().saveFileIfHolds(file, expected, text); });
    };
    environment.createFile = [](const NodraFile& file, std::string_view text) {
        allowFileAccessInMainThread([&] { ConfigurationFileWriter::create(file.path(), text); });
    };
    environment.runAlert = [](QMessageBox& alert) { return Alerts::run(alert); };
    environment.shelters = [] {
        return std::vector<Path>{Path::get(UserDefaults::standardFolder()), TovraApplication::cachesFolder(),
                                 Path::userHome()};
    };
    environment.theme = []() -> const Theme* {
        const auto& context = globalContext();
        return context ? &context->configuration()->theme() : nullptr;
    };
    environment.font = [] {
        const auto& context = globalContext();
        return context ? (*context->configuration())[FontConfiguration::preferences()] : QFont();
    };
    environment.watchFile = [](const NodraFile& file, QObject& owner, std::function<void()> changed) {
        auto* watcher = new QFileSystemWatcher(&owner);
        const QString path = QString::fromStdString(file.path().rawValue());
        // A safe write renames a new file over the old one: the folder sees it, and the file is watched
        // again after each change.
        const auto watchFile = [watcher, path] {
            if (!watcher->files().contains(path) && QFileInfo::exists(path))
                watcher->addPath(path);
        };
        const QString folder = QFileInfo(path).absolutePath();
        if (QFileInfo::exists(folder))
            watcher->addPath(folder);
        watchFile();
        const auto onChange = [watchFile, changed = std::move(changed)] {
            watchFile();
            changed();
        };
        QObject::connect(watcher, &QFileSystemWatcher::fileChanged, watcher, onChange);
        QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, watcher, onChange);
    };
    return environment;
}

ConfigurationManager& NodraEditorWindowController::configurationManager() {
    return ConfigurationManager::fromConfiguration(*globalContext()->configuration());
}

NodraEditorWindowController::NodraEditorWindowController(Environment environment)
    : m_environment(std::move(environment)),
      m_shelters(m_environment.shelters ? m_environment.shelters() : std::vector<Path>{}) {}

NodraEditorWindowController::~NodraEditorWindowController() {
    forgetText();
}

const NodraEditorWindowController::AnalysisJob& NodraEditorWindowController::sharedAnalysisJob() {
    static const AnalysisJob job;
    return job;
}

QMainWindow* NodraEditorWindowController::mainWindow() const {
    return qobject_cast<QMainWindow*>(window());
}

void NodraEditorWindowController::showWindow() {
    if (!window()) {
        std::weak_ptr<TovraWindowController> weak = weak_from_this();
        auto made = std::make_unique<NodraEditorMainWindow>([weak] {
            const auto controller = std::dynamic_pointer_cast<NodraEditorWindowController>(weak.lock());
            if (!controller)
                return true;
            if (!controller->windowShouldClose())
                return false;
            // Closed: nothing of it is left for a quit to keep.
            controller->forgetText();
            return true;
        });
        auto* frame = made.get();
        frame->setWindowTitle(windowTitle());
        frame->setObjectName(windowTitle());
        frame->resize(1000, 700);

        auto bar = NodraEditorMenu::make();
        NodraEditorMenu::pointSaveAt(*bar, saveStep(weak));
        frame->setMenuBar(bar.release());

        frame->setCentralWidget(makeCentralWidget());
        setWindow(std::move(made));
        windowDidLoad();
    }
    window()->show();
    window()->raise();
    window()->activateWindow();
}

void NodraEditorWindowController::windowDidLoad() {
    applyWindowAppearance();
    applyTheme();
}

void NodraEditorWindowController::reloadConfiguration() {
    applyWindowAppearance();
    applyTheme();
}

void NodraEditorWindowController::applyWindowAppearance() {
    const Theme* theme = m_environment.theme ? m_environment.theme() : nullptr;
    if (theme && window())
        ThemeAppearances::applyAppearance(*window(), theme->appearance());
}

void NodraEditorWindowController::setupMenu() {
    // The window carries a bar of its own; the application's Save follows the window activated last.
    const auto point = [save = saveStep(weak_from_this())](QMenuBar& menu) {
        NodraEditorMenu::pointSaveAt(menu, save);
    };
    ApplicationMenuManager::showMenu(ApplicationMenuManager::MenuKind::preferences(), point, point);
}

bool NodraEditorWindowController::closeEditorWindows() {
    const auto controllers = registeredControllers();
    for (const auto& controller : controllers) {
        const auto* editor = dynamic_cast<NodraEditorWindowController*>(controller.get());
        QMessageBox* question = editor ? editor->m_question.data() : nullptr;
        if (!question)
            continue;
        // Closing it from here would answer for the user: Qt takes a window already closing as closed.
        platform::logInfo("The quit waits for the open question of " + editor->windowTitle().toStdString());
        if (question->isVisible()) {
            question->raise();
            question->activateWindow();
        }
        return false;
    }
    for (const auto& controller : controllers) {
        if (!dynamic_cast<NodraEditorWindowController*>(controller.get()))
            continue;
        QWidget* frame = controller->window();
        if (frame && frame->isVisible() && !frame->close())
            return false;
    }
    return true;
}

std::function<void()> NodraEditorWindowController::keepTextsForQuit(bool besideOnly) {
    std::vector<PendingText> taken;
    std::shared_ptr<KeepRun> run;
    {
        // Taken and counted at once: a forced end that finds the texts gone finds their writes counted.
        std::lock_guard lock(pendingMutex);
        for (auto& [owner, pending] : pendingTexts) {
            if (pending.text != pending.base)
                textsBeingKept.insert(named(pending));
            taken.push_back(std::move(pending));
        }
        pendingTexts.clear();
        if (taken.empty())
            return [] {};
        run = std::make_shared<KeepRun>();
        ++keepsRunning;
    }
    return [taken = std::move(taken), besideOnly, run = std::move(run)] {
        for (const auto& pending : taken) {
            keepPending(pending, besideOnly);
            if (pending.text == pending.base)
                continue;
            std::lock_guard lock(pendingMutex);
            textsBeingKept.erase(textsBeingKept.find(named(pending)));
        }
        run->finish();
    };
}

bool NodraEditorWindowController::waitForKeptTexts(std::chrono::milliseconds limit) {
    std::unique_lock lock(pendingMutex);
    return keepsDone.wait_for(lock, limit, [] { return keepsRunning == 0; });
}

std::vector<std::string> NodraEditorWindowController::textsNotKeptYet() {
    std::lock_guard lock(pendingMutex);
    return {textsBeingKept.begin(), textsBeingKept.end()};
}

std::string NodraEditorWindowController::listOfTextsNotKeptYet() {
    std::string list;
    for (const auto& text : textsNotKeptYet())
        list += (list.empty() ? "" : ", ") + text;
    return list.empty() ? "none" : list;
}

void NodraEditorWindowController::keepTextsAtForcedEnd(std::chrono::milliseconds limit) {
    keepTextsForQuit(true)();
    if (!waitForKeptTexts(limit))
        platform::logError("The editors' texts were not all written within " + std::to_string(limit.count()) +
                           " ms of the forced end; not kept, and maybe lost: " + listOfTextsNotKeptYet());
}

Path NodraEditorWindowController::unsavedTextPath(const NodraFile& file, const std::string& text,
                                                  const std::function<std::string(const NodraFile&)>& read) {
    // The name keepBeside would take now: the first that is free (nothing there, not even a link), or that
    // holds this text already.
    const std::string base = file.path().rawValue() + ".unsaved";
    for (int n = 1; n < 1000; ++n) {
        const Path candidate = Path::get(n == 1 ? base : base + "-" + std::to_string(n));
        struct stat info {};
        if (::lstat(candidate.rawValue().c_str(), &info) != 0 && errno == ENOENT)
            return candidate;
        try {
            if (read(NodraFile(candidate, file.isConfig())) == text)
                return candidate;
        } catch (...) {
            // Unreadable: not this text's.
        }
    }
    return Path::get(base);
}

Path NodraEditorWindowController::keepBeside(
    const NodraFile& file, const std::string& text, const std::function<std::string(const NodraFile&)>& read,
    const std::function<void(const NodraFile&, std::string_view)>& create) {
    const std::string base = file.path().rawValue() + ".unsaved";
    for (int n = 1; n < 1000; ++n) {
        const NodraFile candidate(Path::get(n == 1 ? base : base + "-" + std::to_string(n)), file.isConfig());
        try {
            create(candidate, text);
            return candidate.path();
        } catch (const TovraError& error) {
            if (error.kind() != "posix" || error.code() != EEXIST)
                throw;
        }
        // Taken: by this very text already, or by a file that is never written over.
        try {
            if (read(candidate) == text)
                return candidate.path();
        } catch (...) {
            // Unreadable: not this text's.
        }
    }
    throw TovraError::posix(EEXIST);
}

std::vector<std::string> NodraEditorWindowController::keptTextsToTell(const std::vector<Path>& shelters,
                                                                      const std::vector<std::string>& names,
                                                                      UserDefaults& store) {
    static const std::string key = "core.keptTextsTold";
    const auto keptName = [&](const std::string& name) {
        return std::any_of(names.begin(), names.end(), [&](const std::string& file) {
            const std::string unsaved = file + ".unsaved";
            return name == unsaved ||
                   (name.size() > unsaved.size() + 1 && name.starts_with(unsaved + "-") &&
                    name.find_first_not_of("0123456789", unsaved.size() + 1) == std::string::npos);
        });
    };
    // The files the records name that are still what was kept there, by path, with their identities.
    std::map<std::string, std::string> found;
    for (const auto& shelter : shelters) {
        std::optional<std::string> record;
        try {
            record = RegularFile::read(shelter.appendingComponent(keptRecordName));
        } catch (...) {
            // Not a record the program wrote: nothing is told of it.
        }
        std::istringstream lines(record.value_or(std::string()));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string inode, time, size, name;
            if (!(fields >> inode >> time >> size) || !std::getline(fields >> std::ws, name) ||
                !keptName(name))
                continue;
            const Path path = shelter.appendingComponent(name);
            struct stat info {};
            if (::lstat(path.rawValue().c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                identity(info) == inode + " " + time + " " + size)
                found.emplace(path.rawValue(), identity(info));
        }
    }
    DefaultsValue::Array told;
    if (const auto value = store.object(key))
        if (const auto* array = value->get<DefaultsValue::Array>())
            told = *array;
    std::vector<std::string> untold;
    DefaultsValue::Array now;
    for (const auto& [path, id] : found) {
        if (std::find(told.begin(), told.end(), DefaultsValue(id)) == told.end())
            untold.push_back(path);
        if (std::find(now.begin(), now.end(), DefaultsValue(id)) == now.end())
            now.emplace_back(id);
    }
    if (now != told) {
        if (now.empty())
            store.remove(key);
        else
            store.set(key, std::move(now));
    }
    return untold;
}

void NodraEditorWindowController::editFile(tamb::TambEditorView& editor, const NodraFile& file,
                                           const std::string& text) {
    m_edited = &editor;
    m_file = file;
    m_base = text;
    std::weak_ptr<TovraWindowController> weak = weak_from_this();
    const auto self = [weak] { return std::dynamic_pointer_cast<NodraEditorWindowController>(weak.lock()); };
    QObject::connect(editor.textView(), &QPlainTextEdit::textChanged, &editor, [self] {
        if (const auto controller = self())
            controller->publishText();
    });
    QObject::connect(&editor, &QObject::destroyed, [self] {
        if (const auto controller = self())
            controller->forgetText();
    });
    if (m_environment.watchFile)
        m_environment.watchFile(file, editor, [self] {
            if (const auto controller = self())
                controller->checkFileOnDisk();
        });
    publishText();
}

bool NodraEditorWindowController::isEdited() const {
    return m_edited && m_edited->string().toStdString() != m_base;
}

void NodraEditorWindowController::publishText() {
    if (!m_edited || !m_file)
        return;
    PendingText pending{m_environment.readText,
                        replaceFunction(m_environment),
                        m_environment.createFile,
                        windowTitle().toStdString(),
                        *m_file,
                        m_shelters,
                        m_base,
                        m_edited->string().toStdString()};
    std::lock_guard lock(pendingMutex);
    pendingTexts.insert_or_assign(this, std::move(pending));
}

void NodraEditorWindowController::forgetText() {
    std::lock_guard lock(pendingMutex);
    pendingTexts.erase(this);
}

void NodraEditorWindowController::checkFileOnDisk() {
    if (!m_edited || !m_file)
        return;
    std::weak_ptr<TovraWindowController> weak = weak_from_this();
    platform::globalQueue().async([weak, read = m_environment.readText, file = *m_file] {
        std::optional<std::string> text;
        try {
            text = read(file);
        } catch (...) {
            // Unreadable for now: the editor keeps what it shows.
        }
        if (!text)
            return;
        const bool gone = text->empty() && isGone(file);
        platform::mainQueue().async([weak, text = std::move(*text), gone] {
            if (const auto controller = std::dynamic_pointer_cast<NodraEditorWindowController>(weak.lock()))
                controller->fileRead(text, gone);
        });
    });
}

void NodraEditorWindowController::fileRead(const std::string& text, bool gone) {
    if (!m_edited || text == m_base) {
        showFileChanged(false);
        return;
    }
    if (isEdited()) {
        showFileChanged(true, gone);
        return;
    }
    // Unedited: what the user sees, and then edits, is what the file holds now.
    m_base = text;
    m_edited->setString(QString::fromStdString(text));
    scheduleAnalysis(*m_edited);
    showFileChanged(false);
}

void NodraEditorWindowController::showFileChanged(bool changed, bool gone) {
    QMainWindow* frame = mainWindow();
    if (!changed) {
        if (m_notice)
            m_notice->hide();
        return;
    }
    if (!frame || !m_file)
        return;
    if (!m_notice) {
        m_notice = new QLabel;
        m_notice->setObjectName(QStringLiteral("fileChangedNotice"));
        m_notice->setWordWrap(true);
        frame->statusBar()->addWidget(m_notice, 1);
    }
    m_notice->setText(QStringLiteral("%1 %2 since it was opened here. Your edits are kept; saving "
                                     "or closing asks before writing over it.")
                          .arg(quoted(m_file->path().name()), changedOrDeleted(gone)));
    m_notice->show();
}

void NodraEditorWindowController::applyEditorAppearance(tamb::TambEditorView& editor) const {
    if (m_environment.font) {
        editor.setFont(m_environment.font());
    } else {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(12);
        editor.setFont(font);
    }
    const Theme* theme = m_environment.theme ? m_environment.theme() : nullptr;
    if (!theme)
        return;
    const auto& colors = theme->textEditor();
    editor.setColorScheme(tamb::ColorScheme{colors.text, colors.error, colors.warning, colors.keyword,
                                            colors.numberLiteral, colors.stringLiteral, colors.background});
}

void NodraEditorWindowController::configureEditor(tamb::TambEditorView& editor) {
    editor.setSyntax(tamb::Syntax{{QStringLiteral("null"), QStringLiteral("true"), QStringLiteral("false")},
                                  {u'"'},
                                  {QStringLiteral("0x"), QStringLiteral("0X"), QStringLiteral("#")}});
    applyEditorAppearance(editor);
    if (editor.isLocked())
        return;
    std::weak_ptr<TovraWindowController> weak = weak_from_this();
    QPointer<tamb::TambEditorView> guarded(&editor);
    QObject::connect(editor.textView(), &tamb::TambTextView::textEdited, &editor, [weak, guarded] {
        const auto controller = std::dynamic_pointer_cast<NodraEditorWindowController>(weak.lock());
        if (controller && guarded)
            controller->scheduleAnalysis(*guarded);
    });
}

void NodraEditorWindowController::scheduleAnalysis(tamb::TambEditorView& editor) {
    scheduleAnalysis(editor, sharedAnalysisJob(), {});
}

NodraAnalysis::ExtraDiagnosticsProvider NodraEditorWindowController::extraDiagnosticsProvider() const {
    return {};
}

void NodraEditorWindowController::scheduleAnalysis(tamb::TambEditorView& editor, const AnalysisJob& job,
                                                   std::any context) {
    QPointer<tamb::TambEditorView> guarded(&editor);
    job.submit([text = editor.string(), provider = extraDiagnosticsProvider(),
                context = std::move(context)] { return NodraAnalysis::analyze(text, provider, context); },
               [guarded](std::vector<tamb::Diagnostic> diagnostics) {
                   if (guarded)
                       guarded->setDiagnostics(std::move(diagnostics));
               });
}

bool NodraEditorWindowController::saveIfValid(tamb::TambEditorView& editor, const NodraFile& file,
                                              bool allowRevert) {
    // An editor whose file was never read holds nothing of it: writing would empty the file.
    if (!m_loaded)
        return true;
    const QString text = editor.string();
    const std::string bytes = text.toStdString();
    const bool editable = &editor == m_edited && m_file && *m_file == file;
    // Unchanged: writing would only put back what was read, over whatever changed since.
    if (editable && bytes == m_base)
        return true;
    const QString path = QString::fromStdString(file.path().rawValue());
    const QString failure = QStringLiteral("Can't save configuration file %1").arg(path);
    if (NodraAnalysis::hasErrors(NodraAnalysis::analyze(text, {}, {}))) {
        const auto buttons =
            allowRevert ? AlertButtonSet::custom2(QStringLiteral("Cancel and Fix"), QStringLiteral("Revert"))
                        : AlertButtonSet::close();
        auto alert = Alerts::make(QMessageBox::Critical, failure,
                                  QStringLiteral("Please fix syntax errors and try again."), buttons);
        // Escape keeps the edits: it answers "Cancel and Fix", never "Revert".
        if (allowRevert && !alert->buttons().isEmpty())
            alert->setEscapeButton(alert->buttons().first());
        makeWindowModal(*alert, window());
        const int answer = ask(*alert);
        return allowRevert && answer == 1;
    }
    // A failed write shows its error, naming the file it was for, and keeps the window and the text.
    const auto failed = [&](const NodraFile& to) {
        auto alert = Alerts::makeError(std::current_exception(),
                                       QStringLiteral("Can't save configuration file %1")
                                           .arg(QString::fromStdString(to.path().rawValue())));
        makeWindowModal(*alert, window());
        ask(*alert);
        return false;
    };
    const auto written = [&] {
        m_base = bytes;
        publishText();
        showFileChanged(false);
        return true;
    };
    bool keepBoth = false;
    std::optional<NodraFile> aside;
    if (editable) {
        std::optional<std::string> onDisk;
        const auto readOnDisk = [&] {
            onDisk.reset();
            try {
                onDisk = allowFileAccessInMainThread([&] { return m_environment.readText(file); });
            } catch (...) {
                // Unreadable: it can't be known unchanged.
            }
        };
        readOnDisk();
        // The file holds this text already.
        if (onDisk && *onDisk == bytes)
            return written();
        if (onDisk && *onDisk == m_base) {
            // Checked again as it is written: another writer (another instance quitting) may come between.
            try {
                if (allowFileAccessInMainThread(
                        [&] { return replaceFunction(m_environment)(file, m_base, bytes); }))
                    return written();
            } catch (...) {
                return failed(file);
            }
            readOnDisk();
        }
        if (!onDisk || *onDisk != m_base) {
            // The name the text would take now; should another file take it while the question is open, the
            // text goes to the next free name, and the user is told.
            aside = NodraFile(allowFileAccessInMainThread(
                                  [&] { return unsavedTextPath(file, bytes, m_environment.readText); }),
                              file.isConfig());
            const bool gone =
                onDisk && onDisk->empty() && allowFileAccessInMainThread([&] { return isGone(file); });
            auto alert = Alerts::make(
                QMessageBox::Warning,
                QStringLiteral("%1 %2 since it was opened here")
                    .arg(quoted(file.path().name()), changedOrDeleted(gone)),
                (gone ? QStringLiteral("Keep Both writes your text beside it, to %1, and leaves %2 deleted. "
                                       "Overwrite writes your text to %2 again.")
                      : QStringLiteral(
                            "Keep Both writes your text beside it, to %1, and leaves %2 as it is now. "
                            "Overwrite replaces what %2 holds now with your text."))
                    .arg(QString::fromStdString(aside->path().rawValue()), path),
                AlertButtonSet::custom(
                    {QStringLiteral("Keep Both"), QStringLiteral("Overwrite"), QStringLiteral("Cancel")}));
            makeWindowModal(*alert, window());
            const int answer = ask(*alert);
            if (answer != 0 && answer != 1)
                return false;
            keepBoth = answer == 0;
        }
    }
    if (!keepBoth) {
        try {
            m_environment.saveFile(file, bytes);
        } catch (...) {
            return failed(file);
        }
        return editable ? written() : true;
    }
    NodraFile target = file;
    try {
        // The name is chosen as the file is made: a file that took the one shown meanwhile stays.
        target =
            NodraFile(allowFileAccessInMainThread([&] {
                          return keepBeside(file, bytes, m_environment.readText, m_environment.createFile);
                      }),
                      file.isConfig());
    } catch (...) {
        return failed(*aside);
    }
    platform::logInfo("The edited text of " + file.path().rawValue() + " is kept in " +
                      target.path().rawValue());
    if (target != *aside) {
        auto told = Alerts::make(
            QMessageBox::Information,
            QStringLiteral("Your text was written to %1")
                .arg(QString::fromStdString(target.path().rawValue())),
            QStringLiteral(
                "%1 was made by another program while the question was open, and is left as it is.")
                .arg(QString::fromStdString(aside->path().rawValue())),
            AlertButtonSet::close());
        makeWindowModal(*told, window());
        ask(*told);
    }
    return true;
}

int NodraEditorWindowController::ask(QMessageBox& question) {
    const QPointer<QMessageBox> outer = m_question;
    m_question = &question;
    const int answer = m_environment.runAlert(question);
    m_question = outer;
    return answer;
}

void NodraEditorWindowController::loadFiles(std::vector<NodraFile> files,
                                            std::function<void(std::vector<std::string>)> loaded) {
    std::weak_ptr<TovraWindowController> weak = weak_from_this();
    platform::globalQueue().async([weak, files = std::move(files), loaded = std::move(loaded),
                                   read = m_environment.readText]() mutable {
        std::vector<std::string> texts;
        std::exception_ptr failure;
        std::optional<NodraFile> failed;
        for (const auto& file : files) {
            try {
                texts.push_back(read(file));
            } catch (...) {
                failure = std::current_exception();
                failed = file;
                break;
            }
        }
        platform::mainQueue().async(
            [weak, texts = std::move(texts), failure, failed, loaded = std::move(loaded)]() mutable {
                const auto controller = std::dynamic_pointer_cast<NodraEditorWindowController>(weak.lock());
                if (!controller)
                    return;
                if (failure) {
                    const QString message = QStringLiteral("Can't read configuration file %1")
                                                .arg(QString::fromStdString(failed->path().rawValue()));
                    auto alert = Alerts::makeError(failure, message);
                    makeWindowModal(*alert, controller->window());
                    controller->m_environment.runAlert(*alert);
                    return;
                }
                controller->m_loaded = true;
                loaded(std::move(texts));
            });
    });
}

} // namespace tovra
