#pragma once

#include "Platform/tests/WaitLimit.h"
#include "Tovra/tests/WidgetApplication.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWidget>
#include <functional>
#include <memory>

namespace tovra::test {

using TerminalWidgetApplication = WidgetApplication;

// Runs the event loop until the condition holds; false when the limit passed first.
inline bool pumpUntil(const std::function<bool()>& condition,
                      int guardMilliseconds = platform::test::waitLimitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > guardMilliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

inline void pressKey(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(&widget, &release);
}

// Types text as key presses, one per character; "\r" is Return.
inline void typeText(QWidget& widget, const QString& text) {
    for (const QChar c : text) {
        if (c == QLatin1Char('\r'))
            pressKey(widget, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        else if (c.isLetter() && c.unicode() < 0x80)
            pressKey(widget, Qt::Key_A + (c.toUpper().unicode() - 'A'),
                     c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
        else
            pressKey(widget, c.unicode() < 0x80 ? c.unicode() : 0, Qt::NoModifier, QString(c));
    }
}

} // namespace tovra::test
