#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace tamb {

// What the syntax scanner recognises.
struct Syntax {
    // Words coloured as keywords (exact, case-sensitive).
    QSet<QString> keywords;
    // Units that open a string literal closed by the same unit.
    QSet<char16_t> stringBoundary;
    // A word that begins with one of these and continues with hexadecimal digits is a number. Tried in this
    // order: the first prefix the word begins with decides.
    QStringList hexNumberPrefixes;
};

} // namespace tamb
