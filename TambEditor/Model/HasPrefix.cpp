/*
 * Converts both strings to UTF-8 and leaves the comparison to the platform's text functions.
 */
#include "TambEditor/Model/HasPrefix.h"

#include "Platform/Text/Text.h"

namespace tamb {

bool hasPrefix(const QString& text, const QString& prefix, bool caseInsensitive) {
    return platform::text::hasPrefix(text.toStdString(), prefix.toStdString(), caseInsensitive);
}

} // namespace tamb
