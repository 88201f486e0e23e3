#pragma once

#include "Tovra/Popups/ShownBytes.h"

#include <QLineEdit>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace tovra {

// A single-line field for bytes: a name or a path, which need not be UTF-8 and may hold a line feed. It shows
// them visibly (ShownBytes) and gives back what the text stands for: the symbols it showed for bytes are
// those bytes, whatever the user edited around them; what the user typed or pasted is taken as it is. Text
// set with setText() is the user's. The symbols that stand for bytes are drawn dimmed. Main thread only.
class ByteTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit ByteTextField(QWidget* parent = nullptr);

    // Shows bytes in place of the whole text.
    void setBytes(const std::string& bytes);
    // The bytes the text stands for.
    std::string bytes() const { return m_shown.bytes(); }
    // Puts bytes in place of the selection, or at the cursor: one step of the field's undo.
    void insertBytes(const std::string& bytes);
    // The place in text() of a place in bytes().
    qsizetype textOffset(std::size_t byteOffset) const { return m_shown.textOffset(byteOffset); }
    const ShownBytes& shown() const { return m_shown; }

private:
    // Makes the text next's through change, which is handed next's text.
    void put(ShownBytes next, const std::function<void(const QString&)>& change);
    void follow(const QString& text);
    // Draws the symbols that stand for bytes dimmed, so that a picture typed as text looks different.
    void dimSymbols();

    ShownBytes m_shown;
    // While setBytes or insertBytes changes the text: what the text stands for then.
    std::optional<ShownBytes> m_putting;
    bool m_dimmed = false;
};

} // namespace tovra
