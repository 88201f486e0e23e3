#include "Tovra/Popups/FilePathCompleter.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Text/Text.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/FileIterator.h"
#include "TovraApi/FileModel/FileSystem.h"

#include <algorithm>
#include <optional>

namespace tovra {

namespace {

struct Listing {
    File folder;
    std::string prefix;
    TextRange range;
};

std::optional<Listing> listingFor(const File& folder, std::string_view text) {
    const std::size_t length = platform::text::utf16Length(text);
    // The typed component is matched as typed: "." and ".." are prefixes here, not steps.
    const auto slash = text.rfind('/');
    const std::string_view folderText =
        slash == std::string_view::npos ? std::string_view() : text.substr(0, slash + 1);
    const std::string_view prefix = slash == std::string_view::npos ? text : text.substr(slash + 1);
    try {
        File listed = folderText.empty() ? folder : folder.resolveTypedText(folderText);
        const std::size_t prefixLength = platform::text::utf16Length(prefix);
        return Listing{std::move(listed), std::string(prefix), {length - prefixLength, prefixLength}};
    } catch (...) {
        return std::nullopt;
    }
}

bool orderedBefore(const CompletionCandidate& a, const CompletionCandidate& b, std::size_t lengthA,
                   std::size_t lengthB) {
    if (lengthA != lengthB)
        return lengthA < lengthB;
    return a.displayText < b.displayText;
}

} // namespace

std::vector<CompletionCandidate> FilePathCompleter::candidates(std::string_view text) const {
    const auto listing = listingFor(folder, text);
    if (!listing)
        return {};
    std::vector<CompletionCandidate> result;
    const auto offer = [&](std::string name, bool isPlainFolder) {
        std::string insertText = isPlainFolder ? name + "/" : name;
        result.push_back({std::move(name), std::move(insertText), listing->range});
    };
    const auto matches = [&](std::string_view name) {
        return listing->prefix.empty() ? !name.starts_with('.')
                                       : platform::text::hasPrefix(name, listing->prefix, true);
    };
    // Locally the listing's entry types tell folders apart without a status read per entry (the local
    // file system has no packages: a folder is a plain folder).
    if (const auto local = std::dynamic_pointer_cast<LocalFileSystemImpl>(listing->folder.fileSystem())) {
        try {
            auto children = local->readChildKinds(listing->folder.path(), entryLimit, matches);
            result.reserve(children.size());
            for (auto& child : children) {
                // An entry whose kind cannot be read stays, bare.
                if (includeFiles || child.isFolder != false)
                    offer(std::move(child.name), child.isFolder == true);
            }
        } catch (...) {
        }
    } else {
        std::shared_ptr<FileIterator> children;
        try {
            children = listing->folder.getChildren();
            for (int examined = 0; examined < entryLimit; ++examined) {
                const auto entry = children->next();
                if (!entry)
                    break;
                std::string name = entry->path().name();
                if (!matches(name))
                    continue;
                // One read gives the kind for both questions; unreadable information keeps the entry, bare.
                std::optional<FileInfo> info;
                try {
                    info = entry->readInfo(FileInfoFields::stat | FileInfoFields::darwinAttributes);
                } catch (...) {
                }
                if (!includeFiles && info && !info->isFolder())
                    continue;
                offer(std::move(name), info && info->isPlainFolder());
            }
        } catch (...) {
            // A listing that fails ends here; what it gave stays.
        }
        if (children)
            children->dispose();
    }

    // Sorted in place (a second list of candidates would double what each completion allocates): the
    // indices first, then each candidate moved once along the cycles of that order.
    std::vector<std::size_t> lengths;
    lengths.reserve(result.size());
    for (const auto& candidate : result)
        lengths.push_back(platform::text::characterCount(candidate.displayText));
    std::vector<std::size_t> order(result.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return orderedBefore(result[a], result[b], lengths[a], lengths[b]);
    });
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start)
            continue;
        CompletionCandidate held = std::move(result[start]);
        std::size_t target = start;
        while (order[target] != start) {
            const auto source = order[target];
            result[target] = std::move(result[source]);
            order[target] = target;
            target = source;
        }
        result[target] = std::move(held);
        order[target] = target;
    }
    return result;
}

void FilePathCompleter::complete(const std::string& text, CompletionDelivery deliver) const {
    platform::globalQueue().async(
        [completer = *this, text, deliver = std::move(deliver)] { deliver(completer.candidates(text)); });
}

Completer FilePathCompleter::completer() const {
    return [completer = *this](const std::string& text, CompletionDelivery deliver) {
        completer.complete(text, std::move(deliver));
    };
}

} // namespace tovra
