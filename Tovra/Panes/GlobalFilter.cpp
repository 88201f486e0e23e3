/*
 * Compiles the name patterns once, when the filter is made, and returns a closure that owns them
 * and tests each file's name against them.
 */
#include "Tovra/Panes/GlobalFilter.h"

#include "Platform/Text/Regex.h"
#include "Platform/Text/Text.h"
#include "TovraApi/FileModel/FileInfo.h"

namespace tovra {

ListModelConfiguration::Filter makeGlobalFilter(const std::vector<std::string>& patterns,
                                                bool alwaysShowFolders) {
    using platform::text::Regex;
    std::vector<Regex> expressions;
    for (const auto& pattern : patterns) {
        if (auto compiled =
                Regex::compile("^" + pattern + "$", Regex::Syntax::Pattern, Regex::Case::sensitive))
            expressions.push_back(std::move(*compiled));
    }
    // An empty function, not one that accepts everything: ListCalculation::lists tests for it and
    // skips the call.
    if (expressions.empty())
        return {};
    return [expressions = std::move(expressions), alwaysShowFolders](const FileInfo& info) {
        if (alwaysShowFolders && info.isFolder())
            return true;
        // Converted after the folder check and once for all expressions, so an exempt folder costs
        // no conversion.
        const std::u16string name = platform::text::toUtf16(info.path().name());
        for (const auto& expression : expressions) {
            if (!expression.firstMatch(name))
                return false;
        }
        return true;
    };
}

} // namespace tovra
