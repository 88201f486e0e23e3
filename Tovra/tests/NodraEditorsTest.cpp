/*
 * Drives the Preferences and Favorites editors from opening through saving, closing and quitting,
 * and checks above all where a typed text ends up. One fixture keeps the files in a map, one works
 * in a real folder with a configuration manager, and one adds refusals of chosen writes. A test
 * waits for the load, changes the text, disturbs the file where needed and then ends the editor. A
 * quit without questions has two parts: a call that gives back the work, and that work run on
 * another thread. Smaller tests cover the analysis, the divider, the menu and the reading of
 * files.
 */
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Log/Log.h"
#include "Platform/tests/OrdinaryUser.h"
#include "Platform/tests/PumpUntil.h"
#include "TambEditor/Views/TambEditorView.h"
#include "TambEditor/Views/TambLineRulerView.h"
#include "TambEditor/Views/TambTextView.h"
#include "Tovra/Config/ConfigurationFileWriter.h"
#include "Tovra/Config/ConfigurationManager.h"
#include "Tovra/Editors/EditorActions.h"
#include "Tovra/Editors/FavoritesEditorWindowController.h"
#include "Tovra/Editors/NodraAnalysis.h"
#include "Tovra/Editors/NodraEditorMenu.h"
#include "Tovra/Editors/NodraEditorWindowController.h"
#include "Tovra/Editors/PreferencesEditorWindowController.h"
#include "Tovra/Editors/SplitViewForPreferencesEditor.h"
#include "Tovra/State/UserDefaults.h"
#include "Tovra/tests/LocalFileSystemForTests.h"
#include "Tovra/tests/TempFolder.h"
#include "Tovra/tests/TerminalWidgetSupport.h"
#include "TovraApi/Configuration/NodraFile.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/Theme/StyleConfiguration.h"
#include "TovraApi/Theme/Theme.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/ApplicationMenuManager.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QTextBlock>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace tovra {
namespace {

using tamb::Diagnostic;

// Every diagnostic must hold a Message: std::get throws for anything else.
std::vector<QString> titles(const std::vector<Diagnostic>& diagnostics) {
    std::vector<QString> result;
    for (const auto& diagnostic : diagnostics)
        result.push_back(std::get<Diagnostic::Message>(diagnostic.contents).title);
    return result;
}

// Its severity is not error, so hasErrors must stay false when this note is the only diagnostic.
Diagnostic extraNote() {
    return {{0, 1}, Diagnostic::Message{QStringLiteral("extra"), {}, Diagnostic::Severity::configuration}};
}

// The provider's notes come after the parse errors. It is called once for each text, the one that
// does not parse included, and is handed a document both times.
TEST(NodraAnalysisTest, ParseErrorsComeFirstAndExtrasFollowOverTheDocument) {
    int calls = 0;
    const NodraAnalysis::ExtraDiagnosticsProvider extra = [&](const std::string&, const auto& document,
                                                              const std::any&) {
        ++calls;
        EXPECT_TRUE(document);
        return std::vector<Diagnostic>{extraNote()};
    };
    struct Case {
        QString text;
        std::vector<QString> titles;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("behavior {\n  theme: \"Dark\"\n}\n"), {QStringLiteral("extra")}},
        {QStringLiteral("a: 1\nb: \n"), {QStringLiteral("Nodra Parsing Error"), QStringLiteral("extra")}},
    };
    for (const auto& c : cases) {
        const auto diagnostics = NodraAnalysis::analyze(c.text, extra, {});
        EXPECT_EQ(titles(diagnostics), c.titles) << c.text.toStdString();
        // More than one title means that a parse error stands beside the note, and only then may
        // hasErrors be true.
        EXPECT_EQ(NodraAnalysis::hasErrors(diagnostics), c.titles.size() > 1) << c.text.toStdString();
    }
    EXPECT_EQ(calls, 2);
}

TEST(NodraAnalysisTest, ErrorRangesCountUtf16AndMessagesAreEscaped) {
    // The emoji is four UTF-8 bytes but two UTF-16 units; the error follows it on the same line.
    const QString text = QStringLiteral("a: \"\U0001F600\" <b\n");
    const auto diagnostics = NodraAnalysis::analyze(text, {}, {});
    ASSERT_FALSE(diagnostics.empty());
    const auto& first = diagnostics.front();
    // In UTF-16 units the emoji takes places 4 and 5, the closing quote 6 and the space 7, so the
    // mark belongs at 8. A count in UTF-8 bytes would give 10 and put it past the error.
    EXPECT_EQ(first.range.location, text.indexOf(QLatin1Char('<')));
    const auto& message = std::get<Diagnostic::Message>(first.contents);
    EXPECT_EQ(message.title, QStringLiteral("Nodra Parsing Error"));
    EXPECT_EQ(message.severity, Diagnostic::Severity::error);
    // The text has a < right where the error is; a description that quoted it raw would be read as
    // markup when shown as rich text.
    EXPECT_FALSE(message.description.contains(QLatin1Char('<'))) << message.description.toStdString();
}

// Every text that the save refuses shows a mark in the ruler on the line of the error.
TEST(NodraAnalysisTest, EveryErrorThatBlocksASaveIsMarkedOnItsLine) {
    test::WidgetApplication application;
    const struct {
        const char* text;
        int line;
    } cases[] = {
        {"a: 1\nbehavior.sizeFor", 1},
        {"a: 1\nbehavior.sizeFor\n", 1},
        {"a: 1\nbehavior.sizeFor\n\n\n", 1},
        {"behavior.sizeFor", 0},
        {"a: \"open\nb: 2\n", 0},
        {"a: [1, 2\n", 0},
        {"a: {b: 1\n", 0},
        {"a:\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        const auto diagnostics = NodraAnalysis::analyze(text, {}, {});
        ASSERT_TRUE(NodraAnalysis::hasErrors(diagnostics)) << "the save refuses it";
        tamb::TambEditorView editor;
        // The ruler is asked for its visible marks, so the editor gets a size and is shown before
        // the text goes in.
        editor.resize(400, 300);
        editor.show();
        editor.setString(text);
        editor.setDiagnostics(diagnostics);
        const auto marks = editor.lineRulerView()->visibleMarks();
        ASSERT_FALSE(marks.empty());
        const QTextBlock line = editor.textView()->document()->findBlockByNumber(c.line);
        EXPECT_EQ(marks.front(), (std::pair<qsizetype, QString>(line.position(), "E")));
        // The tool tip is looked up by height, so the test points at the middle of the marked
        // line.
        const int y = int(editor.textView()->textBlockGeometry(line).center().y());
        EXPECT_TRUE(editor.lineRulerView()->toolTipAt(y).contains("Nodra Parsing Error"));
    }
}

// Files in memory; an alert is answered by the button the test names (an index, or -2 for Escape).
struct EditorFixture {
    test::WidgetApplication application;
    // Shared with reads that may still run on the global queue after the test.
    struct Disk {
        // Text by path; a path with no entry stands for a missing file.
        std::map<std::string, std::string> files;
        // Only the keys count: a path found here makes readText throw, whatever the value is.
        std::map<std::string, std::string> unreadable;
    };
    // Made before the two references below, which point into it; the order of these members must
    // stay.
    std::shared_ptr<Disk> disk = std::make_shared<Disk>();
    std::map<std::string, std::string>& files = disk->files;
    std::map<std::string, std::string>& unreadable = disk->unreadable;
    // Path and text of each write that went through, in order. A write that throws leaves no
    // entry.
    std::vector<std::pair<std::string, std::string>> writes;
    bool writeFails = false;
    std::vector<QStringList> alertButtons;
    std::vector<QString> alertTexts;
    // Used for every alert while onAlert is empty, so a test that expects two alerts with
    // different answers needs onAlert.
    int answer = 0;
    // When set, answers alerts in place of answer (a quit started while the question is open).
    std::function<int(QMessageBox&)> onAlert;
    int reloads = 0;

    // Builds an environment over this fixture. The reading holds the shared disk and may outlive
    // the fixture, while saving, creating and alerts hold the fixture itself. A test may replace
    // single functions in the result before it makes a controller from it.
    NodraEditorWindowController::Environment environment() {
        NodraEditorWindowController::Environment environment;
        environment.readText = [disk = disk](const NodraFile& file) {
            const auto& path = file.path().rawValue();
            if (disk->unreadable.count(path))
                throw TovraError::posix(EINVAL);
            // A missing file reads as empty, as the program's own reading does.
            const auto found = disk->files.find(path);
            return found == disk->files.end() ? std::string() : found->second;
        };
        environment.saveFile = [this](const NodraFile& file, std::string_view text) {
            if (writeFails)
                throw TovraError::posix(EFBIG);
            writes.emplace_back(file.path().rawValue(), std::string(text));
            disk->files[file.path().rawValue()] = std::string(text);
        };
        environment.createFile = [this](const NodraFile& file, std::string_view text) {
            if (writeFails)
                throw TovraError::posix(EFBIG);
            // Unlike saving, creating refuses a path that exists, and does so before anything is
            // recorded.
            if (disk->files.count(file.path().rawValue()))
                throw TovraError::posix(EEXIST);
            writes.emplace_back(file.path().rawValue(), std::string(text));
            disk->files[file.path().rawValue()] = std::string(text);
        };
        environment.runAlert = [this](QMessageBox& alert) {
            // Buttons and texts are noted before the answer is given, so onAlert can already count
            // on them.
            QStringList buttons;
            for (auto* button : alert.buttons())
                buttons << button->text();
            alertButtons.push_back(buttons);
            // Text first, then a line break and the informative text: a test checks the title with
            // startsWith and the rest with contains.
            alertTexts.push_back(alert.text() + QLatin1Char('\n') + alert.informativeText());
            if (onAlert)
                return onAlert(alert);
            // Escape is turned into the index of the button that the alert itself made its escape
            // button, so these cases also check which button that is. Without such a button
            // indexOf gives -1.
            if (answer == -2)
                return int(alert.buttons().indexOf(alert.escapeButton()));
            return answer;
        };
        // No theme at all: the editors must open without one.
        environment.theme = [] { return nullptr; };
        return environment;
    }

    std::shared_ptr<PreferencesEditorWindowController> preferences() {
        // emplace leaves an entry that is already there, so a test can put its own text in files
        // first and still call this.
        files.emplace("/defaults/conf.nodra", "behavior {\n  theme: \"Light\"\n}\n");
        files.emplace("/user/conf.nodra", "keyBindings {\n}\n");
        return TovraWindowController::create<PreferencesEditorWindowController>(
            environment(),
            PreferencesEditorWindowController::Files{NodraFile(Path::get("/defaults/conf.nodra"), true),
                                                     NodraFile(Path::get("/user/conf.nodra"), true)},
            [this] { ++reloads; });
    }

    ~EditorFixture() {
        // Deleting a window takes its controller out of the registry without the save check.
        for (const auto& controller : TovraWindowController::registeredControllers())
            delete controller->window();
        // The registry lets go of controllers in posted events: run them before the application goes.
        QCoreApplication::sendPostedEvents();
    }
};

using platform::test::pumpUntil;

// The user's editor is locked until its text has arrived, and that happens through the event loop.
// Changing the text before this is true would be a change to an editor that has read nothing.
bool loaded(const tamb::TambEditorView* editor) {
    return pumpUntil([&] { return editor && !editor->isLocked(); });
}

// The defaults stay locked after loading, while the user's side opens for typing. Both show the
// text of their file unchanged.
TEST(PreferencesEditorTest, OpensBothFilesWithOnlyTheUserSideEditable) {
    EditorFixture fixture;
    const auto controller = fixture.preferences();
    controller->showWindow();
    EXPECT_EQ(controller->mainWindow()->windowTitle(), QStringLiteral("Preferences"));
    ASSERT_TRUE(loaded(controller->userEditor()));
    EXPECT_TRUE(controller->defaultEditor()->isLocked());
    EXPECT_EQ(controller->defaultEditor()->string(), QStringLiteral("behavior {\n  theme: \"Light\"\n}\n"));
    EXPECT_EQ(controller->userEditor()->string(), QStringLiteral("keyBindings {\n}\n"));

    // An edit by the user is checked in the background.
    auto* view = controller->userEditor()->textView();
    // The cursor goes behind the closing brace, so that the typed start of a string is an unclosed
    // value at the end and not a change inside keyBindings.
    view->moveCursor(QTextCursor::End);
    test::typeText(*view, QStringLiteral("x: \""));
    // The check runs beside the typing, so its result has to be waited for rather than read at
    // once.
    EXPECT_TRUE(pumpUntil([&] { return NodraAnalysis::hasErrors(controller->userEditor()->diagnostics()); }));
}

// Closing compares before it writes: an unedited editor leaves the file alone. The callback that
// reloads the configuration runs once in either case, and no question is asked.
TEST(PreferencesEditorTest, ClosingWritesOnlyAChangedTextAndReloadsEitherWay) {
    for (const bool edited : {false, true}) {
        EditorFixture fixture;
        const auto controller = fixture.preferences();
        controller->showWindow();
        ASSERT_TRUE(loaded(controller->userEditor()));
        if (edited)
            controller->userEditor()->setString(QStringLiteral("keyBindings {\n}\n// mine\n"));
        EXPECT_EQ(controller->isEdited(), edited);
        EXPECT_TRUE(controller->mainWindow()->close());
        if (edited) {
            ASSERT_EQ(fixture.writes.size(), 1u);
            EXPECT_EQ(fixture.writes[0].first, "/user/conf.nodra");
            EXPECT_EQ(fixture.writes[0].second, "keyBindings {\n}\n// mine\n");
        } else {
            EXPECT_TRUE(fixture.writes.empty());
        }
        EXPECT_EQ(fixture.reloads, 1);
        EXPECT_TRUE(fixture.alertButtons.empty());
    }
}

// While the text has an error, neither saving nor closing writes. Saving only tells of it, with
// one Close button; closing offers a choice, where index 0 keeps the window and index 1 drops the
// text. Escape must act as index 0.
TEST(PreferencesEditorTest, AnErrorBlocksWritingAndOnlyRevertCloses) {
    struct Case {
        const char* name;
        bool close; // the window's close button, else File > Save
        int answer;
        QStringList buttons;
        bool closed;
    };
    const QStringList both{QStringLiteral("Cancel and Fix"), QStringLiteral("Revert")};
    const std::vector<Case> cases = {
        {"save", false, 0, {QStringLiteral("Close")}, false},
        {"cancel and fix", true, 0, both, false},
        {"escape", true, -2, both, false},
        {"revert", true, 1, both, true},
    };
    for (const auto& c : cases) {
        EditorFixture fixture;
        fixture.answer = c.answer;
        const auto controller = fixture.preferences();
        controller->showWindow();
        ASSERT_TRUE(loaded(controller->userEditor()));
        // An opened brace that is never closed, which the analysis counts as an error.
        controller->userEditor()->setString(QStringLiteral("behavior {\n"));
        if (c.close)
            EXPECT_EQ(controller->mainWindow()->close(), c.closed) << c.name;
        else
            controller->onSaveNodraMenuPressed();
        EXPECT_TRUE(fixture.writes.empty()) << c.name;
        ASSERT_EQ(fixture.alertButtons.size(), 1u) << c.name;
        EXPECT_EQ(fixture.alertButtons[0], c.buttons) << c.name;
        EXPECT_TRUE(fixture.alertTexts[0].startsWith(QStringLiteral("Can't save configuration file")))
            << c.name;
        // After Revert the window is closed, so the text is compared only where the editor stays.
        if (!c.closed) {
            EXPECT_EQ(controller->userEditor()->string(), QStringLiteral("behavior {\n")) << c.name;
        }
    }
}

// A text without errors can still fail to be written. The window then refuses to close, nothing is
// reloaded and the text stays in the editor, so the user can try again.
TEST(PreferencesEditorTest, AFailedWriteKeepsTheWindowAndTheText) {
    EditorFixture fixture;
    fixture.writeFails = true;
    const auto controller = fixture.preferences();
    controller->showWindow();
    ASSERT_TRUE(loaded(controller->userEditor()));
    controller->userEditor()->setString(QStringLiteral("a: 1\n"));
    EXPECT_FALSE(controller->mainWindow()->close());
    EXPECT_EQ(fixture.reloads, 0);
    ASSERT_EQ(fixture.alertTexts.size(), 1u);
    EXPECT_TRUE(fixture.alertTexts[0].startsWith(QStringLiteral("Can't save configuration file")));
    EXPECT_EQ(controller->userEditor()->string(), QStringLiteral("a: 1\n"));
}

// Closing an editor that never got its text must not save its empty content over the file. Both
// ways into that state are tried: a load that has not arrived and a load that failed.
TEST(PreferencesEditorTest, NothingIsWrittenOverAFileThatWasNotRead) {
    {
        // Closed before the load came back.
        EditorFixture fixture;
        const auto controller = fixture.preferences();
        controller->showWindow();
        // Nothing has run the event loop since the window was shown, so the loaded text cannot
        // have been delivered yet.
        EXPECT_TRUE(controller->userEditor()->isLocked());
        EXPECT_TRUE(controller->mainWindow()->close());
        EXPECT_TRUE(fixture.writes.empty());
        EXPECT_EQ(fixture.reloads, 0);
    }
    {
        // The user file is not UTF-8: the error and its path are shown, the editor stays locked.
        EditorFixture fixture;
        fixture.unreadable.emplace("/user/conf.nodra", "");
        const auto controller = fixture.preferences();
        controller->showWindow();
        // The failed read comes back through the event loop like a good one, so the alert has to
        // be waited for.
        ASSERT_TRUE(pumpUntil([&] { return !fixture.alertTexts.empty(); }));
        EXPECT_TRUE(fixture.alertTexts[0].contains(QStringLiteral("/user/conf.nodra")));
        EXPECT_TRUE(controller->userEditor()->isLocked());
        EXPECT_TRUE(controller->userEditor()->string().isEmpty());
        EXPECT_TRUE(controller->mainWindow()->close());
        EXPECT_TRUE(fixture.writes.empty());
    }
}

TEST(PreferencesEditorTest, BothEditorsTakeTheFontAndTheThemeAndFollowAReload) {
    EditorFixture fixture;
    auto environment = fixture.environment();
    const auto themeOf = [](const char* text) {
        return Theme::fromNodra(*nodra::parse(text, nodra::Options::config)->root());
    };
    auto theme = themeOf("textEditor { background: #1E1E1E, text: #E0E0E0 }");
    // The controller gets the address of the local theme. Assigning a new theme to that variable
    // below changes what the same address holds, and reloadConfiguration then has to apply it.
    environment.theme = [&theme] { return &theme; };
    // The lambda below reads this variable at each call, so a later change of its size reaches the
    // editors when they ask again.
    QFont font(QStringLiteral("Monospace"));
    font.setPointSize(17);
    environment.font = [&font] { return font; };
    fixture.files.emplace("/defaults/conf.nodra", "a: 1\n");
    fixture.files.emplace("/user/conf.nodra", "b: 2\n");
    const auto controller = TovraWindowController::create<PreferencesEditorWindowController>(
        environment,
        PreferencesEditorWindowController::Files{NodraFile(Path::get("/defaults/conf.nodra"), true),
                                                 NodraFile(Path::get("/user/conf.nodra"), true)},
        [] {});
    controller->showWindow();
    ASSERT_TRUE(loaded(controller->userEditor()));
    // Both sides are looked at, as the locked editor with the defaults must follow the theme and
    // the font just like the editable one.
    for (const auto* editor : {controller->defaultEditor(), controller->userEditor()}) {
        EXPECT_EQ(editor->textView()->palette().color(QPalette::Base), QColor("#1E1E1E"));
        EXPECT_EQ(editor->textView()->palette().color(QPalette::Text), QColor("#E0E0E0"));
        EXPECT_EQ(editor->textView()->font().pointSize(), 17);
    }

    theme = themeOf("textEditor { background: #FAFAFA, text: #202020 }");
    font.setPointSize(11);
    // Without this call nothing tells the editors that the theme and the font changed.
    controller->reloadConfiguration();
    for (const auto* editor : {controller->defaultEditor(), controller->userEditor()}) {
        EXPECT_EQ(editor->textView()->palette().color(QPalette::Base), QColor("#FAFAFA"));
        EXPECT_EQ(editor->textView()->font().pointSize(), 11);
    }
}

TEST(SplitViewForPreferencesEditorTest, TheDividerSnapsWithinThirtyPixelsOfTheMiddle) {
    // The middle of 600 is 300. 329 lies 29 away and snaps, while 330 lies 30 away and stays: the
    // distance must be below thirty. The same holds on the other side with 271 and 270.
    const struct {
        double proposed;
        DividerSnap expected;
    } cases[] = {
        {329, {300, true}}, {330, {330, false}}, {331, {331, false}},
        {271, {300, true}}, {270, {270, false}}, {300, {300, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(snapDivider(600, c.proposed), c.expected) << c.proposed;

    test::WidgetApplication application;
    SplitViewForPreferencesEditor split;
    split.addWidget(new QWidget);
    split.addWidget(new QWidget);
    split.resize(600, 200);
    split.show();
    EXPECT_TRUE(split.isPinned()) << "pinned from the start";
    const struct {
        int proposed;
        int left;
        // The drags follow one another on one splitter: 400 takes the divider off the middle, 310
        // brings it back to 300, 320 keeps it there although it moved, and 200 lets it go again.
        bool pinned;
    } drags[] = {{400, 400, false}, {310, 300, true}, {320, 300, true}, {200, 200, false}};
    for (const auto& drag : drags) {
        split.dragDivider(drag.proposed);
        EXPECT_EQ(split.sizes().front(), drag.left) << drag.proposed;
        EXPECT_EQ(split.isPinned(), drag.pinned) << drag.proposed;
    }
}

TEST(EditorActionsTest, WithTheTextEditorKeyOnTheFilesGoToTheTextEditorAndNoWindowOpens) {
    test::WidgetApplication application;
    std::vector<std::string> opened;
    // The first function tells that files go to the text editor, the second takes the place of
    // opening one and only notes its path.
    const EditorActionEnvironment environment{
        [] { return true; }, [&](const NodraFile& file) { opened.push_back(file.path().rawValue()); }};
    const PreferencesAction preferences(environment,
                                        [] { return NodraFile(Path::get("/user/conf.nodra"), true); });
    const EditFavoritesAction favorites(environment,
                                        [] { return NodraFile(Path::get("/user/favorites.nodra"), true); });
    // With the files going to the text editor, the actions need nothing from a pane, so the
    // context is empty.
    const ActionContext context(nullptr, nullptr, nullptr);
    preferences.apply(context);
    favorites.apply(context);
    EXPECT_EQ(opened, (std::vector<std::string>{"/user/conf.nodra", "/user/favorites.nodra"}));
    EXPECT_TRUE(TovraWindowController::registeredControllers().empty());
}

// The Favorites editor has one file and one editor, and its closing follows the same rule as
// Preferences: the changed text is written once, then the callback reads it again.
TEST(FavoritesEditorTest, ClosingWritesTheFavoritesAndRereadsThem) {
    EditorFixture fixture;
    fixture.files.emplace("/user/favorites.nodra", "favorites: []\n");
    int rereads = 0;
    const auto controller = TovraWindowController::create<FavoritesEditorWindowController>(
        fixture.environment(), NodraFile(Path::get("/user/favorites.nodra"), true), [&] { ++rereads; });
    controller->showWindow();
    EXPECT_EQ(controller->mainWindow()->windowTitle(), QStringLiteral("Favorites"));
    ASSERT_TRUE(loaded(controller->userEditor()));
    controller->userEditor()->setString(QStringLiteral("favorites: [\"/tmp\"]\n"));
    EXPECT_TRUE(controller->mainWindow()->close());
    ASSERT_EQ(fixture.writes.size(), 1u);
    EXPECT_EQ(fixture.writes[0].second, "favorites: [\"/tmp\"]\n");
    EXPECT_EQ(rereads, 1);
}

// closeEditorWindows answers whether the quit may go on. A text with an error asks the same
// question as closing does: staying with it stops the quit, while Revert lets it go on without a
// write.
TEST(NodraEditorWindowControllerTest, QuittingClosesTheEditorsThroughTheirSaveCheck) {
    struct Case {
        const char* name;
        QString text;
        int answer;
        bool quits;
        bool written;
    };
    const std::vector<Case> cases = {
        {"valid", QStringLiteral("a: 1\n"), 0, true, true},
        {"error, Cancel and Fix", QStringLiteral("a: \"\n"), 0, false, false},
        {"error, Escape", QStringLiteral("a: \"\n"), -2, false, false},
        {"error, Revert", QStringLiteral("a: \"\n"), 1, true, false},
    };
    for (const auto& c : cases) {
        EditorFixture fixture;
        fixture.answer = c.answer;
        const auto controller = fixture.preferences();
        controller->showWindow();
        ASSERT_TRUE(loaded(controller->userEditor())) << c.name;
        controller->userEditor()->setString(c.text);
        EXPECT_EQ(NodraEditorWindowController::closeEditorWindows(), c.quits) << c.name;
        // The window may already be gone after closing, so the pointer is tested before its
        // visibility.
        EXPECT_EQ(controller->mainWindow() && controller->mainWindow()->isVisible(), !c.quits) << c.name;
        EXPECT_EQ(fixture.writes.size(), c.written ? 1u : 0u) << c.name;
        if (!c.quits) {
            EXPECT_EQ(controller->userEditor()->string(), c.text) << c.name;
        }
    }
}

// A quit by signal asks nothing: a changed text that parses over its file, any other beside it (unless the
// file holds it), never over it; the writes run off the main thread.
TEST(NodraEditorWindowControllerTest, AQuitWithoutQuestionsKeepsTheTextsAsClosingWould) {
    struct Case {
        const char* name;
        bool favorites;
        std::optional<std::string> onDisk; // else the fixture's text
        std::optional<QString> edit;
        // The exact writes expected, path and text; empty when the file must be left alone.
        std::vector<std::pair<std::string, std::string>> writes;
        // Whether the log must say that a text does not parse and was kept elsewhere.
        bool logged;
    };
    const std::string preferences = "/user/conf.nodra";
    const std::string favorites = "/user/favorites.nodra";
    // A changed text that parses goes over its file, and one that does not goes to the name with
    // .unsaved. The text that was broken when it was read and not edited goes nowhere: its file
    // already holds it.
    const std::vector<Case> cases = {
        {"preferences, valid",
         false,
         {},
         QStringLiteral("a: 1\n// sigterm\n"),
         {{preferences, "a: 1\n// sigterm\n"}},
         false},
        {"preferences, unedited", false, {}, {}, {}, false},
        {"preferences, invalid",
         false,
         {},
         QStringLiteral("a: \"\n"),
         {{preferences + ".unsaved", "a: \"\n"}},
         true},
        {"preferences, invalid as read", false, "a: \"\n", {}, {}, false},
        {"favorites, valid",
         true,
         {},
         QStringLiteral("favorites: [\"/tmp\"]\n"),
         {{favorites, "favorites: [\"/tmp\"]\n"}},
         false},
        {"favorites, invalid",
         true,
         {},
         QStringLiteral("favorites: [\n"),
         {{favorites + ".unsaved", "favorites: [\n"}},
         true},
    };
    for (const auto& c : cases) {
        EditorFixture fixture;
        // Set before the editor is made, and the emplace calls that follow do not replace it.
        if (c.onDisk)
            fixture.files[c.favorites ? favorites : preferences] = *c.onDisk;
        fixture.files.emplace(favorites, "favorites: []\n");
        std::shared_ptr<NodraEditorWindowController> controller;
        tamb::TambEditorView* editor = nullptr;
        if (c.favorites) {
            // The two editors are of different types, so the typed pointer is used to reach
            // userEditor() and then kept as the common base.
            const auto made = TovraWindowController::create<FavoritesEditorWindowController>(
                fixture.environment(), NodraFile(Path::get(favorites), true), [] {});
            made->showWindow();
            ASSERT_TRUE(loaded(made->userEditor())) << c.name;
            editor = made->userEditor();
            controller = made;
        } else {
            const auto made = fixture.preferences();
            made->showWindow();
            ASSERT_TRUE(loaded(made->userEditor())) << c.name;
            editor = made->userEditor();
            controller = made;
        }
        if (c.edit)
            editor->setString(*c.edit);
        platform::ScopedLogCapture capture;
        // The call itself gathers what the editors hold and writes nothing yet; it gives back a
        // function to be run on any thread. The join makes the writes visible to the checks below.
        const auto keep = NodraEditorWindowController::keepTextsForQuit();
        std::thread(keep).join();
        EXPECT_EQ(fixture.writes, c.writes) << c.name;
        EXPECT_EQ(capture.sink().contains("does not parse: it is kept in"), c.logged) << c.name;
        // No alert, no closed window and no reload: this kind of quit may not depend on a user or
        // on the rest of the program.
        EXPECT_TRUE(fixture.alertButtons.empty()) << c.name;
        EXPECT_TRUE(controller->mainWindow()->isVisible()) << c.name;
        EXPECT_EQ(fixture.reloads, 0) << c.name;
    }
    // Nothing of a file that was never read.
    {
        EditorFixture fixture;
        const auto controller = fixture.preferences();
        controller->showWindow();
        // Nothing waits for the load here, so the editor is still locked and has no text that
        // could be kept.
        std::thread(NodraEditorWindowController::keepTextsForQuit()).join();
        EXPECT_TRUE(fixture.writes.empty());
    }
    // A text kept at an earlier quit, or any other file there, even an empty one, is never written over:
    // the next goes to the first free name.
    EditorFixture fixture;
    // The first two names are taken, one of them by an empty file, so the text must go to
    // .unsaved-3 and both files must still hold what they held.
    fixture.files.emplace(preferences + ".unsaved", "a: \"earlier\n");
    fixture.files.emplace(preferences + ".unsaved-2", "");
    const auto controller = fixture.preferences();
    controller->showWindow();
    ASSERT_TRUE(loaded(controller->userEditor()));
    controller->userEditor()->setString(QStringLiteral("a: \"later\n"));
    std::thread(NodraEditorWindowController::keepTextsForQuit()).join();
    EXPECT_EQ(fixture.writes, (std::vector<std::pair<std::string, std::string>>{
                                  {preferences + ".unsaved-3", "a: \"later\n"}}));
    EXPECT_EQ(fixture.files[preferences + ".unsaved"], "a: \"earlier\n");
    EXPECT_EQ(fixture.files[preferences + ".unsaved-2"], "");
}

// Nothing for a file that cannot be opened, an empty string for an empty one: the tests need to
// tell the two apart when they say that no file may be there. Binary mode keeps the bytes as they
// are.
std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Preferences over a real conf.nodra, read and written as the program does, beside the program's own
// configuration manager over the same folder.
struct DiskEditorFixture {
    // Declared first and so destroyed last: its destructor deletes the windows when the manager
    // and the folder are already gone. That works because deleting a window does not go through
    // the save check.
    EditorFixture fixture;
    test::TempFolder folder;
    std::unique_ptr<ConfigurationManager> manager;
    std::shared_ptr<PreferencesEditorWindowController> controller;
    const std::string original = "behavior {\n    theme: \"Dark\"\n}\n";

    // The files are written before the manager reads them, and the manager exists before the
    // environment, whose functions hold a plain pointer to it. The window is shown here, but the
    // text arrives later, so a test still has to wait with loaded().
    explicit DiskEditorFixture(bool watch = false) {
        test::installLocalFileSystem();
        folder.write("resources/conf.nodra", "");
        folder.write("resources/conf.default.nodra", "");
        folder.write("resources/favorites.default.nodra", "");
        folder.write("config/conf.nodra", original);
        manager = std::make_unique<ConfigurationManager>(
            ConfigurationManager::Locations{Path::get(folder / "config"), Path::get(folder / "resources")},
            [](auto&&...) {});
        manager->reload();
        auto environment = fixture.environment();
        const auto running = NodraEditorWindowController::Environment::running();
        environment.readText = running.readText;
        environment.saveFile = [manager = manager.get()](const NodraFile& file, std::string_view text) {
            manager->saveFile(file, text);
        };
        // Check and write in one call: the manager writes only if the file still holds the
        // expected text, and the result tells the editor whether it did.
        environment.replaceFile = [manager = manager.get()](const NodraFile& file, std::string_view expected,
                                                            std::string_view text) {
            return manager->saveFileIfHolds(file, expected, text);
        };
        environment.createFile = running.createFile;
        // Only on request: with a watch an unedited editor takes in changes by itself, which would
        // blur the tests that change the file under an editor.
        if (watch)
            environment.watchFile = running.watchFile;
        controller = TovraWindowController::create<PreferencesEditorWindowController>(
            environment,
            PreferencesEditorWindowController::Files{manager->defaultConfigurationFile(),
                                                     manager->configurationFile()},
            [this] { ++fixture.reloads; });
        controller->showWindow();
    }
    std::string path() const { return folder / "config/conf.nodra"; }
    std::string aside() const { return path() + ".unsaved"; }
    // The themes picker's choice, as it writes it.
    void chooseTheme(const std::string& name) {
        manager->set(ConfigurationKind::configuration, StyleConfiguration::theme(), name);
        manager->saveConfiguration();
    }
    // Goes past the manager, as another program would. The stream is a temporary, so the line is
    // written out by the time this returns.
    void appendFromOutside(const std::string& line) { std::ofstream(path(), std::ios::app) << line; }
};

// Every way an editor ends, over every state of its file: what the user did not change is never written, and
// a file that changed on disk is never written over without the user's choice; what is not written over it
// is kept beside it.
TEST(NodraEditorWindowControllerTest, ClosingAndQuittingNeverWriteOverWhatTheEditorDidNotChange) {
    enum class Disk { unchanged, byTheProgram, fromOutside };
    // quit: the program's quit and "Reset State and Exit", every editor closed through its save check.
    enum class End { close, quit, signal, watchdog };
    // The fixture's original text with one more line, so it parses and only the state of the file
    // decides where it goes.
    const std::string typed = "behavior {\n    theme: \"Dark\"\n}\n// typed\n";
    // Two times three times four makes 24 combinations, each over new files.
    for (const bool edited : {false, true}) {
        for (const Disk disk : {Disk::unchanged, Disk::byTheProgram, Disk::fromOutside}) {
            for (const End end : {End::close, End::quit, End::signal, End::watchdog}) {
                SCOPED_TRACE(std::string(edited ? "edited" : "unedited") + ", file " +
                             (disk == Disk::unchanged      ? "unchanged"
                              : disk == Disk::byTheProgram ? "changed by the program"
                                                           : "changed from outside") +
                             (end == End::close    ? ", closed"
                              : end == End::quit   ? ", quit or Reset State"
                              : end == End::signal ? ", SIGTERM"
                                                   : ", SIGTERM with the main thread held"));
                DiskEditorFixture f;
                ASSERT_TRUE(loaded(f.controller->userEditor()));
                if (edited)
                    f.controller->userEditor()->setString(QString::fromStdString(typed));
                // The file changes after the edit, and the editor of this fixture does not watch
                // it: the change must be found at the end, when the text is about to be written.
                if (disk == Disk::byTheProgram)
                    f.chooseTheme("Commander");
                else if (disk == Disk::fromOutside)
                    f.appendFromOutside("// outside edit\n");
                // Read after the change, as this is the content that must still be there if the
                // editor may not write.
                const auto onDisk = readFile(f.path());
                ASSERT_TRUE(onDisk);
                if (disk == Disk::byTheProgram) {
                    // Makes sure that choosing the theme really changed the file, since otherwise
                    // the case would test an unchanged one.
                    ASSERT_NE(onDisk->find("theme: \"Commander\""), std::string::npos) << *onDisk;
                }

                // The watchdog never writes over a file: the main thread is held in whatever it was doing.
                const bool conflict = edited && (disk != Disk::unchanged || end == End::watchdog);
                platform::ScopedLogCapture capture;
                if (end == End::close || end == End::quit) {
                    f.fixture.answer = 0; // "Keep Both"
                    if (end == End::close)
                        EXPECT_TRUE(f.controller->mainWindow()->close());
                    else
                        EXPECT_TRUE(NodraEditorWindowController::closeEditorWindows());
                    EXPECT_FALSE(f.controller->mainWindow()->isVisible());
                    // A question comes only with a conflict; in every other combination closing is
                    // silent.
                    EXPECT_EQ(f.fixture.alertButtons.size(), conflict ? 1u : 0u);
                } else {
                    // True stands for the watchdog's call, which has to keep every edited text
                    // beside its file.
                    std::thread(NodraEditorWindowController::keepTextsForQuit(end == End::watchdog)).join();
                    EXPECT_EQ(capture.sink().contains("it is kept in " + f.aside()), conflict);
                }
                // Exactly one place takes an edited text: the file, or the name beside it when
                // there is a conflict. An unedited one leaves the file as it was and no second
                // file.
                const bool written = edited && !conflict;
                EXPECT_EQ(readFile(f.path()), written ? typed : *onDisk);
                EXPECT_EQ(readFile(f.aside()), conflict ? std::optional<std::string>(typed) : std::nullopt);
            }
        }
    }
}

// Every regular file below root with its bytes, by its path from root.
std::map<std::string, std::string> filesBelow(const std::string& root) {
    // Compared as a whole map before and after, this shows a changed, added or missing file
    // anywhere in the folder, not only at the names a test thinks of.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        // The record of texts kept in a folder and the lock files of writes: hidden bookkeeping.
        if (name == NodraEditorWindowController::keptRecordName ||
            (name.starts_with(".") && name.ends_with(".lock")))
            continue;
        // The question mark stands for a file that is there but cannot be read, so that it still
        // shows in the map. Folders, sockets and FIFOs are left out.
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), root)] = readFile(entry.path()).value_or("?");
    }
    return files;
}

// Preferences or Favorites over real files, written as the program writes them, save where refuse says no;
// the places a quit keeps a text that nothing beside its file takes are below the same folder.
struct KeepingFixture {
    EditorFixture fixture;
    test::TempFolder folder;
    std::unique_ptr<ConfigurationManager> manager;
    std::shared_ptr<NodraEditorWindowController> controller;
    tamb::TambEditorView* editor = nullptr;
    // Set to a stand-by path in the constructor, because the real one is known only once the
    // manager exists.
    NodraFile file;
    NodraEditorWindowController::Environment environment;
    // The error a write of the path meets, 0 for none; called as each write begins.
    std::function<int(const std::string& path)> refuse = [](const std::string&) { return 0; };

    // Works like the fixture above, but for either editor, with a refusal in front of the three
    // ways to write. Reading is not refused, so the editor loads normally and the trouble starts
    // only with the writing.
    explicit KeepingFixture(bool favorites) : file(Path::get("/"), true) {
        test::installLocalFileSystem();
        folder.write("resources/conf.nodra", "");
        folder.write("resources/conf.default.nodra", "");
        folder.write("resources/favorites.default.nodra", "");
        folder.write("config/conf.nodra", "behavior {\n    theme: \"Dark\"\n}\n");
        folder.write("config/favorites.nodra", "favorites: []\n");
        manager = std::make_unique<ConfigurationManager>(
            ConfigurationManager::Locations{Path::get(folder / "config"), Path::get(folder / "resources")},
            [](auto&&...) {});
        manager->reload();
        environment = fixture.environment();
        environment.readText = NodraEditorWindowController::Environment::running().readText;
        environment.saveFile = [this](const NodraFile& to, std::string_view text) {
            if (const int error = refuse(to.path().rawValue()))
                throw TovraError::posixRaw(error);
            manager->saveFile(to, text);
        };
        environment.replaceFile = [this](const NodraFile& to, std::string_view expected,
                                         std::string_view text) {
            // The refusal comes before the check of the content, so a refused write is an error
            // and not a file that changed.
            if (const int error = refuse(to.path().rawValue()))
                throw TovraError::posixRaw(error);
            return manager->saveFileIfHolds(to, expected, text);
        };
        environment.createFile = [this](const NodraFile& to, std::string_view text) {
            if (const int error = refuse(to.path().rawValue()))
                throw TovraError::posixRaw(error);
            // Goes to the writer directly, which makes a new file and throws if one is there.
            ConfigurationFileWriter::create(to.path(), text);
        };
        // Tried in this order. The fixture makes none of these folders, so the quit has to make
        // the one it uses.
        environment.shelters = [this] {
            return std::vector<Path>{Path::get(folder / "state"), Path::get(folder / "cache"),
                                     Path::get(folder / "home")};
        };
        if (favorites) {
            file = manager->favoritesFile();
            // The concrete pointer is needed for userEditor(); the base pointer is what the tests
            // close and save through.
            const auto made =
                TovraWindowController::create<FavoritesEditorWindowController>(environment, file, [] {});
            made->showWindow();
            editor = made->userEditor();
            controller = made;
        } else {
            file = manager->configurationFile();
            const auto made = TovraWindowController::create<PreferencesEditorWindowController>(
                environment,
                PreferencesEditorWindowController::Files{manager->defaultConfigurationFile(), file}, [] {});
            made->showWindow();
            editor = made->userEditor();
            controller = made;
        }
    }
    std::string path() const { return file.path().rawValue(); }
    std::string relative(const std::string& to) const { return std::filesystem::relative(to, folder.path()); }
};

// A quit keeps a typed text that cannot be written over its file: beside it, else (a folder that takes
// nothing, a full disk) in the state folder, the cache folder or the home, and the log says where. Nothing
// else on disk changes.
TEST(NodraEditorWindowControllerTest, AQuitKeepsTheTextWhereverItCanBeWritten) {
    struct Case {
        const char* name;
        // Gets the fixture and the path about to be written, and gives the error to raise or 0 to
        // let the write through.
        std::function<int(const KeepingFixture&, const std::string& path)> refuse;
        // Where the text goes, from the fixture's folder; none: nowhere.
        std::optional<std::string> keptIn;
    };
    const auto below = [](const KeepingFixture& f, const std::string& path, const char* place) {
        return path.starts_with(f.folder / place);
    };
    // Each row closes one more place: first the file, then its folder, then the state folder, then
    // everything. The text must turn up in the next place that is still open, and in the last row
    // in none.
    const Case cases[] = {
        {"the file cannot be written over",
         [](const KeepingFixture& f, const std::string& path) { return path == f.path() ? EACCES : 0; },
         "config"},
        {"the folder cannot take .unsaved",
         [&](const KeepingFixture& f, const std::string& path) {
             return below(f, path, "config/") ? EACCES : 0;
         },
         "state"},
        {"a full disk, the state folder on it too",
         [&](const KeepingFixture& f, const std::string& path) {
             return below(f, path, "config/") || below(f, path, "state/") ? ENOSPC : 0;
         },
         "cache"},
        {"a full disk everywhere", [](const KeepingFixture&, const std::string&) { return ENOSPC; }, {}},
    };
    for (const bool favorites : {false, true}) {
        for (const bool watchdog : {false, true}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(favorites ? "Favorites, " : "Preferences, ") + c.name +
                             (watchdog ? ", SIGTERM with the main thread held" : ", SIGTERM"));
                KeepingFixture f(favorites);
                ASSERT_TRUE(loaded(f.editor));
                const std::string typed = f.editor->string().toStdString() + "// typed\n";
                f.editor->setString(QString::fromStdString(typed));
                // Taken after the edit but before the quit. The one file that should appear is
                // added to it below, so any other trace of the quit makes the comparison fail.
                auto expected = filesBelow(f.folder.path());
                // Set only now, when the editor has loaded and the starting files are known.
                f.refuse = [&](const std::string& path) { return c.refuse(f, path); };
                platform::ScopedLogCapture capture;
                std::thread(NodraEditorWindowController::keepTextsForQuit(watchdog)).join();
                // The name stays that of the edited file wherever the text goes, so conf.nodra
                // becomes state/conf.nodra.unsaved.
                const std::string name = f.file.path().name() + ".unsaved";
                if (c.keptIn) {
                    const std::string kept = *c.keptIn + "/" + name;
                    expected[kept] = typed;
                    EXPECT_TRUE(capture.sink().contains("The edited text of " + f.path()));
                    EXPECT_TRUE(capture.sink().contains("it is kept in " + (f.folder / kept)));
                } else {
                    // The last line says the text is lost; the lines of the places speak of them alone.
                    const auto lines = capture.sink().texts();
                    ASSERT_FALSE(lines.empty());
                    // The order matters here: the loss is told last, after each place was tried,
                    // so that it is not read as the failure of a single place.
                    EXPECT_EQ(lines.back(), "Can't keep the edited text of " + f.path() +
                                                ": No space left on device. The typed text is lost.");
                    // Home is the last of the places; a line for it shows that the quit went
                    // through to the end before it gave up.
                    EXPECT_NE(std::find(lines.begin(), lines.end(),
                                        "Can't keep the edited text of " + f.path() + " in " +
                                            (f.folder / "home") + ": No space left on device."),
                              lines.end());
                }
                EXPECT_EQ(filesBelow(f.folder.path()), expected);
            }
        }
    }
}

// The same with the refusals of the file system itself: a read-only file, a read-only folder.
TEST(NodraEditorWindowControllerTest, AQuitKeepsTheTextOfAReadOnlyFileOrFolderAsOrdinaryUser) {
    // Root may write in spite of the modes set below, so nothing would be refused.
    TOVRA_SKIP_AS_ROOT();
    for (const bool favorites : {false, true}) {
        for (const bool folderReadOnly : {false, true}) {
            SCOPED_TRACE(std::string(favorites ? "Favorites, " : "Preferences, ") +
                         (folderReadOnly ? "read-only folder" : "read-only file"));
            KeepingFixture f(favorites);
            ASSERT_TRUE(loaded(f.editor));
            const std::string typed = f.editor->string().toStdString() + "// typed\n";
            f.editor->setString(QString::fromStdString(typed));
            auto expected = filesBelow(f.folder.path());
            // A read-only file still leaves room beside it, so the text stays in config. A
            // read-only folder takes no new file, and the text goes on to the state folder.
            const std::string locked = folderReadOnly ? f.folder / "config" : f.path();
            // Mode 0555 lets the folder be listed and its files read, so the checks still see
            // them. The mode is put back at the end of each pass, since an ordinary user cannot
            // remove files from a folder without write permission.
            ASSERT_EQ(::chmod(locked.c_str(), folderReadOnly ? 0555 : 0444), 0);
            platform::ScopedLogCapture capture;
            std::thread(NodraEditorWindowController::keepTextsForQuit()).join();
            const std::string kept =
                (folderReadOnly ? "state/" : "config/") + f.file.path().name() + ".unsaved";
            expected[kept] = typed;
            EXPECT_EQ(filesBelow(f.folder.path()), expected);
            EXPECT_TRUE(capture.sink().contains("it is kept in " + (f.folder / kept)));
            ::chmod(locked.c_str(), folderReadOnly ? 0755 : 0644);
        }
    }
}

// What the editors may meet in place of a regular file.
enum class Special { fifo, socket, folder };

// The words are those of the program's own refusal, "It is a FIFO, not a regular file": the tests
// build the expected message from them.
std::string nameOf(Special kind) {
    return kind == Special::fifo ? "a FIFO" : kind == Special::socket ? "a socket" : "a folder";
}

// Puts kind at path, in place of whatever is there.
void makeSpecial(const std::string& path, Special kind) {
    // A path with nothing at it is no error here, so this also makes the first thing at a name. A
    // folder goes only if it is empty.
    std::filesystem::remove(path);
    switch (kind) {
    case Special::fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
    case Special::socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // A socket address has room for a short path only. The address was zeroed and the path
        // must be shorter than the field, so a zero byte is left to end it.
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::copy(path.begin(), path.end(), address.sun_path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        // The bind makes the entry in the file system, and the entry stays when the descriptor is
        // closed.
        EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        break;
    }
    case Special::folder:
        ASSERT_TRUE(std::filesystem::create_directory(path));
        break;
    }
}

bool isSpecial(const std::string& path, Special kind) {
    struct stat info {};
    // lstat does not follow a link, so a link put in the place of the special file would not pass
    // for it.
    if (::lstat(path.c_str(), &info) != 0)
        return false;
    return kind == Special::fifo     ? S_ISFIFO(info.st_mode)
           : kind == Special::socket ? S_ISSOCK(info.st_mode)
                                     : S_ISDIR(info.st_mode);
}

// A FIFO, a socket or a folder at a name an editor reads or writes is refused at once, never waited on
// (a FIFO would hold the open until a writer came), and the text goes where it would for an unwritable file:
// a question's Keep Both to the next free name, a quit beside the file; Overwrite says why it can't.
TEST(NodraEditorWindowControllerTest, AFifoASocketOrAFolderAtAnEditorsNamesCostsNoTextAndNoWait) {
    // Where the special file lies and what then meets it: the name the text should be kept under,
    // or the edited file itself when a quit, the watchdog or Overwrite comes to it.
    enum class Where { unsavedOnKeepBoth, fileOnQuit, fileOnWatchdog, fileOnOverwrite };
    for (const Special kind : {Special::fifo, Special::socket, Special::folder}) {
        for (const bool favorites : {false, true}) {
            for (const Where where : {Where::unsavedOnKeepBoth, Where::fileOnQuit, Where::fileOnWatchdog,
                                      Where::fileOnOverwrite}) {
                SCOPED_TRACE(std::string(favorites ? "Favorites, " : "Preferences, ") + nameOf(kind) +
                             (where == Where::unsavedOnKeepBoth ? " at .unsaved, Keep Both"
                              : where == Where::fileOnQuit      ? " at the file, SIGTERM"
                              : where == Where::fileOnWatchdog  ? " at the file, the watchdog"
                                                                : " at the file, Overwrite"));
                KeepingFixture f(favorites);
                ASSERT_TRUE(loaded(f.editor));
                const std::string typed = f.editor->string().toStdString() + "// typed\n";
                f.editor->setString(QString::fromStdString(typed));
                const std::string special =
                    where == Where::unsavedOnKeepBoth ? f.path() + ".unsaved" : f.path();
                // Keep Both is offered only when the file changed, so it gets a line from outside.
                // In the other cases the special file in its place is the change.
                if (where == Where::unsavedOnKeepBoth)
                    std::ofstream(f.path(), std::ios::app) << "// outside edit\n";
                // Done after the load, as the editor could not have read its text from such a
                // file.
                makeSpecial(special, kind);
                platform::ScopedLogCapture capture;
                switch (where) {
                case Where::unsavedOnKeepBoth:
                    f.fixture.answer = 0;
                    EXPECT_TRUE(f.controller->mainWindow()->close());
                    ASSERT_EQ(f.fixture.alertTexts.size(), 1u);
                    // The question already names the second name, so the first was found taken
                    // without being opened and waited on.
                    EXPECT_TRUE(
                        f.fixture.alertTexts[0].contains(QString::fromStdString(f.path() + ".unsaved-2")))
                        << f.fixture.alertTexts[0].toStdString();
                    EXPECT_EQ(readFile(f.path() + ".unsaved-2"), typed);
                    break;
                case Where::fileOnQuit:
                case Where::fileOnWatchdog:
                    std::thread(NodraEditorWindowController::keepTextsForQuit(where == Where::fileOnWatchdog))
                        .join();
                    // The name beside the file is free here, so the text goes there, whether or
                    // not the call came from the watchdog.
                    EXPECT_EQ(readFile(f.path() + ".unsaved"), typed);
                    EXPECT_TRUE(capture.sink().contains("it is kept in " + f.path() + ".unsaved"));
                    break;
                case Where::fileOnOverwrite:
                    f.fixture.answer = 1;
                    f.controller->onSaveNodraMenuPressed();
                    // Two alerts: the question about the changed file, answered with Overwrite,
                    // and then the reason why that could not be done.
                    ASSERT_EQ(f.fixture.alertTexts.size(), 2u);
                    EXPECT_TRUE(f.fixture.alertTexts[1].startsWith(
                        QString::fromStdString("Can't save configuration file " + f.path())));
                    EXPECT_TRUE(f.fixture.alertTexts[1].contains(
                        QString::fromStdString("It is " + nameOf(kind) + ", not a regular file")))
                        << f.fixture.alertTexts[1].toStdString();
                    // A failed overwrite keeps the typed text in the editor, where it can still be
                    // saved elsewhere.
                    EXPECT_EQ(f.editor->string().toStdString(), typed);
                    break;
                }
                // Whatever happened to the text, the special file must still be there and still be
                // of its kind.
                EXPECT_TRUE(isSpecial(special, kind)) << "replaced";
            }
        }
    }
}

// A quit whose writes do not end within its limit says in the log which texts they are.
TEST(NodraEditorWindowControllerTest, TheLogNamesEveryTextAQuitHasNotKeptYet) {
    KeepingFixture f(false);
    // A second editor over the same environment, so both writes go through the one refuse function
    // set below.
    const auto favorites = TovraWindowController::create<FavoritesEditorWindowController>(
        f.environment, f.manager->favoritesFile(), [] {});
    favorites->showWindow();
    ASSERT_TRUE(loaded(f.editor));
    ASSERT_TRUE(loaded(favorites->userEditor()));
    f.editor->setString(f.editor->string() + QStringLiteral("// typed\n"));
    favorites->userEditor()->setString(favorites->userEditor()->string() + QStringLiteral("// typed\n"));
    // The first write waits until the test has looked.
    std::promise<void> entered;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> first{true};
    f.refuse = [&](const std::string&) {
        // The exchange gives true to one caller only. Later writes pass at once, and the promise
        // is set a single time, as a second set_value would throw.
        if (first.exchange(false)) {
            entered.set_value();
            released.wait();
        }
        return 0;
    };
    std::thread quit(NodraEditorWindowController::keepTextsForQuit());
    // From here on the quit is known to be inside its first write, so neither text can have been
    // kept yet.
    entered.get_future().wait();
    // A limit of zero asks without waiting: the answer is no, as the first write is still held.
    EXPECT_FALSE(NodraEditorWindowController::waitForKeptTexts(std::chrono::milliseconds(0)));
    auto notKept = NodraEditorWindowController::textsNotKeptYet();
    // The order of the list is not what is tested. Sorted, conf.nodra comes before
    // favorites.nodra, as both lie in one folder.
    std::sort(notKept.begin(), notKept.end());
    EXPECT_EQ(notKept,
              (std::vector<std::string>{f.path() + " (Preferences)",
                                        f.manager->favoritesFile().path().rawValue() + " (Favorites)"}));
    // Must come before the join, or the quit would wait for the test and the test for the quit.
    release.set_value();
    quit.join();
    // Once the writes are done the list is empty, and its form for the log reads "none" rather
    // than nothing.
    EXPECT_TRUE(NodraEditorWindowController::textsNotKeptYet().empty());
    EXPECT_EQ(NodraEditorWindowController::listOfTextsNotKeptYet(), "none");
}

// Two instances sharing the configuration folder and quitting at the same moment: each checks that the file
// holds what its editor read, both pass, and each writes. The check and the write are one step against the
// other: the one that comes second finds the file changed and keeps its text beside it.
TEST(NodraEditorWindowControllerTest, TwoQuitsAtTheSameMomentNeverWriteOverEachOther) {
    for (const bool favorites : {false, true}) {
        SCOPED_TRACE(favorites ? "Favorites" : "Preferences");
        KeepingFixture f(favorites);
        ASSERT_TRUE(loaded(f.editor));
        const std::string first = f.editor->string().toStdString() + "// typed in the first\n";
        f.editor->setString(QString::fromStdString(first));
        // Called before the second editor exists, so the returned work can hold only the first
        // text. It is run further down.
        const auto firstQuit = NodraEditorWindowController::keepTextsForQuit();
        // The other instance's editor, over the same file.
        std::shared_ptr<NodraEditorWindowController> other;
        tamb::TambEditorView* otherEditor = nullptr;
        if (favorites) {
            const auto made =
                TovraWindowController::create<FavoritesEditorWindowController>(f.environment, f.file, [] {});
            made->showWindow();
            otherEditor = made->userEditor();
            other = made;
        } else {
            const auto made = TovraWindowController::create<PreferencesEditorWindowController>(
                f.environment,
                PreferencesEditorWindowController::Files{f.manager->defaultConfigurationFile(), f.file},
                [] {});
            made->showWindow();
            otherEditor = made->userEditor();
            other = made;
        }
        ASSERT_TRUE(loaded(otherEditor));
        const std::string second = otherEditor->string().toStdString() + "// typed in the second\n";
        otherEditor->setString(QString::fromStdString(second));
        // Taken but not yet run: at this point neither text is on disk, and both editors still
        // count the file as unchanged.
        const auto secondQuit = NodraEditorWindowController::keepTextsForQuit();
        // Both have read the file and found it unchanged before either writes.
        std::atomic<int> arrived{0};
        // Opens the gate for both threads once the second one has come to it.
        std::promise<void> bothThere;
        const std::shared_future<void> both = bothThere.get_future().share();
        f.refuse = [&](const std::string& path) {
            // Only writes of the edited file meet at the gate. The write beside it, made by the
            // one that comes second, must pass, as no partner would come for it.
            if (path != f.path())
                return 0;
            // The first caller gets 0 and waits, the second gets 1 and opens the gate for both.
            // Any later attempt gets 2 or more and passes without waiting.
            const int before = arrived.fetch_add(1);
            if (before == 1)
                bothThere.set_value();
            if (before < 2)
                both.wait();
            return 0;
        };
        platform::ScopedLogCapture capture;
        std::thread one(firstQuit);
        std::thread two(secondQuit);
        one.join();
        two.join();
        const auto onDisk = readFile(f.path());
        const auto aside = readFile(f.path() + ".unsaved");
        ASSERT_TRUE(onDisk && aside);
        // Either thread may win, so the two texts are compared as a set: one is in the file, the
        // other beside it, and none is lost.
        EXPECT_EQ(std::set<std::string>({*onDisk, *aside}), std::set<std::string>({first, second}));
        EXPECT_TRUE(capture.sink().contains("it is kept in " + f.path() + ".unsaved"));
        // Two texts need two places; a third file would mean that one of them was kept twice.
        EXPECT_FALSE(readFile(f.path() + ".unsaved-2"));
    }
}

// A quit that starts while an editor's question is open loses no typed text. A quit that asks (Reset State,
// a log-out: the editors' save checks) waits for the answer; one that asks nothing (SIGTERM, SIGINT) keeps
// the text as it always does, and the question then answers nothing. A text still open is kept by the quit
// that comes later.
TEST(NodraEditorWindowControllerTest, AQuitWhileAnEditorAsksLosesNoTypedText) {
    enum class Question { keepBoth, cancelAndFix };
    enum class Quit { withSaveChecks, withoutQuestions };
    for (const bool favorites : {false, true}) {
        // Each question is met by each kind of quit, for both editors, which makes eight passes.
        for (const Question question : {Question::keepBoth, Question::cancelAndFix}) {
            for (const Quit quit : {Quit::withSaveChecks, Quit::withoutQuestions}) {
                SCOPED_TRACE(
                    std::string(favorites ? "Favorites, " : "Preferences, ") +
                    (question == Question::keepBoth ? "Keep Both question, " : "Cancel and Fix question, ") +
                    (quit == Quit::withSaveChecks ? "Reset State or a log-out" : "SIGTERM or SIGINT"));
                KeepingFixture f(favorites);
                ASSERT_TRUE(loaded(f.editor));
                // The text for Keep Both parses, so only the changed file causes the question. The
                // other one ends in an unclosed string, so the question is the one about the
                // error, and the file stays as it was.
                const std::string typed =
                    f.editor->string().toStdString() +
                    (question == Question::keepBoth ? "// typed\n" : "// typed\nx: \"\n");
                f.editor->setString(QString::fromStdString(typed));
                if (question == Question::keepBoth)
                    std::ofstream(f.path(), std::ios::app) << "// outside edit\n";
                const auto onDisk = readFile(f.path());
                int questions = 0;
                std::optional<bool> quitGoesOn;
                // Runs inside close(), while the question is open: this is the moment at which the
                // quit starts.
                f.fixture.onAlert = [&](QMessageBox&) {
                    ++questions;
                    if (quit == Quit::withSaveChecks) {
                        // The answer must be no: the window's question is still open, so this quit
                        // cannot go on. The user's answer, index 0, comes after it.
                        quitGoesOn = NodraEditorWindowController::closeEditorWindows();
                        return 0; // then the user answers: Keep Both, or Cancel and Fix
                    }
                    std::thread(NodraEditorWindowController::keepTextsForQuit()).join();
                    // No button at all. The text was already kept by the quit, so the editor must
                    // take this as no decision and stay open.
                    return -1; // the quit ended the question's loop
                };
                const bool closed = f.controller->mainWindow()->close();
                // Only a real answer of Keep Both closes the window. Cancel and Fix keeps it open,
                // and after a quit without questions the answer counts for nothing.
                EXPECT_EQ(closed, quit == Quit::withSaveChecks && question == Question::keepBoth);
                // The quit must not put a second question on top of the first.
                EXPECT_EQ(questions, 1);
                if (quit == Quit::withSaveChecks) {
                    EXPECT_EQ(quitGoesOn, false) << "the quit did not wait for the answer";
                }
                if (!closed) {
                    EXPECT_EQ(f.editor->string().toStdString(), typed);
                }
                f.fixture.onAlert = nullptr;
                // A later quit has to keep what is still open, and must not keep again what
                // already lies beside the file: whichever way was taken, the same text ends up
                // there once.
                std::thread(NodraEditorWindowController::keepTextsForQuit()).join();
                EXPECT_EQ(readFile(f.path()), onDisk);
                EXPECT_EQ(readFile(f.path() + ".unsaved"), typed);
                EXPECT_FALSE(std::filesystem::exists(f.path() + ".unsaved-2"));
            }
        }
    }
}

// A second signal during the quit ends the program at once. That end keeps what is left and lets the quit's
// writes, slowed here, end first: no text is lost to a write cut off by the end.
TEST(NodraEditorWindowControllerTest, ASecondSignalDuringTheQuitLetsItsWritesEnd) {
    KeepingFixture f(false);
    const auto favorites = TovraWindowController::create<FavoritesEditorWindowController>(
        f.environment, f.manager->favoritesFile(), [] {});
    favorites->showWindow();
    ASSERT_TRUE(loaded(f.editor));
    ASSERT_TRUE(loaded(favorites->userEditor()));
    const std::string preferencesText = f.editor->string().toStdString() + "// typed\n";
    const std::string favoritesText = favorites->userEditor()->string().toStdString() + "// typed\n";
    f.editor->setString(QString::fromStdString(preferencesText));
    favorites->userEditor()->setString(QString::fromStdString(favoritesText));

    // The quit's first write waits until the second signal's end has begun.
    std::promise<void> entered;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> first{true};
    // Holds the first write only, so the second text can be written by whichever thread comes to
    // it.
    f.refuse = [&](const std::string&) {
        if (first.exchange(false)) {
            entered.set_value();
            released.wait();
        }
        return 0;
    };
    platform::ScopedLogCapture capture;
    std::thread quit(NodraEditorWindowController::keepTextsForQuit());
    // Makes sure that the forced end starts while a write of the quit is under way, not before the
    // quit or after it.
    entered.get_future().wait();
    std::map<std::string, std::string> atTheEnd;
    std::thread forcedEnd([&] {
        // The limit is far longer than the writes take, so the call returns because they ended and
        // not because time ran out.
        NodraEditorWindowController::keepTextsAtForcedEnd(std::chrono::minutes(1));
        // Looked at right after the call returns, which is where the program would end: what is
        // not on disk now would be lost.
        atTheEnd = filesBelow(f.folder.path());
    });
    release.set_value();
    // Joined before atTheEnd is read here, as the other thread fills it.
    forcedEnd.join();
    quit.join();
    EXPECT_EQ(atTheEnd["config/conf.nodra"], preferencesText);
    EXPECT_EQ(atTheEnd["config/favorites.nodra"], favoritesText);
    // The files after both threads have ended equal those at the forced end, so no write was still
    // running when it returned.
    EXPECT_EQ(atTheEnd, filesBelow(f.folder.path())) << "written after the end";
}

// Keep Both chooses the name as it writes: a file made under the name shown while the question was open is
// never written over, and the log names where the text went. The writer never makes a file over another.
TEST(NodraEditorWindowControllerTest, KeepBothNeverWritesOverAFileMadeWhileItAsked) {
    DiskEditorFixture f;
    ASSERT_TRUE(loaded(f.controller->userEditor()));
    const std::string typed = f.original + "// typed\n";
    f.controller->userEditor()->setString(QString::fromStdString(typed));
    f.appendFromOutside("// outside edit\n");
    // The file appears after the question has named the free place and before the answer is acted
    // on. The handler also runs for the second alert, and the test for the file keeps the note
    // from being made again.
    f.fixture.onAlert = [&](QMessageBox&) {
        if (!std::filesystem::exists(f.aside()))
            std::ofstream(f.aside()) << "my own note\n";
        return 0; // Keep Both
    };
    platform::ScopedLogCapture capture;
    EXPECT_TRUE(f.controller->mainWindow()->close());
    ASSERT_GE(f.fixture.alertTexts.size(), 1u);
    EXPECT_TRUE(f.fixture.alertTexts[0].contains(QString::fromStdString(f.aside())));
    // The name shown in the question is taken by now, so the note stays and the text goes to the
    // next name.
    EXPECT_EQ(readFile(f.aside()), "my own note\n");
    EXPECT_EQ(readFile(f.aside() + "-2"), typed);
    EXPECT_TRUE(capture.sink().contains("is kept in " + f.aside() + "-2"));
    // And so does the window.
    ASSERT_EQ(f.fixture.alertTexts.size(), 2u);
    EXPECT_TRUE(f.fixture.alertTexts[1].startsWith(QString::fromStdString(
        "Your text was written to " + f.aside() + "-2\n" + f.aside() + " was made by another program")))
        << f.fixture.alertTexts[1].toStdString();

    // The map is taken before a direct call to the writer, to show that a refused create leaves no
    // partial or extra file behind.
    const auto before = filesBelow(f.folder.path());
    try {
        ConfigurationFileWriter::create(Path::get(f.aside()), "another text\n");
        // Reached only if create did not throw.
        ADD_FAILURE() << "made over a file";
    } catch (const TovraError& error) {
        EXPECT_EQ(error.code(), EEXIST);
    }
    EXPECT_EQ(filesBelow(f.folder.path()), before);
}

// The question names the file that Keep Both then writes: the first name that nothing is at, not even a
// link, or that holds this text already; an empty file or a link that leads nowhere is passed over.
TEST(NodraEditorWindowControllerTest, KeepBothWritesTheFileTheQuestionNames) {
    struct Case {
        const char* name;
        // What is there before the question, by the suffix after ".unsaved"; "->" makes a dangling link.
        std::vector<std::pair<std::string, std::string>> before;
        // The suffix after .unsaved that the question must name and the text must then be found
        // under; empty means .unsaved itself.
        std::string named;
    };
    // Equals the fixture's original text with one line added, and it is also the content of a file
    // in one of the rows.
    const std::string typed = "behavior {\n    theme: \"Dark\"\n}\n// typed\n";
    // Names are tried in order: .unsaved, .unsaved-2, .unsaved-3. With a note at the first and the
    // same text at the second, the second is used again and no third file is made; an empty file
    // counts as taken.
    const Case cases[] = {
        {"nothing there", {}, ""},
        {"an empty file", {{"", ""}}, "-2"},
        {"an empty file, a link that leads nowhere", {{"", ""}, {"-2", "->"}}, "-3"},
        {"a note, then the same text kept before", {{"", "a note\n"}, {"-2", typed}}, "-2"},
        {"a FIFO", {{"", "fifo"}}, "-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DiskEditorFixture f;
        ASSERT_TRUE(loaded(f.controller->userEditor()));
        f.controller->userEditor()->setString(QString::fromStdString(typed));
        f.appendFromOutside("// outside edit\n");
        for (const auto& [suffix, content] : c.before) {
            const std::string at = f.aside() + suffix;
            // "->" and "fifo" are marks for what to make; any other content is written as it
            // stands.
            if (content == "->")
                std::filesystem::create_symlink(f.folder / "nowhere", at);
            else if (content == "fifo")
                ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
            else
                std::ofstream(at) << content;
        }
        f.fixture.answer = 0; // Keep Both
        platform::ScopedLogCapture capture;
        EXPECT_TRUE(f.controller->mainWindow()->close());
        ASSERT_EQ(f.fixture.alertTexts.size(), 1u);
        const std::string named = f.aside() + c.named;
        // The comma belongs to the check: without it the name .unsaved would also be found in a
        // message that names .unsaved-2.
        EXPECT_TRUE(f.fixture.alertTexts[0].contains(QString::fromStdString("to " + named + ",")))
            << f.fixture.alertTexts[0].toStdString();
        EXPECT_EQ(readFile(named), typed);
        EXPECT_TRUE(capture.sink().contains("is kept in " + named));
    }
}

// The texts quits kept in the state, cache or home folder are named at the next start, each once, whatever
// name a file told of had: a new text kept under it is told of too. A file the program did not keep there (a
// note or a link of the user's named like one) is never told of.
TEST(NodraEditorWindowControllerTest, TextsKeptAwayFromTheirFilesAreToldOfOnceAndOnlyThose) {
    KeepingFixture f(false);
    ASSERT_TRUE(loaded(f.editor));
    // Nothing beside conf.nodra takes a text; the cache takes none either for the second one.
    f.refuse = [&](const std::string& path) { return path.starts_with(f.folder / "config/") ? EACCES : 0; };
    // The last folder is never made, so the search has to pass over a place that does not exist.
    const std::vector<Path> shelters{Path::get(f.folder / "state"), Path::get(f.folder / "cache"),
                                     Path::get(f.folder / "home"), Path::get(f.folder / "missing")};
    const std::vector<std::string> names{"conf.nodra", "favorites.nodra"};
    // Remembers between calls which texts were told of. All steps use the one store, as starts of
    // the program one after another would.
    UserDefaults store(f.folder / "defaults");
    using Paths = std::vector<std::string>;
    const auto tell = [&] { return NodraEditorWindowController::keptTextsToTell(shelters, names, store); };
    // Adds a line to the text still in the editor, so each quit has a new text to keep. It cannot
    // go beside the file and is kept in the state folder.
    const auto quitWith = [&](const std::string& line) {
        f.editor->setString(f.editor->string() + QString::fromStdString(line));
        std::thread(NodraEditorWindowController::keepTextsForQuit()).join();
    };
    const std::string state = f.folder / "state/conf.nodra.unsaved";

    quitWith("// first\n");
    // The text must really be there first, since the checks that follow would say little without
    // it.
    ASSERT_TRUE(readFile(state));
    // The user's own files named like kept texts: a note, a link to a note, a note in a folder of its own.
    f.folder.write("state/favorites.nodra.unsaved", "my note");
    f.folder.write("home/conf.nodra.unsaved-2", "my note");
    std::filesystem::create_directories(f.folder / "cache");
    // A link whose name fits and whose target is a file: neither makes it a text that the program
    // kept.
    std::filesystem::create_symlink(f.folder / "home/conf.nodra.unsaved-2",
                                    f.folder / "cache/conf.nodra.unsaved");
    // Of four files with fitting names only the one written by the quit is told of, and the second
    // call finds nothing new.
    EXPECT_EQ(tell(), Paths{state});
    EXPECT_EQ(tell(), Paths{});

    struct Step {
        const char* name;
        std::function<void()> change;
        Paths told;
    };
    // The steps run in this order over the same folder, and each starts from the files the one
    // before it left.
    const Step steps[] = {
        {"a text kept again under the name of a deleted one",
         [&] {
             std::filesystem::remove(state);
             quitWith("// second\n");
         },
         {state}},
        {"the told file renamed, and a text kept under its old name",
         [&] {
             // The renamed file was told of under its old name and must not be told of again,
             // while the new text under that old name must be: so the name alone does not decide.
             std::filesystem::rename(state, state + "-7");
             quitWith("// third\n");
         },
         {state}},
        {"a told file replaced by the user's own under its name",
         [&] {
             // The reverse case: the name is one the program did use, but the file now there is
             // the user's.
             std::filesystem::remove(state);
             f.folder.write("state/conf.nodra.unsaved", "my note");
         },
         {}},
        {"a record line the program did not write",
         [&] {
             // The line names a note that does lie in the home folder. A name in the record is not
             // enough if the rest does not fit the file.
             std::ofstream(f.folder / ("home/" + std::string(NodraEditorWindowController::keptRecordName)),
                           std::ios::app)
                 << "1 2 3 conf.nodra.unsaved-2\n";
         },
         {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(tell(), step.told);
        // Asked a second time after each step, as a text told of once must stay quiet from then
        // on.
        EXPECT_EQ(tell(), Paths{});
    }
}

// Closing or saving over a file that changed on disk asks, naming it: both kept, overwritten, or nothing.
TEST(NodraEditorWindowControllerTest, AChangedFileAsksBeforeItIsWrittenOver) {
    struct Case {
        const char* name;
        bool close; // else File > Save
        int answer;
        bool closed;
        bool overwritten;
        bool keptBeside;
    };
    // The index follows the order of the buttons: 0 is Keep Both, 1 Overwrite, 2 Cancel, and
    // Escape must do the same as Cancel. Saving leaves the window open whatever is answered.
    const Case cases[] = {
        {"keep both", true, 0, true, false, true},         {"overwrite", true, 1, true, true, false},
        {"cancel", true, 2, false, false, false},          {"escape", true, -2, false, false, false},
        {"save, keep both", false, 0, false, false, true}, {"save, overwrite", false, 1, false, true, false},
    };
    const std::string typed = "behavior {\n    theme: \"Light\"\n}\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DiskEditorFixture f;
        ASSERT_TRUE(loaded(f.controller->userEditor()));
        f.controller->userEditor()->setString(QString::fromStdString(typed));
        f.appendFromOutside("// outside edit\n");
        // The content with the outside line, which must survive every answer but Overwrite.
        const auto outside = readFile(f.path());
        f.fixture.answer = c.answer;
        if (c.close)
            EXPECT_EQ(f.controller->mainWindow()->close(), c.closed);
        else
            f.controller->onSaveNodraMenuPressed();
        ASSERT_EQ(f.fixture.alertButtons.size(), 1u);
        EXPECT_EQ(f.fixture.alertButtons[0],
                  (QStringList{QStringLiteral("Keep Both"), QStringLiteral("Overwrite"),
                               QStringLiteral("Cancel")}));
        EXPECT_TRUE(f.fixture.alertTexts[0].contains(QString::fromStdString(f.path())));
        // The question also names the place that Keep Both would use, so the user knows where to
        // look before choosing.
        EXPECT_TRUE(f.fixture.alertTexts[0].contains(QString::fromStdString(f.aside())));
        // The file and the name beside it are both checked in every case, so a text that went to
        // both places, or to neither when it should, is noticed.
        EXPECT_EQ(readFile(f.path()), c.overwritten ? typed : outside);
        EXPECT_EQ(readFile(f.aside()), c.keptBeside ? std::optional<std::string>(typed) : std::nullopt);
        if (!c.closed) {
            EXPECT_EQ(f.controller->userEditor()->string().toStdString(), typed);
        }
        if (c.overwritten) {
            // Written: the text is what the file holds, and closing asks nothing more.
            EXPECT_FALSE(f.controller->isEdited());
        }
    }
}

// A file deleted under the edited text: the question says so.
TEST(NodraEditorWindowControllerTest, TheQuestionSaysThatTheFileWasDeleted) {
    DiskEditorFixture f;
    ASSERT_TRUE(loaded(f.controller->userEditor()));
    f.controller->userEditor()->setString(QStringLiteral("behavior {\n}\n"));
    // A missing file reads as empty, yet the question must speak of a deletion and not of a
    // change.
    std::filesystem::remove(f.path());
    f.fixture.answer = 2; // "Cancel"
    f.controller->onSaveNodraMenuPressed();
    ASSERT_EQ(f.fixture.alertTexts.size(), 1u);
    EXPECT_TRUE(
        f.fixture.alertTexts[0].startsWith(QStringLiteral("\u201Cconf.nodra\u201D was deleted since it was "
                                                          "opened here\n")))
        << f.fixture.alertTexts[0].toStdString();
    // Cancel writes nothing: the deleted file does not come back and no text is put beside it.
    EXPECT_FALSE(readFile(f.path()));
    EXPECT_FALSE(readFile(f.aside()));
}

// An unedited editor shows what the file holds now; an edited one keeps its text and says the file changed.
TEST(NodraEditorWindowControllerTest, AChangeOnDiskIsReadIntoAnUneditedEditorAndShownBesideAnEditedOne) {
    // The only test here that turns the watch on; the changes below must reach the editor without
    // a save or a close.
    DiskEditorFixture f(true);
    auto* editor = f.controller->userEditor();
    ASSERT_TRUE(loaded(editor));
    f.chooseTheme("Commander");
    ASSERT_TRUE(pumpUntil([&] { return editor->string().contains(QStringLiteral("Commander")); }));
    // Text taken in from the disk is not an edit, or the next change would be treated as a
    // conflict.
    EXPECT_FALSE(f.controller->isEdited());
    f.appendFromOutside("// outside edit\n");
    ASSERT_TRUE(pumpUntil([&] { return editor->string().endsWith(QStringLiteral("// outside edit\n")); }));
    // The notice may not have been made yet, so a null pointer counts as not shown.
    EXPECT_TRUE(!f.controller->fileChangedNotice() || f.controller->fileChangedNotice()->isHidden());

    const QString typed = editor->string() + QStringLiteral("// typed\n");
    // From here on the editor holds the user's text, and the next change from outside may no
    // longer replace it.
    editor->setString(typed);
    f.appendFromOutside("// second outside edit\n");
    ASSERT_TRUE(pumpUntil([&] {
        const auto* notice = f.controller->fileChangedNotice();
        // Asks whether the notice would be seen with its window shown, so the result does not
        // depend on the state of the window itself.
        return notice && notice->isVisibleTo(f.controller->mainWindow());
    }));
    EXPECT_TRUE(f.controller->fileChangedNotice()->text().contains(QStringLiteral("conf.nodra")));
    EXPECT_EQ(editor->string(), typed);

    // Overwritten by the user's choice: the notice goes.
    f.fixture.answer = 1;
    f.controller->onSaveNodraMenuPressed();
    // The typed text was made from the file before its second outside line, so an equal file means
    // that this line was overwritten by choice.
    EXPECT_EQ(readFile(f.path()), typed.toStdString());
    EXPECT_TRUE(f.controller->fileChangedNotice()->isHidden());
}

TEST(NodraEditorMenuTest, SaveFollowsTheEditorWindowActivatedLast) {
    EditorFixture fixture;
    // Both the menu and the help function are set for the whole process, and the end of the test
    // takes them back. The help function holds a local counter by reference, so it may not stay
    // behind.
    ApplicationMenuManager::registerMenu(ApplicationMenuManager::MenuKind::preferences().name(),
                                         &NodraEditorMenu::make);
    int helpShown = 0;
    NodraEditorMenu::helpShower() = [&] { ++helpShown; };
    const auto preferences = fixture.preferences();
    fixture.files.emplace("/user/favorites.nodra", "favorites: []\n");
    const auto favorites = TovraWindowController::create<FavoritesEditorWindowController>(
        fixture.environment(), NodraFile(Path::get("/user/favorites.nodra"), true), [] {});
    preferences->showWindow();
    favorites->showWindow();
    ASSERT_TRUE(loaded(preferences->userEditor()));
    ASSERT_TRUE(loaded(favorites->userEditor()));

    // The application's menu saves in the editor window whose menu was set up last.
    // An edit in both, so that a save writes.
    const auto edit = [](tamb::TambEditorView* editor) {
        editor->setString(editor->string() + QStringLiteral("// edited\n"));
    };
    // Gives the path that the application's menu saved to. Both editors are changed, so a save in
    // the wrong window gives the wrong path instead of no write. The writes are cleared just
    // before the save, and a missing menu or item gives an empty string, which fails the
    // comparison.
    const auto savedAfterActivating = [&](NodraEditorWindowController& activated) {
        edit(preferences->userEditor());
        edit(favorites->userEditor());
        activated.setupMenu();
        fixture.writes.clear();
        QMenuBar* menu = ApplicationMenuManager::applicationMenu();
        QAction* save = menu ? NodraEditorMenu::findItem(*menu, NodraEditorMenu::saveItemTag) : nullptr;
        if (save)
            save->trigger();
        return fixture.writes.empty() ? std::string() : fixture.writes.back().first;
    };
    EXPECT_EQ(savedAfterActivating(*preferences), "/user/conf.nodra");
    EXPECT_EQ(savedAfterActivating(*favorites), "/user/favorites.nodra");
    // Back to the first window: the menu must follow each change, not only the first one.
    EXPECT_EQ(savedAfterActivating(*preferences), "/user/conf.nodra");

    // Each window shows a bar of that kind; its items act on that window.
    QMenuBar* bar = favorites->mainWindow()->menuBar();
    std::vector<QStringList> items;
    for (QAction* top : bar->actions()) {
        // Each list starts with the title of the menu, followed by its items, with a dash for a
        // separator, so order and grouping are compared in one step.
        QStringList titles{top->text()};
        for (QAction* item : top->menu()->actions())
            titles << (item->isSeparator() ? QStringLiteral("-") : item->text());
        items.push_back(titles);
    }
    EXPECT_EQ(items, (std::vector<QStringList>{
                         {"File", "Save", "Close"},
                         {"Edit", "Undo", "Redo", "-", "Cut", "Copy", "Paste", "Select All", "-", "Find"},
                         {"Help", "Editor Help"}}));
    QAction* save = NodraEditorMenu::findItem(*bar, NodraEditorMenu::saveItemTag);
    ASSERT_TRUE(save);
    // The number itself is written here, so a changed tag is noticed even though the lookup above
    // uses the constant.
    EXPECT_EQ(save->data().toInt(), 1001);
    EXPECT_EQ(save->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    fixture.writes.clear();
    edit(favorites->userEditor());
    // Preferences was set up last, so the application's menu would save there; the item in the
    // window's own bar must still save Favorites.
    save->trigger();
    ASSERT_EQ(fixture.writes.size(), 1u);
    EXPECT_EQ(fixture.writes[0].first, "/user/favorites.nodra");

    // Help is the third menu and Editor Help its first item, as the lists compared above say.
    bar->actions()[2]->menu()->actions()[0]->trigger();
    EXPECT_EQ(helpShown, 1);
    QAction* close = bar->actions()[0]->menu()->actions()[1];
    EXPECT_EQ(close->shortcut(), QKeySequence(QStringLiteral("Ctrl+W")));
    close->trigger();
    // The window may be gone or just hidden after closing, and the other editor must stay open.
    EXPECT_FALSE(favorites->mainWindow() && favorites->mainWindow()->isVisible());
    EXPECT_TRUE(preferences->mainWindow()->isVisible());

    NodraEditorMenu::helpShower() = {};
    ApplicationMenuManager::registerMenu(ApplicationMenuManager::MenuKind::preferences().name(), {});
}

// The running editors read a file as UTF-8 text: other bytes are refused with the reason, a missing file is
// empty.
TEST(NodraEditorReadingTest, AFileThatIsNotUtf8IsRefusedWithTheReason) {
    test::installLocalFileSystem();
    test::TempFolder folder;
    // The program's own reading, not that of a fixture: these are the bytes on disk as the editors
    // would get them.
    const auto read = NodraEditorWindowController::Environment::running().readText;
    folder.write("good.nodra", "Home: \"~\"\n");
    EXPECT_EQ(read(NodraFile(Path::get(folder / "good.nodra"), false)), "Home: \"~\"\n");
    EXPECT_EQ(read(NodraFile(Path::get(folder / "missing.nodra"), false)), "");
    // The byte 0xFF never occurs in UTF-8, so the whole file is refused rather than shown with a
    // replaced character.
    folder.write("bad.nodra", "Bad: \"/tmp/\xff\"\n");
    try {
        read(NodraFile(Path::get(folder / "bad.nodra"), false));
        // Reached only when the read returns; the message then marks the failure.
        ADD_FAILURE() << "read";
    } catch (const TovraError& error) {
        EXPECT_EQ(error.description(), "The file is not UTF-8 text");
    }
}

// What is not a regular file is refused at once with the reason, a link to one too; nothing waits on it.
TEST(NodraEditorReadingTest, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
    test::installLocalFileSystem();
    test::TempFolder folder;
    const auto read = NodraEditorWindowController::Environment::running().readText;
    for (const Special kind : {Special::fifo, Special::socket, Special::folder}) {
        for (const bool linked : {false, true}) {
            SCOPED_TRACE(nameOf(kind) + (linked ? ", through a link" : ""));
            const std::string special = folder / "special";
            makeSpecial(special, kind);
            // Through the link the path looks like an ordinary file name, and the reason must
            // still name the kind of its target.
            const std::string at = linked ? folder / "link.nodra" : special;
            if (linked)
                std::filesystem::create_symlink(special, at);
            try {
                read(NodraFile(Path::get(at), true));
                ADD_FAILURE() << "read";
            } catch (const TovraError& error) {
                EXPECT_EQ(error.description(), "It is " + nameOf(kind) + ", not a regular file");
            }
            // The link goes first, then its target. Without a link both names are the same, and
            // the second call finds nothing, which is no error. Both must be gone before the next
            // pass makes its own.
            std::filesystem::remove(at);
            std::filesystem::remove(special);
        }
    }
}

} // namespace
} // namespace tovra
