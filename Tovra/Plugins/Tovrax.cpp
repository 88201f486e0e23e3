/*
 * Implements the functions a plug-in's script calls through the tovrax table, and puts them there.
 * A function checks its argument count, turns the Lua values into C++ ones with the helpers at the
 * top, and hands them to GIO, Qt or the process spawner; its return value is the number of results
 * it pushed, 0 or 1. Wrong arguments become script errors, while launches that fail stay silent.
 * The functions keep no state of their own except alert, which shares a counter of running alerts
 * with whoever registered it.
 */
#include "Tovra/Plugins/Tovrax.h"

#include "Ostrel/values/LuaValues.h"
#include "Platform/Gio/GCharPtr.h"
#include "Platform/Gio/GErrorPtr.h"
#include "Platform/Gio/GObjectPtr.h"
#include "Platform/Process/Spawn.h"
#include "Platform/Text/Text.h"
#include "Platform/Uuid/Uuid.h"
#include "Tovra/Plugins/LuaTableFunction.h"
#include "TovraApi/Core/LuaArgumentChecks.h"
#include "TovraApi/FileModel/Path.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/Plugins/Metrics.h"
#include "TovraApi/UI/Alerts.h"
#include "Vimbra/ScriptTimeLimit.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <optional>
#include <string>
#include <vector>

namespace tovra {

using ostrel::AnyLuaValue;
using ostrel::LuaType;
using ostrel::LuaVirtualMachine;

namespace {

using Texts = std::vector<std::string>;

// How a string is read: as text (ill-formed UTF-8 replaced), or as its bytes where it is handed to another
// program (a path, an argument, an environment entry): a file name need not be UTF-8.
enum class ScriptTextReading { text, bytes };

// Expects a string at index, which the callers have checked by type first; a failed read gives an
// empty text instead of an error.
std::string scriptString(LuaVirtualMachine& vm, std::int32_t index, ScriptTextReading reading) {
    if (reading == ScriptTextReading::text)
        return vm.getString(index).value_or("");
    const auto bytes = vm.getData(index);
    return bytes ? bytes->toString() : std::string();
}

// Elements 1 … length of the value at index that are texts; absent when it has no length.
std::optional<Texts> readTextArray(LuaVirtualMachine& vm, std::int32_t index,
                                   ScriptTextReading reading = ScriptTextReading::text) {
    if (vm.getType(index) != LuaType::Table)
        return std::nullopt;
    // Fetching an element pushes it on the stack, which would shift what a negative index means,
    // so the table's position is fixed first.
    const std::int32_t table = vm.absoluteIndex(index);
    const auto length = vm.getLength(table);
    if (!length)
        return std::nullopt;
    Texts texts;
    // The loop below trusts the length as its bound, so a length the machine does not accept as
    // readable gives an empty list, not an absent one.
    if (!vm.isReadableLength(table, *length))
        return texts;
    for (std::int64_t element = 1; element <= *length; ++element) {
        vm.fetchElement(table, element);
        // Elements of other types are skipped without an error: {"a", 5, "b"} gives "a" and "b".
        // The type is compared first, so a number is not taken as its text.
        if (vm.getType(-1) == LuaType::String)
            texts.push_back(scriptString(vm, -1, reading));
        // Balances the fetch, so that the stack is as high after the loop as before it, whatever
        // the element was.
        vm.pop();
    }
    return texts;
}

// Strict about the type: a number is refused with a type error, not converted to text.
std::string requireText(LuaVirtualMachine& vm, std::int32_t index,
                        ScriptTextReading reading = ScriptTextReading::text) {
    if (vm.getType(index) != LuaType::String)
        vm.unexpectedType(index, LuaType::String);
    return scriptString(vm, index, reading);
}

// The text at index, or absent when the slot is nil or beyond the arguments.
std::optional<std::string> optionalText(LuaVirtualMachine& vm, std::int32_t index, std::int32_t count,
                                        ScriptTextReading reading = ScriptTextReading::text) {
    // The count is compared first, so that the type is asked only of a slot that holds an
    // argument.
    if (index > count || vm.getType(index) == LuaType::Null)
        return std::nullopt;
    return requireText(vm, index, reading);
}

// Argument 1 of openFile/openUrl: an array of texts or one text.
Texts textOrTextArray(LuaVirtualMachine& vm, ScriptTextReading reading) {
    // An empty table counts as an array of no texts. What is not a table falls through to
    // requireText, whose type error therefore names a string as the expected type.
    if (auto texts = readTextArray(vm, 1, reading))
        return *texts;
    return {requireText(vm, 1, reading)};
}

// Null when no desktop file has this id, so callers test the result. The pointer takes over the
// reference that GIO returns.
platform::GObjectPtr<GDesktopAppInfo> desktopApplication(const std::string& desktopId) {
    return platform::GObjectPtr<GDesktopAppInfo>::adopt(g_desktop_app_info_new(desktopId.c_str()));
}

// Opens the URIs with the application, or each with its default handler; failures are not reported.
void openUris(const Texts& uris, const std::optional<std::string>& desktopId) {
    if (desktopId) {
        const auto application = desktopApplication(*desktopId);
        // An unknown id opens nothing; there is no falling back to the default handlers.
        if (!application)
            return;
        GList* list = nullptr;
        // Prepending takes constant time but reverses, so walking the URIs backwards leaves the
        // list in their given order.
        for (auto it = uris.rbegin(); it != uris.rend(); ++it)
            list = g_list_prepend(list, const_cast<char*>(it->c_str()));
        g_app_info_launch_uris_async(G_APP_INFO(application.get()), list, nullptr, nullptr, nullptr, nullptr);
        // Frees the list's nodes only: the strings in it belong to uris.
        g_list_free(list);
        return;
    }
    for (const auto& uri : uris)
        g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, nullptr, nullptr);
}

std::int32_t uuid(LuaVirtualMachine& vm) {
    vm.checkArgumentCount(false, 0);
    vm.pushString(platform::randomUuidText());
    return 1;
}

// Shows a modal alert and answers the number of the pressed button, counted from 1, or 0. Argument
// 1 is the message, 2 the informative text and 3 the button titles, as one string or an array. The
// call returns to the script only after the alert has closed.
std::int32_t alert(LuaVirtualMachine& vm, std::int32_t& modalDepth) {
    const std::int32_t count = vm.getArgumentCount(false);
    vm.checkArgumentCount(false, std::vector<std::int32_t>{1, 2, 3});
    const QString message = QString::fromStdString(requireText(vm, 1));
    std::optional<QString> informative;
    if (count >= 2)
        informative = QString::fromStdString(requireText(vm, 2));
    QStringList buttons;
    // Three cases: without a third argument there is one "Close" button, a string gives one
    // button, and an array one for each text in it. An empty array leaves the list empty, which
    // gets the platform's button further down.
    if (count == 3) {
        if (vm.getType(3) == LuaType::String) {
            buttons << QString::fromStdString(vm.getString(3).value_or(""));
        } else if (const auto titles = readTextArray(vm, 3)) {
            for (const auto& title : *titles)
                buttons << QString::fromStdString(title);
        } else {
            LuaArgumentChecks::unexpectedArgumentValueTypes(vm, 3, "buttons", {"string", "string array"});
        }
    } else {
        buttons << QStringLiteral("Close");
    }
    // A plug-in's titles show as they are: "&" is no mnemonic mark.
    QStringList shown;
    // "Save & Quit" becomes "Save && Quit", which Qt draws with a single "&". The unchanged titles
    // stay in buttons, where "Cancel" is looked up.
    for (const QString& title : buttons)
        shown << QString(title).replace(QLatin1Char('&'), QStringLiteral("&&"));
    const auto box = Alerts::make(QMessageBox::Warning, message, informative, AlertButtonSet::custom(shown));
    // The platform's own button where the script gave none, added here so that the box adds no other.
    if (buttons.isEmpty())
        box->setDefaultButton(box->addButton(QMessageBox::Ok));
    // Counted before the hidden escape button is added, so that button's index lies outside the
    // count and is answered as 0.
    const qsizetype buttonCount = box->buttons().size();
    // Escape (and closing the window) answers the button titled "Cancel", or no button: a hidden one, since
    // without an escape button the box would refuse both.
    const qsizetype cancel = buttons.indexOf(QStringLiteral("Cancel"));
    QAbstractButton* escape = cancel >= 0 ? box->buttons().value(cancel) : nullptr;
    if (!escape) {
        escape = box->addButton(QString(), QMessageBox::RejectRole);
        escape->hide();
    }
    box->setEscapeButton(escape);
    int pressed = -1;
    {
        // The time the user takes to answer must not use up the script's time limit. The inner
        // block ends the pause before the limit is checked again below.
        const vimbra::ScriptTimePause pause(vm);
        ++modalDepth;
        pressed = Alerts::run(*box);
        --modalDepth;
    }
    // A quit that closed the alert does not wait for the rest of the script.
    vimbra::checkScriptTime(vm);
    // The index becomes a Lua-style number: the second button, index 1, answers 2. Only the first
    // three buttons have a number; a fourth, index 3, answers 0, as does an alert closed without a
    // choice.
    vm.pushInt(pressed >= 0 && pressed < std::min<qsizetype>(buttonCount, 3) ? pressed + 1 : 0);
    return 1;
}

std::int32_t openFiles(LuaVirtualMachine& vm) {
    const std::int32_t count = vm.getArgumentCount(false);
    vm.checkArgumentCount(false, std::vector<std::int32_t>{1, 2});
    Texts uris;
    // The URIs are made from the paths' bytes; a relative path counts from the current folder. A NUL
    // byte would cut a path short to another file's: such a path names none.
    for (const auto& path : textOrTextArray(vm, ScriptTextReading::bytes)) {
        if (path.find('\0') != std::string::npos)
            continue;
        // Makes the file object from the path alone without touching the disk, so it does not fail
        // for a missing file and needs no null check.
        const auto file = platform::GObjectPtr<GFile>::adopt(g_file_new_for_path(path.c_str()));
        uris.push_back(platform::GCharPtr(g_file_get_uri(file.get())).str());
    }
    // Argument 2, the application's desktop id, is read only here; a wrong type raises its error
    // before anything has been opened.
    openUris(uris, optionalText(vm, 2, count));
    return 0;
}

std::int32_t openUrls(LuaVirtualMachine& vm) {
    const std::int32_t count = vm.getArgumentCount(false);
    vm.checkArgumentCount(false, std::vector<std::int32_t>{1, 2});
    Texts uris;
    for (const auto& text : textOrTextArray(vm, ScriptTextReading::text)) {
        const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
        // A text without a scheme, such as "example.org", is refused although QUrl takes it as a
        // valid relative URL. The error comes before openUris runs, so one bad entry keeps the
        // whole list from being opened.
        if (!url.isValid() || url.scheme().isEmpty())
            vm.raiseError(AnyLuaValue(text + " is not a valid URL"));
        // Fully encoded, as the launcher takes a plain URI: a space in the path is passed on as
        // %20.
        uris.push_back(url.toString(QUrl::FullyEncoded).toStdString());
    }
    openUris(uris, optionalText(vm, 2, count));
    return 0;
}

std::int32_t launchApplication(LuaVirtualMachine& vm) {
    vm.checkArgumentCount(false, 1);
    // With the argument count checked to be exactly 1, index -1 is that argument. The other
    // one-argument functions below rely on this too.
    if (vm.getType(-1) != LuaType::String)
        vm.unexpectedType(-1, LuaType::String);
    // A null list starts the application without any file. An id that names no application is
    // ignored.
    if (const auto application = desktopApplication(vm.getString(-1).value_or("")))
        g_app_info_launch_uris_async(G_APP_INFO(application.get()), nullptr, nullptr, nullptr, nullptr,
                                     nullptr);
    return 0;
}

std::int32_t execute(LuaVirtualMachine& vm) {
    const std::int32_t count = vm.getArgumentCount(false);
    vm.checkArgumentCount(false, std::vector<std::int32_t>{1, 2, 3, 4});
    platform::SpawnOptions options;
    // The program comes first in argv and the texts of argument 2 follow it as separate entries,
    // so no shell quoting is needed: {"a b"} is one argument.
    options.argv.push_back(requireText(vm, 1, ScriptTextReading::bytes));
    if (count >= 2) {
        const auto arguments = readTextArray(vm, 2, ScriptTextReading::bytes);
        if (!arguments)
            vm.unexpectedType(2, LuaType::Table);
        options.argv.insert(options.argv.end(), arguments->begin(), arguments->end());
    }
    options.workingFolder = optionalText(vm, 3, count, ScriptTextReading::bytes);
    if (count == 4 && vm.getType(4) != LuaType::Null) {
        if (vm.getType(4) != LuaType::Table)
            vm.unexpectedType(4, LuaType::Table);
        // Set even when the table is empty, which asks for an environment without entries; with
        // nil or no fourth argument the option stays absent.
        options.environment.emplace();
        // The nil is the starting key of the walk: next takes a key from the stack and pushes the
        // following key and its value, or returns 0 at the end.
        vm.pushNil();
        while (vm.next(4) != 0) {
            // Both must be real strings, so the array {"A=1"} is refused because its key is the
            // number 1. The pair is popped first, leaving the arguments as they were when the
            // error is raised.
            if (vm.getType(-2) != LuaType::String || vm.getType(-1) != LuaType::String) {
                vm.popSlots(2);
                vm.unexpectedType(4, LuaType::Table);
            }
            options.environment->push_back(scriptString(vm, -2, ScriptTextReading::bytes) + "=" +
                                           scriptString(vm, -1, ScriptTextReading::bytes));
            // Drops the value and leaves the key on top, from which next continues. Popping both
            // would break the walk.
            vm.pop();
        }
    }
    // Detached, and collected by the spawner once it ends. A failed start is ignored.
    platform::spawnDetached(options);
    return 0;
}

// Answers the content type GIO finds for the file at the path, or nil when the file cannot be
// queried.
std::int32_t getUti(LuaVirtualMachine& vm) {
    vm.checkArgumentCount(false, 1);
    if (vm.getType(-1) != LuaType::String)
        vm.unexpectedType(-1, LuaType::String);
    // The path's bytes: its look-alike would be another file. A NUL byte would cut it short to another.
    const std::string path = scriptString(vm, -1, ScriptTextReading::bytes);
    if (path.find('\0') != std::string::npos) {
        vm.pushNil();
        return 1;
    }
    const auto file = platform::GObjectPtr<GFile>::adopt(g_file_new_for_path(path.c_str()));
    const auto info = platform::GObjectPtr<GFileInfo>::adopt(g_file_query_info(
        file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    // The text belongs to info, so it has to be pushed while info is still alive.
    const char* type = info ? g_file_info_get_content_type(info.get()) : nullptr;
    if (type)
        vm.pushString(type);
    else
        vm.pushNil();
    return 1;
}

// Answers the file URL of the application's desktop file, not of its program; nil for an unknown
// id or one without a file.
std::int32_t getApplicationUrl(LuaVirtualMachine& vm) {
    vm.checkArgumentCount(false, 1);
    if (vm.getType(-1) != LuaType::String)
        vm.unexpectedType(-1, LuaType::String);
    const auto application = desktopApplication(vm.getString(-1).value_or(""));
    // The name is owned by application, which therefore has to outlive its use below.
    const char* file = application ? g_desktop_app_info_get_filename(application.get()) : nullptr;
    if (file)
        vm.pushString(
            QUrl::fromLocalFile(QString::fromUtf8(file)).toString(QUrl::FullyEncoded).toStdString());
    else
        vm.pushNil();
    return 1;
}

std::int32_t getMimeType(LuaVirtualMachine& vm) {
    vm.checkArgumentCount(false, 1);
    if (vm.getType(-1) != LuaType::String)
        vm.unexpectedType(-1, LuaType::String);
    // GIO allocates the answer, so GCharPtr owns it; null, for a type without a MIME type, becomes
    // nil.
    const platform::GCharPtr mime(g_content_type_get_mime_type(vm.getString(-1).value_or("").c_str()));
    if (mime)
        vm.pushString(mime.get());
    else
        vm.pushNil();
    return 1;
}

std::int32_t getHomeDirectory(LuaVirtualMachine& vm) {
    vm.checkArgumentCount(false, 0);
    vm.pushString(Path::userHome().rawValue());
    return 1;
}

// Takes integers only: a float is refused with a type error.
std::int32_t formatSize(LuaVirtualMachine& vm) {
    vm.checkArgumentCount(false, 1);
    if (vm.getType(-1) != LuaType::Int)
        vm.unexpectedType(-1, LuaType::Int);
    const std::int64_t bytes = vm.getInt(-1).value_or(0);
    // Before the framework is initialised (tests), the plain count.
    const auto metrics = Internal::isGlobalContextSet() ? globalContext()->metrics() : nullptr;
    vm.pushString(metrics ? metrics->formatSize(bytes) : std::to_string(bytes));
    return 1;
}

std::int32_t access(LuaVirtualMachine& vm) {
    vm.checkArgumentCount(false, 1);
    if (vm.getType(-1) != LuaType::String)
        vm.unexpectedType(-1, LuaType::String);
    const auto mode = parseAccessMode(vm.getString(-1).value_or(""));
    // An empty error is the sign of success. A faulty text becomes a bad-argument error and no
    // bits are pushed.
    if (!mode.error.empty())
        vm.badArgument(-1, mode.error);
    vm.pushInt(mode.bits);
    return 1;
}

std::int32_t setClipboardString(LuaVirtualMachine& vm) {
    vm.checkArgumentCount(false, 1);
    if (vm.getType(-1) != LuaType::String)
        vm.unexpectedType(-1, LuaType::String);
    // Read as bytes on purpose: reading as text replaces ill-formed parts, and the check below
    // would then have nothing to find.
    const std::string text = scriptString(vm, -1, ScriptTextReading::bytes);
    // Text that is not UTF-8 would reach the clipboard as a look-alike: a path to another file.
    if (!platform::text::isValidUtf8(text))
        vm.raiseError(AnyLuaValue(std::string("The clipboard's text must be UTF-8")));
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    return 0;
}

std::int32_t getClipboardString(LuaVirtualMachine& vm) {
    vm.checkArgumentCount(false, 0);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // A clipboard that holds no text, for example only an image, gives nil, which a script can
    // tell from an empty text.
    if (data && data->hasText())
        vm.pushString(data->text().toStdString());
    else
        vm.pushNil();
    return 1;
}

std::int32_t clearClipboard(LuaVirtualMachine& vm) {
    vm.checkArgumentCount(false, 0);
    QGuiApplication::clipboard()->clear();
    return 0;
}

} // namespace

// Compares the text with the full pattern, position by position: a matching letter sets its bit
// and "-" leaves it clear. "rwxr-xr-x" gives 256+128+64+32+8+4+1 = 493, octal 755.
AccessMode parseAccessMode(std::string_view text) {
    constexpr std::string_view letters = "rwxrwxrwx";
    if (text.size() != letters.size())
        return {0, "9 characters such as \"rwxr-xr-x\" expected, got " + std::to_string(text.size())};
    std::int64_t bits = 0;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        if (text[i] == letters[i])
            bits |= std::int64_t(1) << (letters.size() - 1 - i);
        else if (text[i] != '-')
            return {0, "'" + std::string(1, letters[i]) + "' or '-' expected at character " +
                           std::to_string(i + 1) + ", got '" + std::string(1, text[i]) + "'"};
    }
    return {bits, {}};
}

// Needs the table tovrax, with its table clipboard, to exist already. The functions go into the
// table on top of the stack, so the order of fetching decides where they land.
void registerTovrax(LuaVirtualMachine& vm, std::shared_ptr<std::int32_t> modalDepth) {
    vm.fetchGlobal("tovrax");
    setFunction(vm, "uuid", uuid);
    // The lambda holds a share of the counter, which therefore lives as long as the function does.
    setFunction(vm, "alert", [modalDepth](LuaVirtualMachine& state) { return alert(state, *modalDepth); });
    // Singular and plural names share one function, because it takes a single text as well as an
    // array.
    setFunction(vm, "openFile", openFiles);
    setFunction(vm, "openFiles", openFiles);
    setFunction(vm, "openUrl", openUrls);
    setFunction(vm, "openUrls", openUrls);
    setFunction(vm, "launchApplication", launchApplication);
    setFunction(vm, "execute", execute);
    setFunction(vm, "getUti", getUti);
    setFunction(vm, "getApplicationUrl", getApplicationUrl);
    setFunction(vm, "getMimeType", getMimeType);
    setFunction(vm, "getHomeDirectory", getHomeDirectory);
    setFunction(vm, "formatSize", formatSize);
    setFunction(vm, "access", access);
    // From here on clipboard is on top of tovrax, and the next three functions go into it.
    vm.fetchField(-1, "clipboard");
    setFunction(vm, "setString", setClipboardString);
    setFunction(vm, "getString", getClipboardString);
    setFunction(vm, "clear", clearClipboard);
    // Removes clipboard and tovrax, leaving the stack as it was found.
    vm.popSlots(2);
}

} // namespace tovra
