#pragma once

#include "Tovra/Editors/ConfigurationKeyProviderVisitor.h"
#include "Tovra/Editors/NodraEditorWindowController.h"

#include <QSplitter>
#include <functional>
#include <memory>

namespace nodra {
class NodraDocument;
}

namespace tovra {

// "Preferences": the shipped defaults, locked, beside the user's conf.nodra. Closing writes a changed text
// that parses and reloads the configuration with its theme.
class PreferencesEditorWindowController final : public NodraEditorWindowController {
public:
    struct Files {
        NodraFile defaults;
        NodraFile user;
        static Files running();
    };

    // What the notes beside the keys are made from.
    struct KeyChecks {
        // Every documented key, a later provider's entry replacing an earlier one.
        ConfigurationKeyProviderVisitor::KeyDocs keys;
        // The actions key bindings may name; called on the main thread when an analysis is scheduled.
        std::function<std::vector<ActionIdentity>()> actions;
        // The keys from keyDocumentation() and the global context's actions.
        static KeyChecks running();
    };

    PreferencesEditorWindowController();
    // reload: after the window closed with the file written (or reverted).
    PreferencesEditorWindowController(Environment environment, Files files, std::function<void()> reload,
                                      KeyChecks checks = {});

    void windowDidLoad() override;
    void applyTheme() override;
    void scheduleAnalysis(tamb::TambEditorView& editor) override;
    // The key notes over the analysed document; the context, when it is the default document, adds the
    // copies-the-default warnings.
    NodraAnalysis::ExtraDiagnosticsProvider extraDiagnosticsProvider() const override;
    void onSaveNodraMenuPressed() override;
    bool windowShouldClose() override;
    using NodraEditorWindowController::scheduleAnalysis;

    tamb::TambEditorView* defaultEditor() const { return m_defaultEditor; }
    tamb::TambEditorView* userEditor() const { return m_userEditor; }
    QSplitter* splitView() const { return m_splitView; }

    // What closing runs after the file was written or reverted; the application installs its reload.
    static std::function<void()>& configurationReloader();
    // The documentation of every configuration key; the application installs its collection.
    static std::function<ConfigurationKeyProviderVisitor::KeyDocs()>& keyDocumentation();

    // The default side's own job.
    static const AnalysisJob& defaultConfigurationAnalysisJob();

protected:
    QWidget* makeCentralWidget() override;
    QString windowTitle() const override { return QStringLiteral("Preferences"); }

private:
    Files m_files;
    std::function<void()> m_reload;
    std::shared_ptr<const ConfigurationKeyProviderVisitor::KeyDocs> m_keys;
    std::function<std::vector<ActionIdentity>()> m_actions;
    std::shared_ptr<nodra::NodraDocument> m_defaultNodra;
    QPointer<QSplitter> m_splitView;
    QPointer<tamb::TambEditorView> m_defaultEditor;
    QPointer<tamb::TambEditorView> m_userEditor;
};

} // namespace tovra
