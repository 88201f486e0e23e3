#pragma once

#include "Platform/Text/Text.h"
#include "Platform/Text/VisibleName.h"

#include <QString>
#include <string>

namespace tovra::fieldText {

// Text bytes as a field shows them, one UTF-16 unit per invalid byte, so that the bytes come back.
inline QString fromBytes(const std::string& bytes) {
    const std::u16string units = platform::text::toUtf16(bytes);
    return QString(reinterpret_cast<const QChar*>(units.data()), static_cast<qsizetype>(units.size()));
}

inline std::string toBytes(const QString& text) {
    return platform::text::fromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                         static_cast<std::size_t>(text.size())));
}

// A name or a path as a field shows it for editing: each control character as its symbol, as the lists
// show it. Every character keeps its place, so toBytes(text, bytes) gives back the parts left as they were.
inline QString visibleFromBytes(const std::string& bytes) {
    return fromBytes(platform::text::visibleName(bytes));
}

// The bytes of text edited from visibleFromBytes(original): the start and the end the edit left as they were
// keep the original's own characters (a line feed stays a line feed), what was typed between them is taken
// as it is. Unchanged text gives the original exactly.
inline std::string toBytes(const QString& text, const std::string& original) {
    const QString shown = visibleFromBytes(original);
    const QString own = fromBytes(original);
    if (shown.size() != own.size())
        return toBytes(text);
    qsizetype start = 0;
    while (start < text.size() && start < shown.size() && text[start] == shown[start])
        ++start;
    qsizetype end = 0;
    while (end < text.size() - start && end < shown.size() - start &&
           text[text.size() - 1 - end] == shown[shown.size() - 1 - end])
        ++end;
    return toBytes(own.left(start) + text.mid(start, text.size() - start - end) + own.right(end));
}

} // namespace tovra::fieldText
