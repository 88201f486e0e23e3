/*
 * Makes an input box that asks for a path; OK closes it only once the path is accepted. Typed text
 * is turned into bytes and then, by resolvePathInputText, into a file. Completion runs the other
 * way, from candidates back to whole field texts.
 */
#include "Tovra/Search/PathInputBox.h"

#include "Tovra/Search/FieldText.h"
#include "Tovra/Search/FilePathCompleter.h"
#include "TovraApi/FileModel/FileUrl.h"

#include <future>

namespace tovra {

std::optional<File> resolvePathInputText(const QString& text, const File& defaultFolder,
                                         const File& currentFolder) {
    if (text.isEmpty())
        return std::nullopt;
    std::string typed = fieldText::toBytes(text);
    if (typed.starts_with("file://")) {
        const auto url = FileUrl::parse(typed);
        typed = url ? url->path() : typed.substr(7);
    } else if (typed.starts_with("jar://") && typed.ends_with("!/") && typed.size() >= 8) {
        typed = typed.substr(6, typed.size() - 8);
    }
    // /x, ~ and ~/x resolve from the default folder, docs and ~x/y from the current one.
    const bool fromDefault = typed.starts_with('/') || typed.starts_with("~/") || typed == "~";
    try {
        return (fromDefault ? defaultFolder : currentFolder).resolveTypedText(typed);
    } catch (...) {
        return std::nullopt;
    }
}

std::shared_ptr<InputBox> makePathInputBox(const File& defaultFolder, const File& currentFolder,
                                           const QString& title, const QString& message,
                                           const QString& okButtonText,
                                           InputBox::SelectionHandler selectionHandler,
                                           std::function<bool(const File&)> accept,
                                           std::chrono::milliseconds completionTimeout) {
    auto box = InputBox::make(title, message, okButtonText, "Cancel",
                              fieldText::fromBytes(defaultFolder.path().rawValue()));
    box->selectionHandler = std::move(selectionHandler);
    box->cancelHandler = [](InputBox& self) { self.close(); };
    box->okHandler = [defaultFolder, currentFolder, accept = std::move(accept)](InputBox& self,
                                                                                const QString& text) {
        const auto file = resolvePathInputText(text, defaultFolder, currentFolder);
        // A text that names no file, a missing accept function or a refusal leaves the box open.
        if (file && accept && accept(*file))
            self.close();
    };
    box->completionHandler = [defaultFolder, completionTimeout](const QString& text) {
        // The listing runs in the background; a stalled one must not hold the window for long.
        auto promise = std::make_shared<std::promise<std::vector<CompletionCandidate>>>();
        // The promise is shared with the callback, so an answer after the timeout still has a
        // place to go, unread. set_value throws on a second call, so the callback may run only
        // once.
        auto future = promise->get_future();
        FilePathCompleter{defaultFolder, true}.complete(
            fieldText::toBytes(text),
            [promise](std::vector<CompletionCandidate> list) { promise->set_value(std::move(list)); });
        std::vector<std::pair<QString, QString>> offers;
        if (future.wait_for(completionTimeout) != std::future_status::ready)
            return offers;
        for (const auto& candidate : future.get()) {
            const auto location = static_cast<qsizetype>(candidate.range.location);
            const auto length = static_cast<qsizetype>(candidate.range.length);
            // A range that reaches past the end of the text is skipped; one that ends exactly
            // there is kept.
            if (location + length > text.size())
                continue;
            QString completed = text;
            // For the text /us, a range of 2 from position 1 and the insertion usr/ give /usr/.
            completed.replace(location, length, fieldText::fromBytes(candidate.insertText));
            offers.emplace_back(fieldText::fromBytes(candidate.displayText), completed);
        }
        return offers;
    };
    return box;
}

} // namespace tovra
