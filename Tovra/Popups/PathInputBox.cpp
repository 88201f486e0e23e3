#include "Tovra/Popups/PathInputBox.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Text/Ascii.h"
#include "Tovra/FileSystems/FileLocation.h"
#include "Tovra/Popups/FieldText.h"
#include "Tovra/Popups/FilePathCompleter.h"
#include "TovraApi/FileModel/FileUrl.h"

namespace tovra {

std::optional<File> resolvePathInputText(const QString& text, const File& defaultFolder,
                                         const File& currentFolder) {
    if (text.isEmpty())
        return std::nullopt;
    std::string typed = fieldText::toBytes(text);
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
    auto box = InputBox::make(title, message, okButtonText, "Cancel",
                              fieldText::fromBytes(locationPath(defaultFolder)));
    box->selectionHandler = std::move(selectionHandler);
    box->cancelHandler = [](InputBox& self) { self.close(); };
    box->okHandler = [defaultFolder, currentFolder, accept = std::move(accept)](InputBox& self,
                                                                                const QString& text) {
        const auto file = resolvePathInputText(text, defaultFolder, currentFolder);
        if (file && accept && accept(*file))
            self.close();
    };
    box->completionHandler = [defaultFolder](const QString& text,
                                             std::function<void(InputBox::CompletionOffers)> deliver) {
        // The folder is listed in the background; the offers come back to the main thread. A full path
        // completes where it leads: on the disk, unless written as a place inside an archive.
        const std::string typed = fieldText::toBytes(text);
        const bool full = typed.starts_with('/') || typed.starts_with("~/") || typed == "~";
        const File base = full && !fileAtLocationText(defaultFolder, typed)
                              ? outermostContainer(defaultFolder)
                              : defaultFolder;
        FilePathCompleter{base, true}.complete(
            typed, [text, deliver = std::move(deliver)](std::vector<CompletionCandidate> list) {
                InputBox::CompletionOffers offers;
                for (const auto& candidate : list) {
                    const auto location = static_cast<qsizetype>(candidate.range.location);
                    const auto length = static_cast<qsizetype>(candidate.range.length);
                    if (location + length > text.size())
                        continue;
                    QString completed = text;
                    completed.replace(location, length, fieldText::fromBytes(candidate.insertText));
                    offers.emplace_back(fieldText::visibleFromBytes(candidate.displayText), completed);
                }
                platform::mainQueue().async([deliver, offers = std::move(offers)] { deliver(offers); });
            });
    };
    return box;
}

} // namespace tovra
