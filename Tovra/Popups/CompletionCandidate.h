#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tovra {

// A part of a text in UTF-16 units (QString indexes).
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;

    bool operator==(const TextRange&) const = default;
};

// One completion offer: the row's text, the text put into the field and the part of the typed text it
// replaces.
struct CompletionCandidate {
    std::string displayText;
    std::string insertText;
    TextRange range;

    bool operator==(const CompletionCandidate&) const = default;
};

// Hands a computed list over; may be called on any thread, once.
using CompletionDelivery = std::function<void(std::vector<CompletionCandidate>)>;
// Computes the candidates for a text without blocking the caller and delivers them.
using Completer = std::function<void(const std::string& text, CompletionDelivery deliver)>;

} // namespace tovra
