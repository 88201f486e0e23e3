#pragma once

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
// bindings, then to the list's built-in commands. Holds its pane weakly; once the pane is gone nothing
// happens. Main thread only.
class PaneListViewDelegate final : public ListViewDelegate {
public:
    // The clipboard's plain text; "//" typed into the list makes it the query.
    using ClipboardReader = std::function<QString()>;

    // Reads the application clipboard when no reader is given.
    explicit PaneListViewDelegate(std::weak_ptr<ListDelegateHost> pane, ClipboardReader clipboard = {});

    bool keyDown(const InputEvent& event) override;

    void performBaseAction(BaseAction action) override;
    void frameChanged() override;
    void focusChanged(bool focused) override;
    void drop(const std::vector<File>& files, const File& target, CopyMode mode) override;

    // A "/" was typed into an empty query while quick select starts only after one.
    bool isSlashPressed() const { return m_slashPressed; }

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

    bool typeQuickSelect(ListDelegateHost& pane, const InputEvent& event);
    bool runBinding(ListDelegateHost& pane, const Hotkey& hotkey);

    std::weak_ptr<ListDelegateHost> m_pane;
    ClipboardReader m_clipboard;
    bool m_slashPressed = false;
    // The press that set m_slashPressed. The list offers a key it did not take twice (as a shortcut
    // override, then as a key press); the second offer of that press must not type the slash.
    std::optional<PressIdentity> m_slashPress;
};

} // namespace tovra
