#include "Tovra/Popups/ByteTextField.h"

#include "Platform/Text/VisibleName.h"
#include "Tovra/Popups/FieldText.h"

#include <QColor>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QList>
#include <QMetaObject>
#include <QPalette>
#include <QTextCharFormat>
#include <utility>

namespace tovra {

ByteTextField::ByteTextField(QWidget* parent) : QLineEdit(parent) {
    // Before any other receiver of the text's changes, which may ask for the bytes: a line edit says that
    // the user edited its text before it says that the text changed.
    connect(this, &QLineEdit::textEdited, this, &ByteTextField::follow);
    connect(this, &QLineEdit::textChanged, this, &ByteTextField::follow);
}

void ByteTextField::setBytes(const std::string& bytes) {
    put(ShownBytes(bytes), [&](const QString& shown) { setText(shown); });
}

void ByteTextField::insertBytes(const std::string& bytes) {
    ShownBytes next = m_shown;
    if (hasSelectedText())
        next.replace(selectionStart(), selectedText().size(), bytes);
    else
        next.replace(cursorPosition(), 0, bytes);
    const QString inserted = ShownBytes(bytes).text();
    put(std::move(next), [&](const QString&) { insert(inserted); });
}

void ByteTextField::put(ShownBytes next, const std::function<void(const QString&)>& change) {
    const QString shown = next.text();
    m_putting = std::move(next);
    change(shown);
    // An edit that leaves the text as it was may not say so.
    if (m_putting && text() == m_putting->text()) {
        m_shown = std::move(*m_putting);
        dimSymbols();
    }
    m_putting.reset();
}

void ByteTextField::dimSymbols() {
    const auto ranges = m_shown.symbolRanges();
    if (ranges.empty() && !m_dimmed)
        return;
    m_dimmed = !ranges.empty();
    // A line edit takes formats for parts of its text only with an input method's event, whose places count
    // from the cursor; one without text to put in or to compose changes nothing else.
    QTextCharFormat dimmed;
    const QColor text = palette().color(QPalette::Text);
    const QColor base = palette().color(QPalette::Base);
    dimmed.setForeground(QColor::fromRgbF(text.redF() * 0.6f + base.redF() * 0.4f,
                                          text.greenF() * 0.6f + base.greenF() * 0.4f,
                                          text.blueF() * 0.6f + base.blueF() * 0.4f));
    QList<QInputMethodEvent::Attribute> attributes;
    for (const auto& [start, length] : ranges)
        attributes.append(QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat,
                                                       static_cast<int>(start - cursorPosition()),
                                                       static_cast<int>(length), dimmed));
    QInputMethodEvent event(QString(), attributes);
    QCoreApplication::sendEvent(this, &event);
}

void ByteTextField::follow(const QString& text) {
    if (!m_putting && text == m_shown.text())
        return;
    if (m_putting && m_putting->text() == text) {
        m_shown = std::move(*m_putting);
        m_putting.reset();
        dimSymbols();
        return;
    }
    const std::pair<qsizetype, qsizetype> typed = m_shown.edit(text, cursorPosition());
    dimSymbols();
    // Pasted text may hold a line feed, which the field would draw as nothing: it is shown by its symbol,
    // which stands for it, once the paste is done.
    const std::string bytes = fieldText::toBytes(text.mid(typed.first, typed.second));
    if (!platform::text::hasInvisibleCharacters(bytes))
        return;
    QMetaObject::invokeMethod(
        this,
        [this, text, typed, bytes] {
            if (this->text() != text)
                return;
            setSelection(typed.first, typed.second);
            insertBytes(bytes);
        },
        Qt::QueuedConnection);
}

} // namespace tovra
