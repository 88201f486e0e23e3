/*
 * Edits the favorites file in one text editor and has the favorites read again after closing.
 * makeCentralWidget() has to run before windowDidLoad(), which uses the editor it creates, locks
 * it and starts the loading; the callback fills and unlocks it. Saving and closing both go through
 * saveIfValid(), whose answer decides whether the window may close.
 */
#include "Tovra/Editors/FavoritesEditorWindowController.h"

#include "TambEditor/Views/TambEditorView.h"
#include "Tovra/Config/ConfigurationManager.h"
#include "Tovra/Panes/FavoritesService.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"

namespace tovra {

NodraFile FavoritesEditorWindowController::favoritesFile() {
    return configurationManager().favoritesFile();
}

FavoritesEditorWindowController::FavoritesEditorWindowController()
    : FavoritesEditorWindowController(Environment::running(), favoritesFile(), [] {
          // The favorites service reads favorites.nodra again at its next use.
          if (!Internal::isGlobalContextSet())
              return;
          if (const auto favorites = globalContext()->findService<FavoritesService>())
              favorites->configurationCounter().inc();
      }) {}

FavoritesEditorWindowController::FavoritesEditorWindowController(Environment environment, NodraFile file,
                                                                 std::function<void()> reread)
    : NodraEditorWindowController(std::move(environment)), m_file(std::move(file)),
      m_reread(std::move(reread)) {}

QWidget* FavoritesEditorWindowController::makeCentralWidget() {
    // Held by a QPointer, which turns null once the widget is deleted; hence the tests in the
    // methods below.
    m_userEditor = new tamb::TambEditorView;
    m_userEditor->setObjectName(QStringLiteral("userEditor"));
    return m_userEditor;
}

void FavoritesEditorWindowController::windowDidLoad() {
    NodraEditorWindowController::windowDidLoad();
    configureEditor(*m_userEditor);
    // Locked until its file has been read: nothing typed before then could be saved over it.
    m_userEditor->setLocked(true);
    m_userEditor->textView()->setFocus();
    // A weak pointer, so that a pending load doesn't keep a closed window alive; its texts are
    // then dropped.
    std::weak_ptr<TovraWindowController> weak = weak_from_this();
    loadFiles({m_file}, [weak](std::vector<std::string> texts) {
        const auto self = std::dynamic_pointer_cast<FavoritesEditorWindowController>(weak.lock());
        if (!self || !self->m_userEditor)
            return;
        // The text goes in before the lock is lifted, so nothing typed is replaced by it.
        self->m_userEditor->setString(QString::fromStdString(texts[0]));
        self->editFile(*self->m_userEditor, self->m_file, texts[0]);
        self->m_userEditor->setLocked(false);
        self->scheduleAnalysis(*self->m_userEditor);
    });
}

void FavoritesEditorWindowController::applyTheme() {
    if (m_userEditor)
        applyEditorAppearance(*m_userEditor);
}

void FavoritesEditorWindowController::onSaveNodraMenuPressed() {
    if (m_userEditor)
        saveIfValid(*m_userEditor, m_file, false);
}

bool FavoritesEditorWindowController::windowShouldClose() {
    if (!m_userEditor)
        return true;
    const bool loaded = isLoaded();
    const bool close = saveIfValid(*m_userEditor, m_file, true);
    // Nothing is read again when closing was refused, or when the file had not been loaded at the
    // start of closing: the editor was still locked then.
    if (close && loaded && m_reread)
        m_reread();
    return close;
}

} // namespace tovra
