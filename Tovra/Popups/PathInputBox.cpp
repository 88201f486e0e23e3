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
        // The folder is listed in the background; the offers come back to the main thread.
        FilePathCompleter{defaultFolder, true}.complete(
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
