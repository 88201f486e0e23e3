#include "Tovra/Editors/NodraEditorWindowController.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Log/Log.h"
#include "Platform/Text/Text.h"
#include "TambEditor/Views/TambEditorView.h"
#include "Tovra/Config/ConfigurationFileWriter.h"
#include "Tovra/Config/ConfigurationManager.h"
#include "Tovra/Config/FontConfiguration.h"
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
#include <filesystem>
#include <map>
#include <mutex>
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
    std::function<void(const NodraFile&, std::string_view)> save;
    std::function<void(const NodraFile&, std::string_view)> create;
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

// Writes the text beside the file, else (a folder that takes nothing, a full disk) in the first of the
// shelter folders that takes it; where it went. Throws what the last place gave.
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
            return NodraFile(
                NodraEditorWindowController::keepBeside(besideIt, pending.text, pending.read, pending.create),
                pending.file.isConfig());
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
                pending.save(pending.file, pending.text);
                platform::logInfo("The edited text of " + path + " was written to it");
                return;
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
        const File local = file.file();
        std::string text;
        try {
            const auto data = local.readData();
            text.assign(data.begin(), data.end());
        } catch (...) {
            // A file not made yet holds nothing that writing could lose.
            if (!local.exists())
                return std::string();
            throw;
        }
        // The editor shows text: a file with other bytes is refused, and says why.
        if (!platform::text::isValidUtf8(text))
            throw TovraError("posix", EINVAL, "The file is not UTF-8 text");
        return text;
    };
    environment.saveFile = [](const NodraFile& file, std::string_view text) {
        allowFileAccessInMainThread([&] { configurationManager().saveFile(file, text); });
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
        for (auto& [owner, pending] : pendingTexts)
            taken.push_back(std::move(pending));
        pendingTexts.clear();
        if (taken.empty())
            return [] {};
        run = std::make_shared<KeepRun>();
        ++keepsRunning;
    }
    return [taken = std::move(taken), besideOnly, run = std::move(run)] {
        for (const auto& pending : taken)
            keepPending(pending, besideOnly);
        run->finish();
    };
}

bool NodraEditorWindowController::waitForKeptTexts(std::chrono::milliseconds limit) {
    std::unique_lock lock(pendingMutex);
    return keepsDone.wait_for(lock, limit, [] { return keepsRunning == 0; });
}

void NodraEditorWindowController::keepTextsAtForcedEnd(std::chrono::milliseconds limit) {
    keepTextsForQuit(true)();
    if (!waitForKeptTexts(limit))
        platform::logError("The editors' texts were not all written within " + std::to_string(limit.count()) +
                           " ms of the forced end");
}

Path NodraEditorWindowController::unsavedTextPath(const NodraFile& file, const std::string& text,
                                                  const std::function<std::string(const NodraFile&)>& read) {
    const std::string base = file.path().rawValue() + ".unsaved";
    for (int n = 1; n < 1000; ++n) {
        const Path candidate = Path::get(n == 1 ? base : base + "-" + std::to_string(n));
        try {
            const std::string held = read(NodraFile(candidate, file.isConfig()));
            if (held.empty() || held == text)
                return candidate;
        } catch (...) {
            // Unreadable: not a place to write either.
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
    std::vector<std::string> found;
    for (const auto& shelter : shelters) {
        std::error_code failed;
        for (std::filesystem::directory_iterator entry(shelter.rawValue(), failed), end;
             !failed && entry != end; entry.increment(failed)) {
            const std::string name = entry->path().filename().string();
            const bool kept = std::any_of(names.begin(), names.end(), [&](const std::string& file) {
                const std::string unsaved = file + ".unsaved";
                return name == unsaved ||
                       (name.starts_with(unsaved + "-") &&
                        name.find_first_not_of("0123456789", unsaved.size() + 1) == std::string::npos);
            });
            if (kept && entry->is_regular_file(failed))
                found.push_back(entry->path().string());
        }
    }
    std::sort(found.begin(), found.end());
    DefaultsValue::Array told;
    if (const auto value = store.object(key))
        if (const auto* array = value->get<DefaultsValue::Array>())
            told = *array;
    std::vector<std::string> untold;
    DefaultsValue::Array now;
    for (const auto& path : found) {
        if (std::find(told.begin(), told.end(), DefaultsValue(path)) == told.end())
            untold.push_back(path);
        now.emplace_back(path);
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
                        m_environment.saveFile,
                        m_environment.createFile,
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
    bool keepBoth = false;
    std::optional<NodraFile> aside;
    if (editable) {
        std::optional<std::string> onDisk;
        try {
            onDisk = allowFileAccessInMainThread([&] { return m_environment.readText(file); });
        } catch (...) {
            // Unreadable: it can't be known unchanged.
        }
        if (onDisk && *onDisk == bytes) {
            // The file holds this text already.
            m_base = bytes;
            publishText();
            showFileChanged(false);
            return true;
        }
        if (!onDisk || *onDisk != m_base) {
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
    NodraFile target = file;
    try {
        if (keepBoth) {
            // The name is chosen as the file is made: a file that took the one shown meanwhile stays.
            target = NodraFile(allowFileAccessInMainThread([&] {
                                   return keepBeside(file, bytes, m_environment.readText,
                                                     m_environment.createFile);
                               }),
                               file.isConfig());
        } else {
            m_environment.saveFile(target, bytes);
        }
    } catch (...) {
        auto alert = Alerts::makeError(
            std::current_exception(),
            QStringLiteral("Can't save configuration file %1")
                .arg(QString::fromStdString((keepBoth ? *aside : target).path().rawValue())));
        makeWindowModal(*alert, window());
        ask(*alert);
        return false;
    }
    if (editable && target == file) {
        m_base = bytes;
        publishText();
        showFileChanged(false);
    } else if (editable) {
        platform::logInfo("The edited text of " + file.path().rawValue() + " is kept in " +
                          target.path().rawValue());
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
