#pragma once

#include "Platform/Text/Text.h"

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

} // namespace tovra::fieldText
