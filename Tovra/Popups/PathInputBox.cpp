#include "Tovra/Popups/PathInputBox.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Text/Ascii.h"
#include "Platform/Text/Text.h"
#include "Tovra/FileSystems/FileLocation.h"
#include "Tovra/Popups/FieldText.h"
#include "Tovra/Popups/FilePathCompleter.h"
#include "TovraApi/FileModel/FileUrl.h"

namespace tovra {

std::optional<File> resolvePathInputText(std::string typed, const File& defaultFolder,
                                         const File& currentFolder) {
    if (typed.empty())
        return std::nullopt;
    if (FileUrl::hasFilePrefix(typed)) {
        const auto url = FileUrl::parse(typed);
        typed = url ? url->path() : typed.substr(7);
    } else if (typed.size() >= 8 && platform::text::startsWithIgnoringAsciiCase(typed, "jar://") &&
               typed.ends_with("!/")) {
        typed = typed.substr(6, typed.size() - 8);
    }
    const bool fromDefault = typed.starts_with('/') || typed.starts_with("~/") || typed == "~";
    try {
        // A full path names a file of the machine, also from inside an archive, unless it is written as a
        // place inside one (the archive's location text, "!/" and the path inside).
        if (fromDefault && !fileAtLocationText(defaultFolder, typed))
            return outermostContainer(defaultFolder).resolveTypedText(typed);
        return resolveLocationText(fromDefault ? defaultFolder : currentFolder, typed);
    } catch (...) {
        return std::nullopt;
    }
}

std::shared_ptr<InputBox> makePathInputBox(const File& defaultFolder, const File& currentFolder,
                                           const QString& title, const QString& message,
                                           const QString& okButtonText,
                                           InputBox::SelectionHandler selectionHandler,
                                           std::function<bool(const File&)> accept) {
    auto box = InputBox::make(title, message, okButtonText, "Cancel", QString());
    // The field shows the path visibly (a line feed as its symbol) and acts on the bytes it shows.
    box->setDefaultBytes(locationPath(defaultFolder));
    box->selectionHandler = std::move(selectionHandler);
    box->cancelHandler = [](InputBox& self) { self.close(); };
    box->okHandler = [defaultFolder, currentFolder, accept = std::move(accept)](InputBox& self,
                                                                                const QString&) {
        const auto file = resolvePathInputText(self.textBytes(), defaultFolder, currentFolder);
        if (file && accept && accept(*file))
            self.close();
    };
    box->completionHandler = [defaultFolder](const std::string& typed,
                                             std::function<void(InputBox::CompletionOffers)> deliver) {
        // The folder is listed in the background; the offers come back to the main thread. A full path
        // completes where it leads: on the disk, unless written as a place inside an archive.
        const bool full = typed.starts_with('/') || typed.starts_with("~/") || typed == "~";
        const File base = full && !fileAtLocationText(defaultFolder, typed)
                              ? outermostContainer(defaultFolder)
                              : defaultFolder;
        FilePathCompleter{base, true}.complete(
            typed, [typed, deliver = std::move(deliver)](std::vector<CompletionCandidate> list) {
                InputBox::CompletionOffers offers;
                for (const auto& candidate : list) {
                    // The range counts UTF-16 units of the typed bytes (one for a byte that is not UTF-8).
                    const auto from = platform::text::byteOffset(typed, candidate.range.location);
                    const auto to =
                        platform::text::byteOffset(typed, candidate.range.location + candidate.range.length);
                    if (!from || !to || *to < *from)
                        continue;
                    std::string completed = typed;
                    completed.replace(*from, *to - *from, candidate.insertText);
                    offers.emplace_back(fieldText::visibleFromBytes(candidate.displayText), completed);
                }
                platform::mainQueue().async([deliver, offers = std::move(offers)] { deliver(offers); });
            });
    };
    return box;
}

} // namespace tovra
