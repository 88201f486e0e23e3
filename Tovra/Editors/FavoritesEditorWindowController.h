#pragma once

#include "Tovra/Editors/NodraEditorWindowController.h"

#include <functional>

namespace tovra {

// "Favorites": favorites.nodra as text, with its parse errors. Closing writes a changed text that parses.
class FavoritesEditorWindowController final : public NodraEditorWindowController {
public:
    FavoritesEditorWindowController();
    // reread: after the window closed with the file written (or reverted).
    FavoritesEditorWindowController(Environment environment, NodraFile file, std::function<void()> reread);

    void windowDidLoad() override;
    void applyTheme() override;
    void onSaveNodraMenuPressed() override;
    bool windowShouldClose() override;

    tamb::TambEditorView* userEditor() const { return m_userEditor; }

    // favorites.nodra in the application's configuration folder.
    static NodraFile favoritesFile();

protected:
    QWidget* makeCentralWidget() override;
    QString windowTitle() const override { return QStringLiteral("Favorites"); }

private:
    NodraFile m_file;
    std::function<void()> m_reread;
    QPointer<tamb::TambEditorView> m_userEditor;
};

} // namespace tovra
