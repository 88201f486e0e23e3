/*
 * Builds alerts through Alerts::make and Alerts::makeError and checks them with nobody at the
 * screen. Some tests read the message box's properties directly; others queue a zero-delay timer
 * that sends keys or clicks once Alerts::run is processing events. An answer is the index of a
 * button in the AlertButtonSet the alert was made from, so the same sets give both the input and
 * the expected value. The last two tests cover message ids, durations and status positions, then
 * the path of a user notification from a background thread through the main queue to a replaceable
 * poster.
 */
#include "Platform/Dispatch/GlobalQueue.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/tests/WaitLimit.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/UI/Alerts.h"
#include "TovraApi/UI/NotificationMessage.h"
#include "TovraApi/UI/StatusText.h"
#include "TovraApi/UI/UserNotifications.h"
#include "TovraApi/tests/ActionTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace tovra {
namespace {

QStringList buttonTexts(const QMessageBox& alert) {
    QStringList texts;
    for (const QAbstractButton* button : alert.buttons())
        texts << button->text();
    return texts;
}

TEST(AlertTest, ButtonsInOrderAndEscapeOnTheLast) {
    struct Case {
        AlertButtonSet buttons;
        QStringList texts;
    };
    // The single-button set matters here: with only "Close", front() and back() are the same text,
    // so one button must be both the default and the escape button.
    const std::vector<Case> cases = {
        {AlertButtonSet::okCancel(), {"OK", "Cancel"}},
        {AlertButtonSet::yesNo(), {"Yes", "No"}},
        {AlertButtonSet::close(), {"Close"}},
        {AlertButtonSet::custom2("Replace", "Keep"), {"Replace", "Keep"}},
    };
    for (const auto& c : cases) {
        const auto alert = Alerts::make(QMessageBox::Warning, "Message", std::nullopt, c.buttons);
        EXPECT_EQ(buttonTexts(*alert), c.texts);
        // ASSERT leaves the test when there is no escape button; with EXPECT the next line would
        // dereference a null pointer.
        ASSERT_TRUE(alert->escapeButton());
        EXPECT_EQ(alert->escapeButton()->text(), c.texts.back());
        ASSERT_TRUE(alert->defaultButton());
        EXPECT_EQ(alert->defaultButton()->text(), c.texts.front());
        EXPECT_EQ(alert->text(), "Message");
        // Details passed as std::nullopt must leave the informative text empty; the alert after
        // the loop covers the case with details.
        EXPECT_TRUE(alert->informativeText().isEmpty());
        EXPECT_EQ(alert->icon(), QMessageBox::Warning);
    }
    const auto described =
        Alerts::make(QMessageBox::Information, "M", QString("Details"), AlertButtonSet::yesNo());
    EXPECT_EQ(described->informativeText(), "Details");
}

// A file's name or a plug-in's text that looks like markup is shown as it is.
TEST(AlertTest, TextsAreNeverMarkup) {
    const QString marked = "<b>BOLD</b> <img src='/tmp/x.png'> <a href='https://example.org'>link</a>";
    const auto alert = Alerts::make(QMessageBox::Warning, marked, marked, AlertButtonSet::close());
    EXPECT_EQ(alert->textFormat(), Qt::PlainText);
    // Counts the labels that carry the marked text, so the loop can't pass merely because it found
    // none.
    int shown = 0;
    for (const QLabel* label : alert->findChildren<QLabel*>()) {
        // A message box has other labels too, such as the one for its icon, and their format is of
        // no interest here.
        if (label->text() != marked)
            continue;
        ++shown;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    }
    EXPECT_EQ(shown, 2) << "the message and the details";
}

// A message names files on one line: a control character in a name shows as its symbol, never as a line
// break. A description keeps its own lines; an error's text is one sentence, shown as the message is.
TEST(AlertTest, MessagesShowNamesWithControlCharactersVisibly) {
    struct Case {
        QString message, shown;
    };
    // U+240A is the visible symbol for a line feed and U+2409 the one for a tab, so "dang\nling"
    // stays on one line and the character can still be seen.
    const Case cases[] = {
        {"Can't find original file for \"dang\nling\"",
         QString::fromUtf8("Can't find original file for \"dang\u240Aling\"")},
        {"Can't open \"a\tb\" with Vim", QString::fromUtf8("Can't open \"a\u2409b\" with Vim")},
        {"Plain", "Plain"},
    };
    for (const Case& c : cases) {
        const auto alert =
            Alerts::make(QMessageBox::Warning, c.message, QString("First\nSecond"), AlertButtonSet::close());
        EXPECT_EQ(alert->text(), c.shown);
        EXPECT_EQ(alert->informativeText(), "First\nSecond");
    }
    // Both texts of an error get the symbols, unlike the details above, and the error's own text
    // also gains a full stop: No "x\ny" ends as one line closed by a period.
    const auto error =
        Alerts::makeError(std::make_exception_ptr(TovraError("generic", 1, "No \"x\ny\"")), "Open \"x\ny\"");
    EXPECT_EQ(error->text(), QString::fromUtf8("Open \"x\u240Ay\""));
    EXPECT_EQ(error->informativeText(), QString::fromUtf8("No \"x\u240Ay\"."));
}

// Every question built here (confirmations, closing a terminal's tab or window, quitting, opening many files,
// a script's alert with buttons): Return answers the first button, Escape the last, as the keys reach the
// alert's focused control.
TEST(AlertTest, ReturnAnswersTheFirstButtonAndEscapeTheLast) {
    const AlertButtonSet sets[] = {AlertButtonSet::okCancel(), AlertButtonSet::yesNo(),
                                   AlertButtonSet::close(), AlertButtonSet::custom2("Delete", "Cancel"),
                                   AlertButtonSet::custom({"Replace", "Skip", "Stop"})};
    for (const auto& set : sets) {
        // Qt reports the main Return key and the keypad's Enter as different keys, so each needs
        // its own run.
        for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape)}) {
            const auto alert = Alerts::make(QMessageBox::Warning, "Message", std::nullopt, set);
            // Queued before Alerts::run because that call doesn't return until the alert is
            // answered. With the alert as the timer's context, the callback is dropped if the
            // alert is destroyed first.
            QTimer::singleShot(0, alert.get(), [&] {
                // A key goes to the focused control in real use; the alert itself stands in when
                // nothing has the focus.
                QWidget* target = alert->focusWidget() ? alert->focusWidget() : alert.get();
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                QApplication::sendEvent(target, &press);
                QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
                QApplication::sendEvent(target, &release);
                // Closes an alert that ignored the key, as the test would otherwise wait in
                // Alerts::run for good.
                if (alert->isVisible())
                    alert->done(0); // no answer: the check below fails
            });
            // For "Replace", "Skip", "Stop" Escape must give 2 and Return 0; for "Close" alone
            // both give 0.
            const int expected = key == Qt::Key_Escape ? int(set.buttons().size()) - 1 : 0;
            EXPECT_EQ(Alerts::run(*alert), expected) << set.buttons().join(",").toStdString() << " " << key;
        }
    }
}

TEST(AlertTest, RunAnswersThePressedButtonInTheOrderOfTheSet) {
    // Several buttons of one role show the grouping: the answer is still the index in the set.
    for (int pressed : {0, 1, 2}) {
        const auto alert = Alerts::make(QMessageBox::Warning, "Message", std::nullopt,
                                        AlertButtonSet::custom({"Replace", "Skip", "Stop"}));
        // The button is remembered by its text and looked up again in the callback, so the check
        // ties the label that was clicked to the index that run returns.
        const QString text = alert->buttons().value(pressed)->text();
        QTimer::singleShot(0, alert.get(), [&] {
            for (QAbstractButton* button : alert->buttons())
                if (button->text() == text)
                    button->click();
        });
        EXPECT_EQ(Alerts::run(*alert), pressed) << text.toStdString();
    }
    // The result code 0 of done() must not be taken for index 0, the "Yes" button: closing without
    // a click answers -1.
    const auto closed = Alerts::make(QMessageBox::Warning, "Message", std::nullopt, AlertButtonSet::yesNo());
    QTimer::singleShot(0, closed.get(), [&] { closed->done(0); });
    EXPECT_EQ(Alerts::run(*closed), -1) << "closed without a button";
}

TEST(AlertTest, ErrorTexts) {
    // Wraps any error type in an exception_ptr, so that errorText has to find out by itself what
    // it was given.
    const auto text = [](auto error) { return Alerts::errorText(std::make_exception_ptr(error)); };
    // The full stop is added only where it is missing: "Disk full" and "Disk full." end up the
    // same, and an empty description becomes a lone ".". The text of a standard exception stays as
    // it is.
    EXPECT_EQ(text(TovraError("generic", 1, "Disk full")), "Disk full.");
    EXPECT_EQ(text(TovraError("generic", 1, "Disk full.")), "Disk full.");
    EXPECT_EQ(text(TovraError("generic", 1, "")), ".");
    EXPECT_EQ(text(std::runtime_error("plain failure")), "plain failure");

    const auto alert = Alerts::makeError(std::make_exception_ptr(TovraError::posix(ENOENT)), "Copy failed");
    EXPECT_EQ(alert->icon(), QMessageBox::Critical);
    EXPECT_EQ(alert->text(), "Copy failed");
    // Only the closing full stop is checked, not the wording for ENOENT.
    EXPECT_TRUE(alert->informativeText().endsWith('.'));
    EXPECT_EQ(buttonTexts(*alert), QStringList{"Close"});
    EXPECT_EQ(alert->escapeButton(), alert->buttons().front());
}

TEST(AlertTest, NotificationMessagesAndStatusTexts) {
    const test::TestAction copy("core.copy", "Copy");
    const NotificationMessage message(copy, "Copied");
    // The id comes from the action's id and not from the text or duration, so "Copied" and "x"
    // share "core.copy.message".
    EXPECT_EQ(message.id, "core.copy.message");
    EXPECT_EQ(message.duration, NotificationMessage::Duration::short_);
    EXPECT_EQ(NotificationMessage::seconds(message.duration), 1.0);
    EXPECT_EQ(NotificationMessage(copy, "x", NotificationMessage::Duration::long_).id, "core.copy.message");
    EXPECT_EQ(NotificationMessage::seconds(NotificationMessage::Duration::long_), 3.0);
    EXPECT_EQ(NotificationMessage::durationFromSeconds(1.0), NotificationMessage::Duration::short_);
    EXPECT_EQ(NotificationMessage::durationFromSeconds(3.0), NotificationMessage::Duration::long_);
    // Only the exact lengths of the two durations convert back; 2.0 lies between them and is not
    // rounded to either.
    EXPECT_FALSE(NotificationMessage::durationFromSeconds(2.0));

    EXPECT_EQ(StatusText::parsePosition("middle"), StatusText::Position::middle);
    EXPECT_EQ(StatusText::parsePosition("exclusive"), StatusText::Position::exclusive);
    // Names are matched with their case, so a capital letter is enough to be refused.
    EXPECT_FALSE(StatusText::parsePosition("Middle"));
    EXPECT_EQ(StatusText::positionFromRawValue(0), StatusText::Position::beginning);
    EXPECT_EQ(StatusText::positionFromRawValue(3), StatusText::Position::exclusive);
    // Raw values run from 0 to 3; the first value past each end gives nothing.
    EXPECT_FALSE(StatusText::positionFromRawValue(4));
    EXPECT_FALSE(StatusText::positionFromRawValue(-1));
}

TEST(AlertTest, UserNotificationsArePostedOnTheMainThread) {
    std::vector<std::pair<QString, QString>> posted;
    // Atomic because the poster would write it from another thread in the very case this test is
    // meant to catch.
    std::atomic<bool> postedOffMain = false;
    // The poster captures local variables by reference, so the previous one has to be put back
    // before this test returns.
    auto previous = UserNotifications::setPoster([&](const QString& title, const QString& body) {
        if (!platform::MainQueue::isMainThread())
            postedOffMain = true;
        posted.emplace_back(title, body);
    });
    std::thread background([] { showUserNotification("Copy finished"); });
    // After the join the background call has surely returned, yet nothing may be posted: the main
    // thread hasn't run its queue since.
    background.join();
    EXPECT_TRUE(posted.empty());
    // Runs the main queue here until the notification arrives; the wait limit turns a lost one
    // into a failure instead of a hang.
    EXPECT_TRUE(
        platform::MainQueue::shared().runUntil([&] { return !posted.empty(); }, platform::test::waitLimit));
    // On the main thread the poster is reached before the call returns, as it is replaced on the
    // next line and the second entry is still expected.
    showUserNotification("Second");
    // Put back ahead of the ASSERT below, which can leave the test early.
    UserNotifications::setPoster(std::move(previous));

    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0], std::make_pair(QString("Tovra"), QString("Copy finished")));
    EXPECT_EQ(posted[1].second, "Second");
    EXPECT_FALSE(postedOffMain);
}

} // namespace
} // namespace tovra
