/*
 * Gives terminal widget tests an application alias, the event pump and simulated typing.
 * typeText() passes each character to pressKey(): ASCII letters become their Qt key, 'b' giving
 * Key_A + 1, with Shift for capitals; other ASCII characters use their code as the key, and the
 * rest send key 0 with the text alone.
 */
#pragma once

#include "Platform/tests/PumpUntil.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/tests/WidgetApplication.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <functional>
#include <memory>

namespace tovra::test {

using TerminalWidgetApplication = WidgetApplication;

// Runs the main queue's blocks and Qt's events until a condition holds.
using platform::test::pumpUntil;

// Sends both events straight to the widget, whether or not it has the focus, and returns after
// they were handled.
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
