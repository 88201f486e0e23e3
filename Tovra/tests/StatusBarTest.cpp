/*
 * Drives a StatusBar against a real QLabel and compares what the label shows with what is
 * expected. The first test runs a table of scenarios, each a list of steps carried out in order on
 * a fresh bar and label: they change texts, let time pass or check a result. Two tests cover a
 * label or a bar that is destroyed early. The rest cover a line too wide for its label, through
 * the static fittedLine(), through a bar whose label sits in a window, or both.
 */
#include "Tovra/Panes/StatusBar.h"

#include "Tovra/tests/ChromeTestSupport.h"

#include <QFontMetrics>
#include <QLabel>
#include <variant>

namespace tovra {
namespace {

using test::ChromeTest;
using Position = StatusText::Position;
using Duration = NotificationMessage::Duration;

// One step of a scenario against a status bar and its label.
struct Text {
    // A second Text with a known id replaces the first in its place. The id also gives the order
    // within a position, except for exclusive texts, which keep the order of their arrival.
    std::string id, text;
    Position position;
};
struct Remove {
    std::string id;
};
struct Note {
    std::string id, text;
    // A short notification stays for 1000 ms and a long one for 3000 ms; the waits in the table
    // count on both.
    Duration duration = Duration::short_;
};
struct Wait {
    // A wait that ends one millisecond early, followed by a wait of 1, pins a change to its exact
    // time: 999 and 1 for a short notification.
    int milliseconds;
};
struct SetLabel {
    // Goes to the label directly, behind the bar's back. If the text is still there after a later
    // call to the bar, that call did not write to the label.
    std::string text;
};
struct Field {
    std::string expected;
};
struct Queue {
    // The waiting notifications, next one first. The one on screen is missing from it, unless its
    // id was posted again while it was showing.
    std::vector<std::string> ids;
};
using Step = std::variant<Text, Remove, Note, Wait, SetLabel, Field, Queue>;

struct Scenario {
    const char* what;
    std::vector<Step> steps;
};

Note note(const std::string& id, Duration duration = Duration::short_) {
    return Note{id, id, duration};
}

// In the scenario with eight notifications n1 ends at 1000 ms, the long n2 at 4000 and n3 to n7 at
// 5000 to 9000, when S comes back; n8 found six waiting and was dropped. In the one with a
// replaced id, A2 arrives at 500 and starts its own time, so it is still there at 1100 although A1
// would have ended at 1000. It ends at 3500, and its queued repeat at 6500.
const Scenario scenarios[] = {
    {"a text at the beginning comes before one at the ending",
     {Field{""}, Text{"a", "A", Position::ending}, Text{"b", "B", Position::beginning}, Field{"B  |  A"}}},
    {"one position is ordered by id",
     {Text{"x.2", "two", Position::middle}, Text{"x.1", "one", Position::middle}, Field{"one  |  two"}}},
    {"exclusive texts alone, in arrival order, replaced in place",
     {Text{"z", "Z", Position::beginning}, Text{"e2", "E2", Position::exclusive},
      Text{"e1", "E1", Position::exclusive}, Field{"E2  |  E1"}, Text{"e2", "E2b", Position::exclusive},
      Field{"E2b  |  E1"}, Remove{"e2"}, Remove{"e1"}, Field{"Z"}, Remove{"z"}, Field{""}}},
    {"an unknown id leaves the field alone",
     {Text{"a", "A", Position::middle}, SetLabel{"other"}, Remove{"nope"}, Field{"other"}, Remove{"a"},
      Field{""}}},
    {"eight notifications: one shown, six wait, one dropped, then the line",
     {Text{"s", "S", Position::middle},
      note("n1"),
      note("n2", Duration::long_),
      note("n3"),
      note("n4"),
      note("n5"),
      note("n6"),
      note("n7"),
      note("n8"),
      Field{"n1"},
      Queue{{"n2", "n3", "n4", "n5", "n6", "n7"}},
      Wait{999},
      Field{"n1"},
      Wait{1},
      Field{"n2"},
      Wait{2999},
      Field{"n2"},
      Wait{1},
      Field{"n3"},
      Wait{1000},
      Field{"n4"},
      Wait{1000},
      Field{"n5"},
      Wait{1000},
      Field{"n6"},
      Wait{1000},
      Field{"n7"},
      Queue{{}},
      Wait{1000},
      Field{"S"},
      Wait{10000},
      Field{"S"}}},
    {"texts set during a notification appear after the queue",
     {note("n1"), note("n2"), Text{"a", "A", Position::middle}, Remove{"a"}, Text{"b", "B", Position::middle},
      Field{"n1"}, Wait{1000}, Field{"n2"}, Wait{1000}, Field{"B"}}},
    {"the id on screen: replaced at once with a new duration, then shown again",
     {Note{"a", "A1"}, Wait{500}, Note{"a", "A2", Duration::long_}, Field{"A2"}, Queue{{"a"}}, Wait{600},
      Field{"A2"}, Queue{{"a"}}, Wait{2400}, Field{"A2"}, Queue{{}}, Wait{2999}, Field{"A2"}, Wait{1},
      Field{""}}},
    {"a waiting id moves to the end, also in a full queue",
     {note("n0"),      note("a"),
      note("b"),       note("c"),
      note("d"),       note("e"),
      note("f"),       Queue{{"a", "b", "c", "d", "e", "f"}},
      Note{"c", "C2"}, Queue{{"a", "b", "d", "e", "f", "c"}},
      note("g"),       Queue{{"a", "b", "d", "e", "f", "c"}},
      Wait{1000},      Wait{1000},
      Wait{1000},      Wait{1000},
      Wait{1000},      Field{"f"},
      Wait{1000},      Field{"C2"}}},
};

// Inherits from each lambda and brings their call operators into one overload set, from which
// std::visit picks by the type of the step. A new type in Step needs a lambda of its own below, or
// the visit does not compile.
template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

std::vector<std::string> queuedIds(const StatusBar& bar) {
    std::vector<std::string> ids;
    for (const auto& message : bar.notificationQueue())
        ids.push_back(message.id);
    return ids;
}

TEST_F(ChromeTest, StatusBarScenarios) {
    for (const auto& scenario : scenarios) {
        SCOPED_TRACE(scenario.what);
        // The label starts with a text, so the opening Field{""} of the first scenario shows that
        // creating the bar clears it. Declared before the bar, it also outlives it.
        QLabel label("before");
        StatusBar bar(&label);
        std::size_t index = 0;
        for (const Step& step : scenario.steps) {
            // Counts from 0 and includes the checks, so "step 0" is the first entry of the
            // scenario's list.
            SCOPED_TRACE("step " + std::to_string(index++));
            std::visit(Overloaded{
                           [&](const Text& t) {
                               bar.setStatusText(std::make_shared<StatusText>(t.id, t.text, t.position));
                           },
                           [&](const Remove& r) { bar.removeStatusText(r.id); },
                           [&](const Note& n) {
                               bar.showNotification(NotificationMessage(n.id, n.text, n.duration));
                           },
                           [&](const Wait& w) { advance(std::chrono::milliseconds(w.milliseconds)); },
                           [&](const SetLabel& l) { label.setText(QString::fromStdString(l.text)); },
                           [&](const Field& f) { EXPECT_EQ(label.text().toStdString(), f.expected); },
                           [&](const Queue& q) { EXPECT_EQ(queuedIds(bar), q.ids); },
                       },
                       step);
        }
    }
}

// The bar does not own its label, so the label may go first. The bar then still has to keep its
// texts and end its notification on time.
TEST_F(ChromeTest, StatusBarShowsMarkupAsTextAndCarriesOnWithoutItsLabel) {
    auto label = std::make_unique<QLabel>();
    StatusBar bar(label.get());
    bar.setStatusText(std::make_shared<StatusText>("a", "<b>bold</b>", Position::middle));
    // With the default format of QLabel, Qt would take the tags for rich text and show bold
    // letters.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);

    label.reset();
    bar.showNotification(NotificationMessage("n", "N", Duration::short_));
    bar.setStatusText(std::make_shared<StatusText>("b", "B", Position::middle));
    EXPECT_EQ(bar.currentNotification()->id, "n");
    advance(std::chrono::seconds(1));
    EXPECT_FALSE(bar.currentNotification());
    // The composed line holds the texts but not notifications, and it needs no label. Both texts
    // are in the middle, so a comes before b.
    EXPECT_EQ(bar.composeStatusLine(), "<b>bold</b>  |  B");
}

TEST_F(ChromeTest, StatusBarDestroyedDuringANotificationLeavesNoTimer) {
    QLabel label;
    {
        StatusBar bar(&label);
        bar.showNotification(NotificationMessage("n", "N", Duration::long_));
    }
    label.setText("kept");
    // Five seconds go well past the 3000 ms of a long notification, so a timer that outlived the
    // bar would fire here and overwrite the text.
    advance(std::chrono::seconds(5));
    EXPECT_EQ(label.text(), "kept");
}

// A line too long for its label loses its last parts, then words of its first, never part of a figure.
TEST_F(ChromeTest, StatusBarLineLeavesOutWhatDoesNotFit) {
    // The widths are measured and not written as numbers, so each case sits exactly on its limit
    // whatever font the machine has.
    const QFont font;
    const QFontMetrics metrics(font);
    const QString files = "12 files, 3 folders (1.20 MB)";
    const QString free = "82.97 GB of 270.55 GB free";
    const QString both = files + StatusBar::separator + free;
    const QString ellipsis(QChar(0x2026));
    const auto wide = [&](const QString& text) { return metrics.horizontalAdvance(text); };
    struct Case {
        int width;
        QString shown;
    };
    // One pixel below the full width, the last part goes together with its separator. One pixel
    // below "12 files, 3 folders" with its ellipsis, the line falls back to "12 files, 3" and the
    // ellipsis. When even the ellipsis is too wide nothing is left, but a width of 0 means no
    // limit and gives the whole line.
    const Case cases[] = {
        {0, both},
        {wide(both), both},
        {wide(both) - 1, files},
        {wide(files), files},
        {wide("12 files, 3 folders" + ellipsis), "12 files, 3 folders" + ellipsis},
        {wide("12 files, 3 folders" + ellipsis) - 1, "12 files, 3" + ellipsis},
        {wide("12" + ellipsis), "12" + ellipsis},
        {wide(ellipsis), ellipsis},
        {wide(ellipsis) - 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatusBar::fittedLine({files, free}, metrics, c.width), c.shown) << c.width;
}

// The free space goes last: the parts before and after it are left out, then the first of them is cut at a
// word, before it is; its place in the line stays.
TEST_F(ChromeTest, StatusBarLineKeepsTheFreeSpaceLongest) {
    const QFont font;
    const QFontMetrics metrics(font);
    const QString files = "150 bytes in 8 files, also 2 folders";
    const QString free = "82.97 GB of 270.55 GB free";
    const QString selected = "2 of 8 selected";
    const QString sep = StatusBar::separator;
    const QString ellipsis(QChar(0x2026));
    const auto wide = [&](const QString& text) { return metrics.horizontalAdvance(text); };
    const QStringList parts = {files, free, selected};
    struct Case {
        int width;
        QString shown;
    };
    // The last argument of the call below names index 1, free, as the part to keep. So selected
    // goes whole before files loses a word. Then files shrinks to "150" with an ellipsis and, one
    // pixel below that, disappears with its separator instead of leaving a bare ellipsis. Only
    // after that is free itself cut.
    const Case cases[] = {
        {0, files + sep + free + sep + selected},
        {wide(files + sep + free + sep + selected), files + sep + free + sep + selected},
        {wide(files + sep + free + sep + selected) - 1, files + sep + free},
        {wide(files + sep + free) - 1, "150 bytes in 8 files, also 2" + ellipsis + sep + free},
        {wide("150" + ellipsis + sep + free), "150" + ellipsis + sep + free},
        {wide("150" + ellipsis + sep + free) - 1, free},
        {wide(free), free},
        {wide(free) - 1, "82.97 GB of 270.55 GB" + ellipsis},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatusBar::fittedLine(parts, metrics, c.width, {1}), c.shown) << c.width;
    // Kept first: what follows it goes before it does.
    EXPECT_EQ(StatusBar::fittedLine({free, files}, metrics, wide(free + sep + files) - 1, {0}),
              free + sep + "150 bytes in 8 files, also 2" + ellipsis);
    EXPECT_EQ(StatusBar::fittedLine({free, files}, metrics, wide(free + sep + "150" + ellipsis), {0}),
              free + sep + "150" + ellipsis);

    // The bar keeps the text of that id, whatever its place.
    QWidget window;
    // The window owns the label. The bar is declared after the window and so is destroyed first,
    // while the label still exists.
    auto* label = new QLabel(&window);
    StatusBar bar(label);
    bar.setStatusText(
        std::make_shared<StatusText>("core.files.count", files.toStdString(), Position::beginning));
    bar.setStatusText(std::make_shared<StatusText>("core.free.space", free.toStdString(), Position::middle));
    // The text gets only the width inside the margins, so they are added; the 2 pixels are slack.
    label->resize(wide(free) + label->contentsMargins().left() + label->contentsMargins().right() + 2, 20);
    // Qt holds back the resize event of a hidden widget until it is shown, so the text is checked
    // only after this call.
    window.show();
    EXPECT_EQ(label->text(), free);
}

// While anything is selected the count stays: the summary is cut at a word and left out first, then the
// free space; the count itself is cut only when it alone is too wide.
TEST_F(ChromeTest, StatusBarLineKeepsTheSelectionCountLongest) {
    const QFont font;
    const QFontMetrics metrics(font);
    const QString files = "56 bytes in 5 files, also 12 folders";
    const QString selected = "3 items selected";
    const QString free = "78.24 GB of 270.55 GB free";
    const QString sep = StatusBar::separator;
    const QString ellipsis(QChar(0x2026));
    const auto wide = [&](const QString& text) { return metrics.horizontalAdvance(text); };
    const QString all = files + sep + selected + sep + free;
    struct Case {
        int width;
        QString shown;
    };
    // The list {1, 2} in the call below is a ranking: selected outlasts free, and files, which is
    // not in it, goes first. So files is cut down to "56" and dropped, then free is cut down to
    // "78.24" and dropped, and only then does selected shrink to "3 items".
    const Case cases[] = {
        {wide(all), all},
        {wide(all) - 1, "56 bytes in 5 files, also 12" + ellipsis + sep + selected + sep + free},
        {wide("56" + ellipsis + sep + selected + sep + free), "56" + ellipsis + sep + selected + sep + free},
        {wide("56" + ellipsis + sep + selected + sep + free) - 1, selected + sep + free},
        {wide(selected + sep + free) - 1, selected + sep + "78.24 GB of 270.55 GB" + ellipsis},
        {wide(selected + sep + "78.24" + ellipsis), selected + sep + "78.24" + ellipsis},
        {wide(selected + sep + "78.24" + ellipsis) - 1, selected},
        {wide(selected), selected},
        {wide(selected) - 1, "3 items" + ellipsis},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatusBar::fittedLine({files, selected, free}, metrics, c.width, {1, 2}), c.shown)
            << c.width;

    // The bar keeps the count by its id, before the free space; a text of a plug-in goes first.
    QWidget window;
    auto* label = new QLabel(&window);
    StatusBar bar(label);
    bar.setStatusText(
        std::make_shared<StatusText>("core.files.count", files.toStdString(), Position::beginning));
    // It shares its position with the file count and sorts after it by id, so the full line reads
    // files, selected, free, note. The width set below has room for the middle two, and a text has
    // to go at either end.
    bar.setStatusText(
        std::make_shared<StatusText>("core.selected.count", selected.toStdString(), Position::beginning));
    bar.setStatusText(std::make_shared<StatusText>("core.free.space", free.toStdString(), Position::middle));
    bar.setStatusText(std::make_shared<StatusText>("plugin.note", "a note", Position::ending));
    label->resize(wide(selected + sep + free) + label->contentsMargins().left() +
                      label->contentsMargins().right() + 2,
                  20);
    window.show();
    EXPECT_EQ(label->text(), selected + sep + free);
    // The room of the count now goes to the summary. How many of its words fit depends on the
    // font, so only the end of the line is checked.
    bar.removeStatusText("core.selected.count");
    EXPECT_TRUE(label->text().endsWith(sep + free)) << label->text().toStdString();
}

// In a disk-usage view the analysed sum, with the folders it leaves out, is what the pane is for: a
// narrow line gives up the free space before it.
TEST_F(ChromeTest, StatusBarLineKeepsTheDiskUsageSumBeforeTheFreeSpace) {
    const QString files = "3 folders";
    const QString sum = "\u2265 125 bytes, 3 folders unreadable";
    const QString free = "76.41 GB of 270.55 GB free";
    const QString sep = StatusBar::separator;
    QWidget window;
    auto* label = new QLabel(&window);
    StatusBar bar(label);
    bar.setStatusText(
        std::make_shared<StatusText>("core.files.count", files.toStdString(), Position::beginning));
    // In the same position as the free space but sorted before it by id, so the sum stands in the
    // middle of the three texts.
    bar.setStatusText(
        std::make_shared<StatusText>("core.disk.usage.size", sum.toStdString(), Position::middle));
    bar.setStatusText(std::make_shared<StatusText>("core.free.space", free.toStdString(), Position::middle));
    const QFontMetrics metrics(label->font());
    label->resize(metrics.horizontalAdvance(sum + sep + free) + label->contentsMargins().left() +
                      label->contentsMargins().right() + 2,
                  20);
    window.show();
    EXPECT_EQ(label->text(), sum + sep + free);
    // The window is visible by now, so this resize takes effect at once and the bar has to fit the
    // line again without being called.
    label->resize(metrics.horizontalAdvance(sum) + label->contentsMargins().left() +
                      label->contentsMargins().right() + 2,
                  20);
    EXPECT_EQ(label->text(), sum);
}

TEST_F(ChromeTest, StatusBarFitsTheLineToTheLabelAsItIsResized) {
    QWidget window;
    auto* label = new QLabel(&window);
    const QString files = "12 files, 3 folders (1.20 MB)";
    StatusBar bar(label);
    bar.setStatusText(std::make_shared<StatusText>("a", files.toStdString(), Position::beginning));
    bar.setStatusText(std::make_shared<StatusText>("b", "82.97 GB of 270.55 GB free", Position::middle));
    label->resize(label->fontMetrics().horizontalAdvance(files) + 4, 20);
    window.show();
    EXPECT_EQ(label->text(), files);
    // This is the line before fitting, so it gives the whole text while the label shows only the
    // first part.
    const QString whole = QString::fromStdString(bar.composeStatusLine());
    // The second part can come back because the bar fits its own stored texts, not what the label
    // happens to show.
    label->resize(label->fontMetrics().horizontalAdvance(whole) + 4, 20);
    EXPECT_EQ(label->text(), whole);
    // A larger font: what is shown is measured again.
    QFont large = label->font();
    // At three times the size, the line that just fitted is too wide. The width of the label stays
    // the same, so the change of font alone must lead to a new fit.
    large.setPointSizeF(large.pointSizeF() * 3);
    label->setFont(large);
    EXPECT_NE(label->text(), whole);
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
    // A notification is cut by the same rule as the texts. No time passes before the last check,
    // so it is still on screen then.
    bar.showNotification(
        NotificationMessage("n", "a notice longer than the label is wide", Duration::short_));
    // There is no slack here: a text exactly as wide as the label counts as fitting.
    label->resize(label->fontMetrics().horizontalAdvance(QString("a notice longer") + QChar(0x2026)), 20);
    EXPECT_EQ(label->text(), QString("a notice longer") + QChar(0x2026));
}

} // namespace
} // namespace tovra
