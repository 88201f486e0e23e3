/*
 * Converts between annotated strings and a text with its selection, so that tests can state both
 * in one literal.
 */
#pragma once

#include "TambEditor/Model/TextRange.h"

#include <QString>
#include <string>

namespace tamb::test {

// A text with its selection written in: "|" marks a caret, "[" and "]" a selection ("a[bc]d").
struct MarkedText {
    QString text;
    TextRange selection;
};

inline MarkedText parseMarked(const char* marked) {
    QString text = QString::fromUtf8(marked);
    if (const qsizetype caret = text.indexOf(u'|'); caret >= 0)
        return {text.remove(caret, 1), {caret, 0}};
    // Expects one caret or one bracket pair. "a[bc]d" gives start 1 and end 4, so the length is 4
    // - 1 - 1 = 2.
    const qsizetype start = text.indexOf(u'[');
    const qsizetype end = text.indexOf(u']', start);
    // The later mark goes first, so that start still points at its bracket.
    text.remove(end, 1).remove(start, 1);
    return {text, {start, end - start - 1}};
}

inline std::string marked(QString text, TextRange selection) {
    if (selection.length == 0)
        text.insert(selection.location, u'|');
    else
        text.insert(selection.end(), u']').insert(selection.location, u'[');
    return text.toStdString();
}

} // namespace tamb::test
