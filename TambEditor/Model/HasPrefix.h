#pragma once

#include <QString>

namespace tamb {

// Whether text begins with prefix, compared by canonical equivalence and, with caseInsensitive, ignoring
// case; the prefix must end between user-perceived characters of the text. An empty prefix begins no text.
bool hasPrefix(const QString& text, const QString& prefix, bool caseInsensitive);

} // namespace tamb
