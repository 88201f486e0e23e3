#pragma once

#include "Tovra/LookUp/LookUpPreparedQuery.h"
#include "Tovra/LookUp/StringLookUpFilter.h"
#include "Tovra/Popups/ItemMatcher.h"

#include <functional>
#include <string_view>
#include <vector>

namespace tovra {

// The kinds a file's type tree holds besides its MIME type and that type's ancestors.
namespace lookUpKind {
inline constexpr std::string_view folder = "inode/directory";
inline constexpr std::string_view archive = "kind/archive";
inline constexpr std::string_view diskImage = "kind/disk-image";
inline constexpr std::string_view text = "kind/text";
inline constexpr std::string_view plainText = "text/plain";
inline constexpr std::string_view rtf = "kind/rtf";
inline constexpr std::string_view html = "text/html";
inline constexpr std::string_view xml = "kind/xml";
inline constexpr std::string_view sourceCode = "kind/source-code";
inline constexpr std::string_view image = "kind/image";
inline constexpr std::string_view video = "kind/video";
inline constexpr std::string_view audio = "kind/audio";
inline constexpr std::string_view executable = "kind/executable";
inline constexpr std::string_view application = "kind/application";
inline constexpr std::string_view bundle = "kind/bundle";
inline constexpr std::string_view zip = "application/zip";
} // namespace lookUpKind

using LookUpFilterFactory = std::function<std::vector<StringLookUpFilter>(const LookUpPreparedQuery&)>;

// The kind keywords, the content query "& words" and the attribute comparisons, in this order; built once.
const std::vector<LookUpFilterFactory>& lookUpFilterFactories();

// The suggestions for a query text in catalogue order; none for the empty text.
SearchBarItems lookUpFilters(std::string_view text);

} // namespace tovra
