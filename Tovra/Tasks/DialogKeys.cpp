/*
 * Turns plain letter keys into clicks on the bound controls and tells the key overlay when Alt
 * goes down or up. bind() fills one list, which the event filter searches for a pressed letter and
 * tellOverlay() turns into labels. Controls are held weakly, so one that has been destroyed is
 * passed over.
 */
#include "Tovra/Tasks/DialogKeys.h"

#include "TovraApi/UI/KeyPress.h"

#include <QAbstractButton>
#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>

namespace tovra {

namespace {

constexpr auto commandModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// The title with the letter marked as its mnemonic; "&" already in the title is kept literal.
QString markedTitle(QString title, QChar letter) {
    // The doubling must come before the mark goes in, or the mark would be doubled too. "Replace
    // if size different" with D becomes "Replace if size &different".
    title.replace(QLatin1Char('&'), QLatin1String("&&"));
    const auto at = title.indexOf(letter, 0, Qt::CaseInsensitive);
    if (at < 0)
        return title + QStringLiteral(" (&") + letter.toUpper() + QLatin1Char(')');
    return title.insert(at, QLatin1Char('&'));
}

} // namespace

// The dialog is the QObject parent, so it deletes this object and no one else needs to.
DialogKeys::DialogKeys(QDialog& dialog, OverlayLookup overlay)
    : QObject(&dialog), m_dialog(dialog), m_overlay(std::move(overlay)) {
    dialog.installEventFilter(this);
}

void DialogKeys::bind(QAbstractButton* control, QChar letter) {
    // Kept in upper case because eventFilter() counts the key code from 'A'; the letter must be
    // within A to Z.
    letter = letter.toUpper();
    // Has to come before setShortcut(): setText() replaces the button's shortcut with the one of
    // the mnemonic in the text.
    control->setText(markedTitle(control->text(), letter));
    // The mark would make it Alt+letter.
    control->setShortcut(QKeySequence(QString(letter)));
    m_bindings.push_back({control, letter});
}

QChar DialogKeys::key(const QAbstractButton* control) const {
    for (const auto& binding : m_bindings) {
        if (binding.control == control)
            return binding.letter;
    }
    return {};
}

bool DialogKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &m_dialog)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        // Alt is only reported, never consumed, so the dialog still handles it as usual.
        if (keyEvent->key() == Qt::Key_Alt) {
            // The event's own modifiers may describe the state before the change.
            const bool held = event->type() == QEvent::KeyPress;
            tellOverlay(held ? keyEvent->modifiers() | Qt::AltModifier
                             : keyEvent->modifiers() & ~Qt::AltModifier);
            return false;
        }
        // Releases of letters are ignored, so one stroke clicks once.
        if (event->type() != QEvent::KeyPress || (keyEvent->modifiers() & commandModifiers))
            return false;
        const auto press = KeyPress::from(*keyEvent);
        for (const auto& binding : m_bindings) {
            // For N this is Key_A + 13, which is Key_N. A match on either of the two key codes is
            // enough.
            const int letterKey = Qt::Key_A + (binding.letter.unicode() - u'A');
            if (press.key != letterKey && press.latinKey != letterKey)
                continue;
            // The search ends at the first binding with this letter. If its control is gone,
            // hidden or disabled, as Merge can be, the key goes on to the dialog's own handling.
            if (!binding.control || !binding.control->isVisible() || !binding.control->isEnabled())
                return false;
            binding.control->click();
            return true;
        }
        return false;
    }
    // Once the dialog is hidden or inactive, the release of Alt may never reach it, so the overlay
    // is told here that no key is held.
    case QEvent::Hide:
    case QEvent::WindowDeactivate:
        if (m_overlayTold)
            tellOverlay(Qt::NoModifier);
        return false;
    default:
        return false;
    }
}

void DialogKeys::tellOverlay(Qt::KeyboardModifiers modifiers) {
    if (!m_overlay)
        return;
    // Looked up anew on each call, so the overlay may appear or go away during the dialog's life.
    const auto overlay = m_overlay();
    if (!overlay)
        return;
    std::vector<KeyOverlayLabel> labels;
    for (const auto& binding : m_bindings) {
        if (binding.control && binding.control->isVisible())
            labels.push_back({binding.control.data(), QString(binding.letter)});
    }
    if (m_escape && m_escape->isVisible())
        labels.push_back({m_escape.data(), QStringLiteral("Esc")});
    // True only while Alt was last reported as held, so hiding after a deactivation does not tell
    // the overlay twice.
    m_overlayTold = modifiers.testFlag(Qt::AltModifier);
    overlay->show(&m_dialog, modifiers, std::move(labels));
}

} // namespace tovra
