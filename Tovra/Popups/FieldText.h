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

// A name or a path as text to read (a completion's row): shown as the lists show it. A field that edits one
// is a ByteTextField.
inline QString visibleFromBytes(const std::string& bytes) {
    return fromBytes(platform::text::visibleName(bytes));
}

} // namespace tovra::fieldText
