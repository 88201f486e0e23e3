/*
 * Shows the default configuration in a locked editor beside the user's own file in an editable
 * one, and checks the user's text against the defaults. The window is built first; both files are
 * then read in the background, and the user's editor stays locked until their texts arrive. The
 * parsed defaults travel as the context of each analysis of the user's text, so they must be set
 * before the first one is scheduled. Closing saves the user's text and then reloads the
 * configuration.
 */
#include "Tovra/Editors/PreferencesEditorWindowController.h"

#include "Nodra/Nodra.h"
#include "TambEditor/Views/TambEditorView.h"
#include "Tovra/Config/ConfigurationManager.h"
#include "Tovra/Editors/SplitViewForPreferencesEditor.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/ActionRepository.h"

#include <QSplitter>

namespace tovra {

PreferencesEditorWindowController::Files PreferencesEditorWindowController::Files::running() {
    const auto& manager = configurationManager();
    return {manager.defaultConfigurationFile(), manager.configurationFile()};
}

PreferencesEditorWindowController::KeyChecks PreferencesEditorWindowController::KeyChecks::running() {
    KeyChecks checks;
    if (const auto& collect = keyDocumentation())
        checks.keys = collect();
    // A function rather than a list, so each call reads the repository afresh; with no global
    // context or no repository it gives an empty list.
    checks.actions = [] {
        std::vector<ActionIdentity> identities;
        const auto repository =
            Internal::isGlobalContextSet() ? globalContext()->actionRepository() : nullptr;
        if (!repository)
            return identities;
        for (const auto& action : repository->actions())
            identities.push_back({action->id(), action->deprecatedId(), action->name()});
        return identities;
    };
    return checks;
}

PreferencesEditorWindowController::PreferencesEditorWindowController()
    : PreferencesEditorWindowController(Environment::running(), Files::running(), configurationReloader(),
                                        KeyChecks::running()) {}

// Returns a reference so that a caller can assign the function. The default constructor copies it,
// so an assignment reaches only controllers made later.
std::function<void()>& PreferencesEditorWindowController::configurationReloader() {
    static std::function<void()> reloader;
    return reloader;
}

std::function<ConfigurationKeyProviderVisitor::KeyDocs()>&
PreferencesEditorWindowController::keyDocumentation() {
    static std::function<ConfigurationKeyProviderVisitor::KeyDocs()> collect;
    return collect;
}

PreferencesEditorWindowController::PreferencesEditorWindowController(Environment environment, Files files,
                                                                     std::function<void()> reload,
                                                                     KeyChecks checks)
    : NodraEditorWindowController(std::move(environment)), m_files(std::move(files)),
      m_reload(std::move(reload)),
      m_keys(std::make_shared<const ConfigurationKeyProviderVisitor::KeyDocs>(std::move(checks.keys))),
      m_actions(std::move(checks.actions)) {}

// The closure holds its own action list and a shared pointer to the keys, and no reference to the
// controller, so it can run without touching the controller's members.
NodraAnalysis::ExtraDiagnosticsProvider PreferencesEditorWindowController::extraDiagnosticsProvider() const {
    // The actions as they are now: the analysis runs off the main thread and asks nothing of it.
    return [keys = m_keys, actions = m_actions ? m_actions() : std::vector<ActionIdentity>{}](
               const std::string& text, const std::shared_ptr<nodra::NodraValue>& document,
               const std::any& context) {
        if (!document)
            return std::vector<tamb::Diagnostic>{};
        // The pointer form of any_cast gives null instead of throwing when the context is empty,
        // and the visitor then works without defaults.
        const auto* defaults = std::any_cast<std::shared_ptr<nodra::NodraDocument>>(&context);
        ConfigurationKeyProviderVisitor visitor(text, defaults ? *defaults : nullptr, keys, actions);
        return document->accept(visitor, nodra::KeyPath{});
    };
}

const NodraEditorWindowController::AnalysisJob&
PreferencesEditorWindowController::defaultConfigurationAnalysisJob() {
    static const AnalysisJob job;
    return job;
}

QWidget* PreferencesEditorWindowController::makeCentralWidget() {
    auto* split = new SplitViewForPreferencesEditor;
    split->setObjectName(QStringLiteral("SplitViewForPreferencesEditor"));
    // Neither editor can be dragged down to zero width.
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
    // Unlocked just for configureEditor, which sets up analysis after each edit only for an
    // unlocked editor; the default editor stays locked and gets none.
    m_userEditor->setLocked(false);
    configureEditor(*m_userEditor);
    m_userEditor->setLocked(true);
    m_userEditor->textView()->setFocus();

    // The read ends later, perhaps after the controller is gone, so the callback holds it weakly
    // and does nothing then.
    std::weak_ptr<TovraWindowController> weak = weak_from_this();
    loadFiles({m_files.defaults, m_files.user}, [weak](std::vector<std::string> texts) {
        const auto self = std::dynamic_pointer_cast<PreferencesEditorWindowController>(weak.lock());
        if (!self || !self->m_defaultEditor || !self->m_userEditor)
            return;
        try {
            self->m_defaultNodra = nodra::parse(texts[0], nodra::Options::config | nodra::Options::nonStrict);
        } catch (...) {
            // Defaults that fail to parse are still shown, but the user's text is then analysed
            // without them.
            self->m_defaultNodra.reset();
        }
        self->m_defaultEditor->setString(QString::fromStdString(texts[0]));
        // Goes to the base's three-argument overload with an empty context, as the defaults have
        // nothing to be compared with.
        self->NodraEditorWindowController::scheduleAnalysis(*self->m_defaultEditor,
                                                            defaultConfigurationAnalysisJob(), {});
        self->m_userEditor->setString(QString::fromStdString(texts[1]));
        // Comes before unlocking, so the text just read is the baseline for later edits.
        self->editFile(*self->m_userEditor, self->m_files.user, texts[1]);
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
    // With no parsed defaults the any stays empty, rather than holding a null pointer.
    if (m_defaultNodra)
        context = m_defaultNodra;
    NodraEditorWindowController::scheduleAnalysis(editor, sharedAnalysisJob(), std::move(context));
}

void PreferencesEditorWindowController::onSaveNodraMenuPressed() {
    // The window stays open here, so no "Revert" is offered and the result is not needed.
    if (m_userEditor)
        saveIfValid(*m_userEditor, m_files.user, false);
}

bool PreferencesEditorWindowController::windowShouldClose() {
    if (!m_userEditor)
        return true;
    const bool loaded = isLoaded();
    const bool close = saveIfValid(*m_userEditor, m_files.user, true);
    // Also reloads when the text was unchanged or reverted, but not when the files had not been
    // read before the save check.
    if (close && loaded && m_reload)
        m_reload();
    return close;
}

} // namespace tovra
