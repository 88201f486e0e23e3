#pragma once

namespace tovra {

// The file attributes a look-up filter compares. Only the type tree, the name and the text content have
// values on Linux; the others are always empty.
enum class MetadataAttribute {
    contentTypeTree, // the MIME type, its ancestors and the kinds ("folder", "image" …); a list
    authors,
    contactKeywords,
    contributors,
    emailAddresses,
    encodingApplications,
    keywords,
    organizations,
    participants,
    projects,
    publishers,
    recipients,
    city,
    comment,
    copyright,
    creator,
    description,
    displayName,
    textContent,
    title,
    album,
    composer,
    lyricist,
    musicalGenre,
};

} // namespace tovra
