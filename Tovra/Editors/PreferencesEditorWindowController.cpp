#include "Tovra/Editors/PreferencesEditorWindowController.h"

#include "Nodra/Nodra.h"
#include "TambEditor/Views/TambEditorView.h"
#include "Tovra/Config/ConfigurationManager.h"

#include <QSplitter>

namespace tovra {

PreferencesEditorWindowController::Files PreferencesEditorWindowController::Files::running() {
    const auto& manager = configurationManager();
    return {manager.defaultConfigurationFile(), manager.configurationFile()};
}

PreferencesEditorWindowController::PreferencesEditorWindowController()
    : PreferencesEditorWindowController(Environment::running(), Files::running(), configurationReloader()) {}

std::function<void()>& PreferencesEditorWindowController::configurationReloader() {
    static std::function<void()> reloader;
    return reloader;
}

PreferencesEditorWindowController::PreferencesEditorWindowController(Environment environment, Files files,
                                                                     std::function<void()> reload)
    : NodraEditorWindowController(std::move(environment)), m_files(std::move(files)),
      m_reload(std::move(reload)) {}

const NodraEditorWindowController::AnalysisJob&
PreferencesEditorWindowController::defaultConfigurationAnalysisJob() {
    static const AnalysisJob job;
    return job;
}

QWidget* PreferencesEditorWindowController::makeCentralWidget() {
    auto* split = new QSplitter(Qt::Horizontal);
    split->setObjectName(QStringLiteral("SplitViewForPreferencesEditor"));
    split->setChildrenCollapsible(false);
    m_defaultEditor = new tamb::TambEditorView(split);
    m_defaultEditor->setObjectName(QStringLiteral("defaultEditor"));
    m_userEditor = new tamb::TambEditorView(split);
    m_userEditor->setObjectName(QStringLiteral("userEditor"));
    split->addWidget(m_defaultEditor);
    split->addWidget(m_userEditor);
    m_splitView = split;
    return split;
}

void PreferencesEditorWindowController::windowDidLoad() {
    NodraEditorWindowController::windowDidLoad();
    m_defaultEditor->setLocked(true);
    // Locked until its file has been read: nothing typed before then could be saved over it.
    m_userEditor->setLocked(true);
    configureEditor(*m_defaultEditor);
    m_userEditor->setLocked(false);
    configureEditor(*m_userEditor);
    m_userEditor->setLocked(true);
    m_userEditor->textView()->setFocus();

    std::weak_ptr<TovraWindowController> weak = weak_from_this();
    loadFiles({m_files.defaults, m_files.user}, [weak](std::vector<std::string> texts) {
        const auto self = std::dynamic_pointer_cast<PreferencesEditorWindowController>(weak.lock());
        if (!self || !self->m_defaultEditor || !self->m_userEditor)
            return;
        try {
            self->m_defaultNodra = nodra::parse(texts[0], nodra::Options::config | nodra::Options::nonStrict);
        } catch (...) {
            self->m_defaultNodra.reset();
        }
        self->m_defaultEditor->setString(QString::fromStdString(texts[0]));
        self->NodraEditorWindowController::scheduleAnalysis(*self->m_defaultEditor,
                                                            defaultConfigurationAnalysisJob(), {});
        self->m_userEditor->setString(QString::fromStdString(texts[1]));
        self->m_userEditor->setLocked(false);
        self->scheduleAnalysis(*self->m_userEditor);
    });
}

void PreferencesEditorWindowController::applyTheme() {
    if (m_defaultEditor)
        applyEditorAppearance(*m_defaultEditor);
    if (m_userEditor)
        applyEditorAppearance(*m_userEditor);
}

void PreferencesEditorWindowController::scheduleAnalysis(tamb::TambEditorView& editor) {
    std::any context;
    if (m_defaultNodra)
        context = m_defaultNodra;
    NodraEditorWindowController::scheduleAnalysis(editor, sharedAnalysisJob(), std::move(context));
}

void PreferencesEditorWindowController::onSaveNodraMenuPressed() {
    if (m_userEditor)
        saveIfValid(*m_userEditor, m_files.user, false);
}

bool PreferencesEditorWindowController::windowShouldClose() {
    if (!m_userEditor)
        return true;
    const bool loaded = isLoaded();
    const bool close = saveIfValid(*m_userEditor, m_files.user, true);
    if (close && loaded && m_reload)
        m_reload();
    return close;
}

} // namespace tovra
