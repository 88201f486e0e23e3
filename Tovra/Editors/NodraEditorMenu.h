#pragma once

#include <QMenuBar>
#include <functional>
#include <memory>

namespace tovra {

// The menu of the configuration editors' windows, ApplicationMenuManager's "PreferencesMenu": File ▸ Save
// (Ctrl+S, tag and data 1001) and Close (Ctrl+W); Edit ▸ Undo, Redo, Cut, Copy, Paste, Select All and Find on
// the focused editor; Help ▸ Editor Help. Main thread only.
class NodraEditorMenu {
public:
    static constexpr int saveItemTag = 1001;

    // A new menu bar. Its items act on the window that shows it; a bar no window shows acts on the active
    // window. Save does nothing until pointSaveAt.
    static std::unique_ptr<QMenuBar> make();
    // Makes the bar's item tagged 1001 run onSave, in place of what it ran before.
    static void pointSaveAt(QMenuBar& menu, std::function<void()> onSave);
    // The item with the tag in any of the bar's menus, or null.
    static QAction* findItem(const QMenuBar& menu, int tag);

    // Shows the editors' help (Help ▸ Editor Help); the application installs it.
    static std::function<void()>& helpShower();
};

} // namespace tovra
