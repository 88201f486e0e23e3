#pragma once

#include "Platform/Dispatch/MainTimers.h"
#include "Tovra/ListView/ListViewDelegate.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tovra {

class Hotkey;
class ListDelegateHost;

// The delegate of a pane's file list: a key press goes to quick-select typing, then to the window's key
// bindings, then to the list's built-in commands. A click moves the cursor to the row under the pointer
// (Shift adds the range from the old cursor, Ctrl toggles the row), a double click opens, the right button
// shows the context menu (or, when a right click selects, toggles the row and shows the menu only after a
// long press), the middle button opens a folder in a background tab. Holds its pane weakly; once the pane
// is gone nothing happens. Main thread only.
class PaneListViewDelegate final : public ListViewDelegate {
public:
    // The clipboard's plain text; "//" typed into the list makes it the query.
    using ClipboardReader = std::function<QString()>;

    // The modifier keys held now (not those of an event).
    using ModifierReader = std::function<Qt::KeyboardModifiers()>;

    // A right press held this long (seconds) shows the context menu when a right click selects.
    static constexpr double longRightClickDelay = 0.5;

    // Reads the application clipboard and the application's modifiers when no readers are given.
    explicit PaneListViewDelegate(std::weak_ptr<ListDelegateHost> pane, ClipboardReader clipboard = {},
                                  ModifierReader modifiers = {});
    ~PaneListViewDelegate() override;

    bool keyDown(const InputEvent& event) override;

    bool mouseDown(const InputEvent& event) override;
    bool mouseUp(const InputEvent& event) override;
    bool mouseDragged(const InputEvent& event) override;
    bool rightMouseDown(const InputEvent& event) override;
    bool rightMouseUp(const InputEvent& event) override;
    bool otherMouseDown(const InputEvent& event) override;
    bool otherMouseUp(const InputEvent& event) override;
    bool otherMouseDragged(const InputEvent& event) override;

    void performBaseAction(BaseAction action) override;
    void frameChanged() override;
    void focusChanged(bool focused) override;
    void keysTaken() override;
    void drop(const std::vector<File>& files, const File& target, CopyMode mode) override;

    // A "/" was typed into an empty query while quick select starts only after one.
    bool isSlashPressed() const { return m_slashPressed; }
    // A right press started the long-press wait; set until the next right release or press.
    bool hasLongRightClick() const { return static_cast<bool>(m_longRightClick); }

    // Whether every scalar of text is a letter, mark, number, punctuation or one of "+", "-", " ", "^", "$";
    // false for empty text.
    static bool isQuickSelectText(std::string_view text);
    // Clipboard text as a query: without leading and trailing spaces and tabs, and without line breaks.
    static std::string queryFromClipboard(const QString& text);

private:
    struct PressIdentity {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        std::uint64_t timestamp;
        bool operator==(const PressIdentity&) const = default;
    };

    // What a mouse event works on; made only over a row of a list with a cursor and a display mode.
    struct MouseEventContext {
        std::shared_ptr<ListDelegateHost> pane;
        std::int64_t oldCurrentIndex = -1;
        std::int64_t newCurrentIndex = -1;
    };
    struct LongRightClick {};

    bool typeQuickSelect(ListDelegateHost& pane, const InputEvent& event);
    bool runBinding(ListDelegateHost& pane, const Hotkey& hotkey);

    std::optional<MouseEventContext> mouseContext(const InputEvent& event) const;
    // Puts the cursor on the row under the pointer and shows it.
    static void applyCursorMove(const MouseEventContext& context);
    // Runs the repository's action with that id with the window's own context.
    static void runInWindow(ListDelegateHost& pane, const char* actionId);
    void cancelLongRightClick();

    std::weak_ptr<ListDelegateHost> m_pane;
    ClipboardReader m_clipboard;
    bool m_slashPressed = false;
    // The press that set m_slashPressed. The list offers a key it did not take twice (as a shortcut
    // override, then as a key press); the second offer of that press must not type the slash.
    std::optional<PressIdentity> m_slashPress;
    ModifierReader m_modifiers;
    // The pending (or fired) long right click; its timer runs only while this is the one held here.
    std::shared_ptr<LongRightClick> m_longRightClick;
    platform::TimerHandle m_longRightClickTimer;
};

} // namespace tovra
