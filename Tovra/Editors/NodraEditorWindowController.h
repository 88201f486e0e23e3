#pragma once

#include "TambEditor/Views/TambEditorView.h"
#include "Tovra/Editors/NodraAnalysis.h"
#include "TovraApi/Configuration/ConfigurationListener.h"
#include "TovraApi/Configuration/NodraFile.h"
#include "TovraApi/FileModel/Path.h"
#include "TovraApi/Tasks/Executor.h"
#include "TovraApi/UI/TovraWindowController.h"

#include <QFont>
#include <QLabel>
#include <QPointer>
#include <any>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QMainWindow;
class QMessageBox;

namespace tovra {

class ConfigurationManager;
class Theme;
class UserDefaults;

// The window of a built-in editor of a Nodra file: its editors get the editor font, the language's syntax
// and the theme's colours, are checked in the background after each edit, and a text is written only when
// it parses. Subclasses choose the files and when to save. An editor's file is written only after it was
// read: until then (and for good after a failed read) the editor is locked and saving writes nothing.
//
// The editable file is written only when its text differs from what the editor last read or wrote, and
// never silently over a file that changed on disk since then: saving or closing asks ("Keep Both" puts the
// text beside the file as "<name>.unsaved", "Overwrite" writes it), a quit without questions keeps the text
// beside it. While the text is unedited, a change on disk is read into the editor; an edited editor keeps
// its text and says in its window that the file changed.
class NodraEditorWindowController : public TovraWindowController, public ConfigurationListener {
public:
    using AnalysisJob = Executor::Job<std::vector<tamb::Diagnostic>>;

    // What the editors reach outside the window; running() for the application, fakes in tests.
    struct Environment {
        // Reads a file as UTF-8 text (a missing file is empty); throws on failure, and for anything but a
        // regular file (a FIFO, a device, a folder), which it never waits on. Runs on a background thread.
        std::function<std::string(const NodraFile&)> readText;
        // Writes the text safely; throws on failure, leaving the file as it was.
        std::function<void(const NodraFile&, std::string_view)> saveFile;
        // Writes the text as saveFile only when the file still holds expected, the check and the write one
        // step against every other writer (another instance quitting at the same moment); false, writing
        // nothing, when it holds something else. Without it: readText, then saveFile.
        std::function<bool(const NodraFile&, std::string_view expected, std::string_view text)> replaceFile;
        // Makes a new file at exactly the file's path holding the text, never over anything there: throws
        // TovraError EEXIST when the name is taken, another error on failure, leaving nothing behind.
        std::function<void(const NodraFile&, std::string_view)> createFile;
        // Folders, in order, where a quit keeps a text that can be written neither over its file nor beside
        // it (a read-only folder, a full disk): the state folder, the cache folder and the home.
        std::function<std::vector<Path>()> shelters;
        // Runs an alert and answers the index of the chosen button.
        std::function<int(QMessageBox&)> runAlert;
        // The current theme, or null.
        std::function<const Theme*()> theme;
        // The editors' font; without it the desktop's fixed font at 12 points.
        std::function<QFont()> font;
        // Calls changed on the main thread whenever the file or its folder changes on disk, while owner
        // lives; without it nothing is watched (checkFileOnDisk() then reads the file).
        std::function<void(const NodraFile& file, QObject& owner, std::function<void()> changed)> watchFile;

        static Environment running();
    };

    // The manager behind the application's configuration, whose files the editors show.
    static ConfigurationManager& configurationManager();

    explicit NodraEditorWindowController(Environment environment);
    ~NodraEditorWindowController() override;

    // Builds the window on first use, then shows and raises it.
    void showWindow();

    // Base step after the window is made: the theme.
    virtual void windowDidLoad();
    // The editor font and the theme's text-editor colours for the editors; runs again on every
    // configuration reload.
    virtual void applyTheme() {}
    // Re-analyses an editor on the shared job without context.
    virtual void scheduleAnalysis(tamb::TambEditorView& editor);
    // Diagnostics beyond parse errors; none in the base.
    virtual NodraAnalysis::ExtraDiagnosticsProvider extraDiagnosticsProvider() const;
    // Font, syntax and colours; an unlocked editor is re-analysed after each edit by the user.
    virtual void configureEditor(tamb::TambEditorView& editor);
    void scheduleAnalysis(tamb::TambEditorView& editor, const AnalysisJob& job, std::any context);

    // Writes a parsing text to the file, or explains why not; true when the window may close. An unchanged
    // text writes nothing. With errors, "Revert" (allowRevert) lets it close unwritten, "Cancel and Fix" (or
    // Escape) keeps it. Over a file that changed on disk since it was read or written it asks: "Keep Both"
    // writes the text beside it (unsavedTextPath), "Overwrite" over it, "Cancel" keeps the window. A failed
    // write shows its error, naming the file, and keeps the window and the text.
    bool saveIfValid(tamb::TambEditorView& editor, const NodraFile& file, bool allowRevert);

    // File ▸ Save.
    virtual void onSaveNodraMenuPressed() {}
    // Asked before the window closes; false keeps it open.
    virtual bool windowShouldClose() { return true; }

    void setupMenu() override;
    void reloadConfiguration() override;

    // Closes every open editor window through its save check, as quitting does; false when one stays open
    // ("Cancel and Fix", a failed write). An editor whose question is open (a save check or a save that
    // asks) keeps every window open: the quit waits for that answer, and the question comes to the front.
    static bool closeEditorWindows();

    // What a quit without questions (a termination signal) keeps of every open editor window: nothing of
    // an unchanged text; a changed text that parses over its file when the file still holds what the editor
    // read or wrote last; any other, or one that cannot be written over the file, beside the file as
    // "<name>.unsaved" (unless the file holds that text already), or where nothing can be written there, in
    // the first of Environment::shelters that takes it; with a log line that says where. besideOnly (the
    // watchdog, ending the program while the main thread is held in whatever it was doing) writes every
    // changed text beside its file. The texts are kept up to date as the user types, so this needs nothing of
    // the main thread and may be called on any thread; it takes them (a second call finds only what was typed
    // since). The work returned reads and writes through each window's environment, on any thread, and logs
    // what fails.
    // Until the work returned has run (or is dropped), waitForKeptTexts waits for it.
    static std::function<void()> keepTextsForQuit(bool besideOnly = false);
    // Waits, at most limit, until the work of every keepTextsForQuit has run; false when some still runs.
    static bool waitForKeptTexts(std::chrono::milliseconds limit);
    // The changed texts whose work of keepTextsForQuit has not kept them yet, as "<path> (<window>)".
    static std::vector<std::string> textsNotKeptYet();
    // The same as one line for the log: the names joined with ", ", "none" for none.
    static std::string listOfTextsNotKeptYet();
    // The last step of an end without the normal termination: every changed text not taken yet is kept
    // beside its file, and the writes of earlier quits are waited for (at most limit), so that the process
    // never ends in the middle of them. Any thread.
    static void keepTextsAtForcedEnd(std::chrono::milliseconds limit);
    // The name a text not written over its file would take beside it, for the question: "<name>.unsaved",
    // else the first of "<name>.unsaved-2", "-3"… that nothing is at (not even a link) or that holds that
    // text already, as keepBeside chooses. read as Environment::readText. keepBeside chooses again when it
    // writes: a name taken in between is passed over.
    static Path unsavedTextPath(const NodraFile& file, const std::string& text,
                                const std::function<std::string(const NodraFile&)>& read);
    // Keeps text beside file: made as a new file (Environment::createFile) at the first of the names of
    // unsavedTextPath that is free at that moment, so that no file there is ever written over; a name that
    // holds that text already is taken as it is. Where it is; throws what the writing gave.
    static Path keepBeside(const NodraFile& file, const std::string& text,
                           const std::function<std::string(const NodraFile&)>& read,
                           const std::function<void(const NodraFile&, std::string_view)>& create);

    // The texts that quits kept in shelters (files "<name>.unsaved", "<name>.unsaved-2"… for each of names,
    // as each shelter's record keptRecordName lists them, and still as they were kept) that store has not
    // named before; store then names every one found. A file is known by its identity, not its name: a text
    // kept later under the name of one told of is told of too, and a file the program did not keep (a note of
    // the user's named so, a link) never. For the start-up's notice, once per text. Reads the disk: any
    // thread but the main one.
    static constexpr std::string_view keptRecordName = ".tovra-kept-texts";
    static std::vector<std::string> keptTextsToTell(const std::vector<Path>& shelters,
                                                    const std::vector<std::string>& names,
                                                    UserDefaults& store);

    // Reads the editable file again in the background: into an unedited editor, else the window says that
    // the file changed on disk. The watcher calls it; so may anybody.
    void checkFileOnDisk();
    // Whether the editable text differs from what the editor last read from or wrote to its file.
    bool isEdited() const;
    // The line that says the file changed on disk under the edited text; null until first needed.
    QLabel* fileChangedNotice() const { return m_notice; }

    // Every editor window submits here unless it passes its own job.
    static const AnalysisJob& sharedAnalysisJob();

    QMainWindow* mainWindow() const;

protected:
    // Makes the controller's window, titled, around the central widget, with the editors' menus.
    virtual QWidget* makeCentralWidget() = 0;
    virtual QString windowTitle() const = 0;
    // The editor font and the current theme's text-editor colours, background included, for one editor.
    void applyEditorAppearance(tamb::TambEditorView& editor) const;

    // Reads the files on the global queue and hands their texts (in order) back on the main thread while
    // the controller lives; a failed read shows an alert with the error and the file's path instead.
    void loadFiles(std::vector<NodraFile> files, std::function<void(std::vector<std::string>)> loaded);

    const Environment& environment() const { return m_environment; }
    // The editor now shows text, read from file: the editable one, whose changes a quit keeps and whose file
    // is watched from now on.
    void editFile(tamb::TambEditorView& editor, const NodraFile& file, const std::string& text);
    // Whether the files were read: until then nothing may be written.
    bool isLoaded() const { return m_loaded; }

private:
    // The window takes the theme's appearance.
    void applyWindowAppearance();
    // The editable text as a quit would keep it, for keepTextsForQuit.
    void publishText();
    void forgetText();
    void fileRead(const std::string& text, bool gone);
    // Shows or hides the line that says the file changed (or, gone, was deleted) on disk.
    void showFileChanged(bool changed, bool gone = false);
    // Runs the question through the environment, known as open (closeEditorWindows) until it is answered.
    int ask(QMessageBox& question);

    Environment m_environment;
    bool m_loaded = false;
    QPointer<tamb::TambEditorView> m_edited;
    std::optional<NodraFile> m_file;
    // What the editable editor last read from or wrote to its file.
    std::string m_base;
    std::vector<Path> m_shelters;
    QPointer<QLabel> m_notice;
    // The question saveIfValid shows, while it is open.
    QPointer<QMessageBox> m_question;
};

} // namespace tovra
