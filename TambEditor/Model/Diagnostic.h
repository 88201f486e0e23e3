#pragma once

#include "TambEditor/Model/ColorScheme.h"
#include "TambEditor/Model/TextRange.h"

#include <QColor>
#include <QString>
#include <QVariant>
#include <optional>
#include <variant>

namespace tamb {

// One finding a client wants shown in the editor's text.
struct Diagnostic {
    // Ordered by raw value: where several messages compete for one mark, the higher one wins.
    enum class Severity { configuration = 0, info = 1, warning = 2, error = 3 };

    // Shown as a background, a mark on the ruler and an entry in the pop-up.
    struct Message {
        QString title;       // one line, shown bold
        QString description; // an HTML fragment
        Severity severity = Severity::error;

        bool operator==(const Message&) const = default;
    };

    // Turns the range into a link to `data`, a QUrl or a text; nothing else is shown for it.
    struct Link {
        QVariant data;
    };

    using Contents = std::variant<Message, Link>;

    TextRange range;
    Contents contents;
};

size_t qHash(const Diagnostic::Message& message, size_t seed = 0);

// The severity of raw value 0 to 3, none for any other value.
std::optional<Diagnostic::Severity> severityFromRaw(int raw);
// "C", "I", "W" or "E": the ruler's marks and the pop-up's badges.
QString severityLetter(Diagnostic::Severity severity);
QColor severityMarkColor(Diagnostic::Severity severity);
// The background of a diagnostic's range: the scheme's warning or error colour, none for the others.
std::optional<QColor> severityBackground(Diagnostic::Severity severity, const ColorScheme& scheme);

} // namespace tamb
