#pragma once

#include <QtGlobal>

namespace tamb {

// A range of UTF-16 units of a text (QString indexes).
struct TextRange {
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    bool operator==(const TextRange&) const = default;
};

} // namespace tamb
