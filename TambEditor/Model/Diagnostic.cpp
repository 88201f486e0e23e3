/*
 * Maps a diagnostic's severity to its letter and colours, converts raw numbers to severities, and
 * hashes messages.
 */
#include "TambEditor/Model/Diagnostic.h"

#include <QHashFunctions>

namespace tamb {

size_t qHash(const Diagnostic::Message& message, size_t seed) {
    // Covers the same three fields that Message's equality compares, so equal messages hash alike.
    return qHashMulti(seed, message.title, message.description, static_cast<int>(message.severity));
}

std::optional<Diagnostic::Severity> severityFromRaw(int raw) {
    // The bounds are the lowest and highest enumerators; a severity added at the end needs a
    // higher limit here.
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return static_cast<Diagnostic::Severity>(raw);
}

QString severityLetter(Diagnostic::Severity severity) {
    switch (severity) {
    case Diagnostic::Severity::configuration:
        return QStringLiteral("C");
    case Diagnostic::Severity::info:
        return QStringLiteral("I");
    case Diagnostic::Severity::warning:
        return QStringLiteral("W");
    // Error leaves the switch for the final return, which also serves a value outside the
    // enumeration.
    case Diagnostic::Severity::error:
        break;
    }
    return QStringLiteral("E");
}

QColor severityMarkColor(Diagnostic::Severity severity) {
    switch (severity) {
    case Diagnostic::Severity::configuration:
    case Diagnostic::Severity::info:
        return QColor(0x55, 0x55, 0x55);
    case Diagnostic::Severity::warning:
        return QColor(0x99, 0x66, 0x33);
    case Diagnostic::Severity::error:
        break;
    }
    return QColor(0xFF, 0x00, 0x00);
}

std::optional<QColor> severityBackground(Diagnostic::Severity severity, const ColorScheme& scheme) {
    switch (severity) {
    case Diagnostic::Severity::warning:
        return scheme.warning;
    case Diagnostic::Severity::error:
        return scheme.error;
    // Configuration and info get no background, though they do have a mark colour.
    default:
        return std::nullopt;
    }
}

} // namespace tamb
