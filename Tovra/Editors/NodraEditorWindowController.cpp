#include "Tovra/Editors/NodraEditorWindowController.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Log/Log.h"
#include "Platform/Text/Text.h"
#include "TambEditor/Views/TambEditorView.h"
#include "Tovra/Config/ConfigurationManager.h"
#include "Tovra/Config/FontConfiguration.h"
#include "Tovra/Editors/NodraEditorMenu.h"
#include "Tovra/UI/WindowModalAlert.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/Theme/Theme.h"
#include "TovraApi/Theme/ThemeAppearance.h"
#include "TovraApi/UI/AlertButtonSet.h"
#include "TovraApi/UI/Alerts.h"
#include "TovraApi/UI/ApplicationMenuManager.h"
#include "TovraApi/Util/Threads.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <cerrno>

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
    environment.runAlert = [](QMessageBox& alert) { return Alerts::run(alert); };
    environment.theme = []() -> const Theme* {
        const auto& context = globalContext();
        return context ? &context->configuration()->theme() : nullptr;
    };
    environment.font = [] {
        const auto& context = globalContext();
        return context ? (*context->configuration())[FontConfiguration::preferences()] : QFont();
    };
    return environment;
}

ConfigurationManager& NodraEditorWindowController::configurationManager() {
    return ConfigurationManager::fromConfiguration(*globalContext()->configuration());
}

NodraEditorWindowController::NodraEditorWindowController(Environment environment)
    : m_environment(std::move(environment)) {}

NodraEditorWindowController::~NodraEditorWindowController() = default;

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
            return !controller || controller->windowShouldClose();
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
    for (const auto& controller : registeredControllers()) {
        if (!dynamic_cast<NodraEditorWindowController*>(controller.get()))
            continue;
        QWidget* frame = controller->window();
        if (frame && frame->isVisible() && !frame->close())
            return false;
    }
    return true;
}

std::function<void()> NodraEditorWindowController::keepTextsForQuit() {
    std::vector<std::function<void()>> parts;
    for (const auto& controller : registeredControllers()) {
        auto* editor = dynamic_cast<NodraEditorWindowController*>(controller.get());
        QWidget* frame = controller->window();
        if (!editor || !frame || !frame->isVisible())
            continue;
        if (auto part = editor->keepForQuit())
            parts.push_back(std::move(part));
    }
    return [parts = std::move(parts)] {
        for (const auto& part : parts)
            part();
    };
}

Path NodraEditorWindowController::unsavedTextPath(const NodraFile& file) {
    return Path::get(file.path().rawValue() + ".unsaved");
}

std::function<void()> NodraEditorWindowController::keepText(tamb::TambEditorView& editor,
                                                            const NodraFile& file) const {
    if (!m_loaded)
        return {};
    const QString text = editor.string();
    const bool parses = !NodraAnalysis::hasErrors(NodraAnalysis::analyze(text, {}, {}));
    return [read = m_environment.readText, save = m_environment.saveFile, file, parses,
            text = text.toStdString()] {
        const std::string& path = file.path().rawValue();
        try {
            if (parses) {
                save(file, text);
                return;
            }
            try {
                if (read(file) == text)
                    return;
            } catch (...) {
                // Unreadable now: the text is kept aside all the same.
            }
            const NodraFile aside(unsavedTextPath(file), file.isConfig());
            save(aside, text);
            platform::logError("The edited text of " + path + " does not parse: it is kept in " +
                               aside.path().rawValue() + ", the file is unchanged");
        } catch (...) {
            platform::logError("Can't keep the edited text of " + path + ": " +
                               Alerts::errorText(std::current_exception()).toStdString());
        }
    };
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
    if (NodraAnalysis::hasErrors(NodraAnalysis::analyze(text, {}, {}))) {
        const auto buttons =
            allowRevert ? AlertButtonSet::custom2(QStringLiteral("Cancel and Fix"), QStringLiteral("Revert"))
                        : AlertButtonSet::close();
        auto alert = Alerts::make(QMessageBox::Critical, QStringLiteral("Can't save configuration file"),
                                  QStringLiteral("Please fix syntax errors and try again."), buttons);
        // Escape keeps the edits: it answers "Cancel and Fix", never "Revert".
        if (allowRevert && !alert->buttons().isEmpty())
            alert->setEscapeButton(alert->buttons().first());
        makeWindowModal(*alert, window());
        const int answer = m_environment.runAlert(*alert);
        return allowRevert && answer == 1;
    }
    try {
        m_environment.saveFile(file, text.toStdString());
    } catch (...) {
        auto alert =
            Alerts::makeError(std::current_exception(), QStringLiteral("Can't save configuration file"));
        makeWindowModal(*alert, window());
        m_environment.runAlert(*alert);
        return false;
    }
    return true;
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
