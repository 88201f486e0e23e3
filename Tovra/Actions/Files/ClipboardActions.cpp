/*
 * Puts file addresses, names or paths on the system clipboard and reads file addresses back from
 * it. The three actions take their files or folder from the active pane's model at the moment they
 * are applied, and the first of them leaves the work to copyToClipboard. Text is tested with
 * firstNotPlainText before it is offered, and a refusal leaves the clipboard as it was. The order
 * is test, then fill the clipboard, then notify, so the message speaks of something already done.
 */
#include "Tovra/Actions/Files/ClipboardActions.h"

#include "Platform/Text/Text.h"
#include "Platform/Text/VisibleName.h"
#include "Tovra/FileSystems/FileLocation.h"
#include "Tovra/Panes/ActiveModel.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/FileUrl.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/NotificationMessage.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>

namespace tovra {

namespace {

// Both formats are written by copyToClipboard and read by readClipboardFiles, so a change to one
// side has to be matched on the other.
const QString uriList = QStringLiteral("text/uri-list");
const QString gnomeFiles = QStringLiteral("x-special/gnome-copied-files");

// The separator goes between lines only: "a" and "b" give "a\nb", and an empty list gives "". A
// format that needs a closing line break has to add it itself.
std::string joined(const std::vector<std::string>& lines, const std::string& separator = "\n") {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i == 0 ? "" : separator) + lines[i];
    return text;
}

// Without an active pane or its view the message is dropped silently; the clipboard work does not
// depend on it.
void notify(const ActionContext& context, const std::string& id, std::string text,
            NotificationMessage::Duration duration = NotificationMessage::Duration::short_) {
    if (const auto view = context.activePane ? context.activePane->view() : nullptr)
        view->showNotification(NotificationMessage(id + ".message", std::move(text), duration));
}

// Why nothing was copied stays long enough to be read.
void refuse(const ActionContext& context, const std::string& id, std::string text) {
    notify(context, id, std::move(text), NotificationMessage::Duration::long_);
}

// The default argument is evaluated on each call, so each call gets a fresh QMimeData. The
// clipboard takes ownership of mime, which must therefore come from new and must not be deleted or
// reused by the caller. A mime that already holds addresses keeps them and gains the text.
void putText(const std::string& text, QMimeData* mime = new QMimeData) {
    mime->setText(QString::fromStdString(text));
    QGuiApplication::clipboard()->setMimeData(mime);
}

// The first of the texts that would read as other files as clipboard text: one that is not UTF-8 becomes
// a look-alike, and a line break (or another control) makes one path read as two, neither of them the file.
const std::string* firstNotPlainText(const std::vector<std::string>& texts) {
    // The pointer returned points into texts, so it may be followed only while that vector lives.
    const auto found = std::find_if(texts.begin(), texts.end(), [](const std::string& text) {
        return !platform::text::isValidUtf8(text) || platform::text::hasInvisibleCharacters(text);
    });
    return found == texts.end() ? nullptr : &*found;
}

// The reason is worked out from text, the string that failed the test, while name is only shown;
// for a path the two differ.
std::string notPlainText(const std::string& what, const std::string& text, const std::string& name) {
    const std::string reason = platform::text::isValidUtf8(text)
                                   ? "holds a line break or another control character"
                                   : "is not UTF-8 text";
    return "Not copied: " + what + " of \"" + name + "\" " + reason;
}

} // namespace

void copyToClipboard(const ActionContext& context, const std::vector<File>& files,
                     const std::string& notificationId) {
    // Nothing to copy leaves the present clipboard contents alone.
    if (files.empty())
        return;
    std::vector<std::string> names;
    for (const File& file : files)
        names.push_back(file.path().name());
    const auto count = std::to_string(files.size());
    // A single file that is not local turns the whole copy into names only, because the addresses
    // written below are read back as local files.
    const bool allLocal = std::all_of(files.begin(), files.end(),
                                      [](const File& file) { return file.fileSystem()->isLocal(); });
    if (!allLocal) {
        if (const auto* name = firstNotPlainText(names)) {
            refuse(context, notificationId, notPlainText("the name", *name, *name));
            return;
        }
        putText(joined(names));
        notify(context, notificationId,
               "Copied " + count + " file " + (files.size() == 1 ? "name" : "names") + " to the clipboard");
        return;
    }
    std::vector<std::string> urls;
    for (const File& file : files)
        urls.push_back(FileUrl::fromPath(file.path().rawValue()).text());
    auto* mime = new QMimeData;
    // In text/uri-list each line ends with CRLF, the last one too, hence the extra "\r\n". For
    // addresses u1 and u2 this gives "u1\r\nu2\r\n", while the other format gets "copy\nu1\nu2"
    // with no closing break.
    mime->setData(uriList, QByteArray::fromStdString(joined(urls, "\r\n") + "\r\n"));
    mime->setData(gnomeFiles, QByteArray::fromStdString("copy\n" + joined(urls)));
    // The addresses keep every name's bytes; the names as text only where they read as themselves.
    if (firstNotPlainText(names))
        QGuiApplication::clipboard()->setMimeData(mime);
    else
        putText(joined(names), mime);
    notify(context, notificationId,
           "Copied " + count + " " + (files.size() == 1 ? "item" : "items") + " to the Clipboard");
}

std::vector<File> readClipboardFiles(const QMimeData& mime) {
    std::vector<std::string> lines;
    // Splitting at "\n" and trimming copes with both line endings: "u1\r\nu2\r\n" falls into
    // "u1\r", "u2\r" and "", which become u1, u2 and nothing. Lines starting with "#" are comments
    // in a URI list.
    const auto split = [&lines](const QByteArray& data) {
        for (const QByteArray& line : data.split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (!trimmed.isEmpty() && !trimmed.startsWith('#'))
                lines.push_back(trimmed.toStdString());
        }
    };
    // The first format present decides; if it yields no usable line, the other one is not tried.
    if (mime.hasFormat(uriList)) {
        split(mime.data(uriList));
    } else if (mime.hasFormat(gnomeFiles)) {
        split(mime.data(gnomeFiles));
        // The first line says "copy" or "cut".
        if (!lines.empty())
            lines.erase(lines.begin());
    }
    std::vector<File> files;
    // A line that is no file URL, or one with an empty path, is skipped without failing the rest.
    // Duplicates stay in the result.
    for (const auto& line : lines)
        if (const auto url = FileUrl::parse(line); url && !url->path().empty())
            files.push_back(localFileSystem()->get(Path::get(url->path())));
    return files;
}

const std::shared_ptr<CopyToClipboardAction>& CopyToClipboardAction::shared() {
    static const auto action = std::make_shared<CopyToClipboardAction>();
    return action;
}

// Looks at the current file only, whereas apply passes on all the active files; a mixed selection
// is sorted out in copyToClipboard.
bool CopyToClipboardAction::isApplicable(const ActionContext& context) const {
    const auto model = activeModel(context);
    const auto current = model ? model->currentFile() : std::nullopt;
    return current && current->fileSystem()->isLocal();
}

void CopyToClipboardAction::apply(const ActionContext& context) const {
    if (const auto model = activeModel(context))
        copyToClipboard(context, model->activeFiles(), id());
}

const std::shared_ptr<CopySelectedPathsAction>& CopySelectedPathsAction::shared() {
    static const auto action = std::make_shared<CopySelectedPathsAction>();
    return action;
}

bool CopySelectedPathsAction::isApplicable(const ActionContext& context) const {
    const auto model = activeModel(context);
    return model && model->hasActiveFiles();
}

void CopySelectedPathsAction::apply(const ActionContext& context) const {
    const auto model = activeModel(context);
    const auto files = model ? model->activeFiles() : std::vector<File>{};
    if (files.empty())
        return;
    std::vector<std::string> paths;
    for (const File& file : files)
        paths.push_back(locationPath(file));
    // All or nothing: one unsuitable path stops the whole copy, and the message names that file by
    // the last part of its path.
    if (const auto* path = firstNotPlainText(paths)) {
        refuse(context, id(), notPlainText("the path", *path, Path::get(*path).name()));
        return;
    }
    putText(joined(paths));
    notify(context, id(),
           "Copied " + std::to_string(files.size()) + " " + (files.size() == 1 ? "path" : "paths") +
               " to the clipboard");
}

const std::shared_ptr<CopyCurrentFolderPathAction>& CopyCurrentFolderPathAction::shared() {
    static const auto action = std::make_shared<CopyCurrentFolderPathAction>();
    return action;
}

bool CopyCurrentFolderPathAction::isApplicable(const ActionContext& context) const {
    const auto model = activeModel(context);
    return model && model->folder();
}

void CopyCurrentFolderPathAction::apply(const ActionContext& context) const {
    const auto model = activeModel(context);
    const auto folder = model ? model->folder() : std::nullopt;
    if (!folder)
        return;
    const std::string path = locationPath(*folder);
    // The list here is a temporary that dies with the condition, so the result is only tested for
    // null and the message uses path itself.
    if (firstNotPlainText({path})) {
        refuse(context, id(), notPlainText("the path", path, locationName(*folder)));
        return;
    }
    putText(path);
    notify(context, id(), "Path of the current folder is in the clipboard");
}

} // namespace tovra
