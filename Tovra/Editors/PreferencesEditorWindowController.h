#pragma once

#include "Tovra/Editors/NodraEditorWindowController.h"

#include <QSplitter>
#include <functional>
#include <memory>

namespace nodra {
class NodraDocument;
}

namespace tovra {

// "Preferences": the shipped defaults, locked, beside the user's conf.nodra. Closing writes a parsing text
// and reloads the configuration with its theme.
class PreferencesEditorWindowController final : public NodraEditorWindowController {
public:
    struct Files {
        NodraFile defaults;
        NodraFile user;
        static Files running();
    };

    PreferencesEditorWindowController();
    // reload: after the window closed with the file written (or reverted).
    PreferencesEditorWindowController(Environment environment, Files files, std::function<void()> reload);

    void windowDidLoad() override;
    void applyTheme() override;
    void scheduleAnalysis(tamb::TambEditorView& editor) override;
    void onSaveNodraMenuPressed() override;
    bool windowShouldClose() override;
    using NodraEditorWindowController::scheduleAnalysis;

    tamb::TambEditorView* defaultEditor() const { return m_defaultEditor; }
    tamb::TambEditorView* userEditor() const { return m_userEditor; }
    QSplitter* splitView() const { return m_splitView; }

    // What closing runs after the file was written or reverted; the application installs its reload.
    static std::function<void()>& configurationReloader();

    // The default side's own job.
    static const AnalysisJob& defaultConfigurationAnalysisJob();

protected:
    QWidget* makeCentralWidget() override;
    QString windowTitle() const override { return QStringLiteral("Preferences"); }

private:
    Files m_files;
    std::function<void()> m_reload;
    std::shared_ptr<nodra::NodraDocument> m_defaultNodra;
    QPointer<QSplitter> m_splitView;
    QPointer<tamb::TambEditorView> m_defaultEditor;
    QPointer<tamb::TambEditorView> m_userEditor;
};

} // namespace tovra
