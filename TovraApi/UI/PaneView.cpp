/*
 * Lets scripts drive a pane's view. The two calls with optional arguments are raw functions: they
 * check the argument count, read every argument as text, turn the third into an enum value and
 * only then call the view, so a bad argument changes nothing on screen. The other members are
 * plain forwards.
 */
#include "TovraApi/UI/PaneView.h"

#include "Ostrel/members/LuaMembersBuilder.h"
#include "Ostrel/values/LuaValues.h"
#include "TovraApi/Core/LuaArgumentChecks.h"

#include <QUuid>
#include <string>
#include <vector>

namespace tovra {

using ostrel::LuaVirtualMachine;

namespace {

// Every argument of a method call as text; the first that is not raises the type error for it.
std::vector<std::string> textArguments(LuaVirtualMachine& vm) {
    const std::int32_t count = vm.getArgumentCount(true);
    std::vector<std::string> texts;
    // Slot 1 holds the receiver, so three arguments lie in slots 2 to 4.
    for (std::int32_t slot = 2; slot <= count + 1; ++slot) {
        // The type is tested first, so a number raises the type error and is not taken as text.
        auto text = vm.getType(slot) == ostrel::LuaType::String ? vm.getString(slot) : std::nullopt;
        if (!text)
            vm.unexpectedType(slot, ostrel::LuaType::String);
        texts.push_back(std::move(*text));
    }
    return texts;
}

std::int32_t showNotificationFromLua(const std::shared_ptr<PaneView>& view, LuaVirtualMachine& vm) {
    vm.checkArgumentCount(true, std::vector<std::int32_t>{1, 2, 3});
    const auto texts = textArguments(vm);
    auto duration = NotificationMessage::Duration::short_;
    // The duration can only be given after an id; with fewer arguments it stays short.
    if (texts.size() == 3) {
        if (texts[2] == "long")
            duration = NotificationMessage::Duration::long_;
        else if (texts[2] != "short")
            LuaArgumentChecks::unexpectedArgumentValueValues(vm, 3, "duration", {"short", "long"});
    }
    // A fresh UUID matches no message on display, so a notification without an id replaces none
    // and waits its turn.
    const std::string id = texts.size() >= 2
                               ? texts[1]
                               : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    view->showNotification(NotificationMessage(id, texts[0], duration));
    return 0;
}

std::int32_t addStatusTextFromLua(const std::shared_ptr<PaneView>& view, LuaVirtualMachine& vm) {
    vm.checkArgumentCount(true, std::vector<std::int32_t>{2, 3});
    const auto texts = textArguments(vm);
    auto position = StatusText::Position::middle;
    if (texts.size() == 3) {
        const auto parsed = StatusText::parsePosition(texts[2]);
        if (!parsed) {
            LuaArgumentChecks::unexpectedArgumentValueValues(vm, 3, "position",
                                                             {"beginning", "middle", "ending", "exclusive"});
        }
        // Reading parsed relies on the raise above not returning.
        position = *parsed;
    }
    // Scripts give the text first and the id second, while StatusText takes the id first, hence
    // texts[1] before texts[0].
    view->addStatusText(std::make_shared<StatusText>(texts[1], texts[0], position));
    return 0;
}

} // namespace

ostrel::LuaMembers PaneView::luaMembers() const {
    // Built once and shared by all views; the callbacks get the view as a parameter.
    static const ostrel::LuaMembers members = [] {
        ostrel::LuaMembersBuilder<PaneView> builder;
        builder.addRawFunction("showNotification", false, &showNotificationFromLua);
        builder.addRawFunction("addStatusText", false, &addStatusTextFromLua);
        builder.addFunction("removeStatusText", false, {},
                            [](PaneView& view, std::string id) { view.removeStatusText(id); });
        builder.addFunction("ensureCurrentItemVisible", false, {},
                            [](PaneView& view) { view.ensureCurrentItemVisible(); });
        builder.addProperty("currentItemRect", [](const PaneView& view) { return view.currentItemRect(); });
        builder.addFunction("__tostring", false, std::nullopt,
                            [](const PaneView&) { return std::string("PaneView"); });
        return builder.build();
    }();
    return members;
}

} // namespace tovra
