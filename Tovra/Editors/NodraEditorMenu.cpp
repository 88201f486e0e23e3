/*
 * Builds the menu bar of the editor windows and lets a caller redirect its Save item. Apart from
 * Save, the items hold no fixed target: when triggered, they go from the bar to its window, and
 * the editing items on to the editor around the focused widget. Save is found again by its tag, so
 * one bar can be pointed at a new step at any time.
 */
#include "Tovra/Editors/NodraEditorMenu.h"

#include "TambEditor/Views/TambEditorView.h"
#include "TovraApi/UI/ApplicationMenuManager.h"
#include "TovraApi/UI/MenuAdditions.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>

namespace tovra {

namespace {

// The window the bar's items act on.
QWidget* targetWindow(const QPointer<QMenuBar>& bar) {
    // A bar without a parent is its own window in Qt, so without the parent check Close would
    // close the bar itself.
    if (bar && bar->parentWidget())
        return bar->window();
    return QApplication::activeWindow();
}

// Focus usually sits on a child of the editor, so this climbs the parents until one is an editor.
// No window, no focus or no editor gives null, and the item then does nothing.
tamb::TambEditorView* focusedEditor(QWidget* window) {
    for (QWidget* widget = window ? window->focusWidget() : nullptr; widget;
         widget = widget->parentWidget()) {
        if (auto* editor = qobject_cast<tamb::TambEditorView*>(widget))
            return editor;
    }
    return nullptr;
}

} // namespace

std::unique_ptr<QMenuBar> NodraEditorMenu::make() {
    auto bar = std::make_unique<QMenuBar>();
    bar->setObjectName(QString::fromStdString(ApplicationMenuManager::MenuKind::preferences().name()));
    QPointer<QMenuBar> guarded(bar.get());

    auto* file = bar->addMenu(QStringLiteral("File"));
    auto* save = file->addAction(QStringLiteral("Save"));
    save->setData(saveItemTag);
    MenuAdditions::setTag(*save, saveItemTag);
    save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    auto* close = file->addAction(QStringLiteral("Close"));
    close->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
    // Goes through the window's closeEvent, which may refuse.
    QObject::connect(close, &QAction::triggered, close, [guarded] {
        if (QWidget* window = targetWindow(guarded))
            window->close();
    });

    // The text view handles its own keys; these items act on the focused editor.
    auto* edit = bar->addMenu(QStringLiteral("Edit"));
    // The inner lambda copies guarded and step, as it outlives this call.
    const auto add = [&](const QString& title, void (tamb::TambTextView::*step)()) {
        auto* item = edit->addAction(title);
        QObject::connect(item, &QAction::triggered, item, [guarded, step] {
            if (auto* editor = focusedEditor(targetWindow(guarded)))
                (editor->textView()->*step)();
        });
    };
    add(QStringLiteral("Undo"), &tamb::TambTextView::undo);
    add(QStringLiteral("Redo"), &tamb::TambTextView::redo);
    edit->addSeparator();
    add(QStringLiteral("Cut"), &tamb::TambTextView::cut);
    add(QStringLiteral("Copy"), &tamb::TambTextView::copy);
    add(QStringLiteral("Paste"), &tamb::TambTextView::paste);
    add(QStringLiteral("Select All"), &tamb::TambTextView::selectAll);
    edit->addSeparator();
    auto* find = edit->addAction(QStringLiteral("Find"));
    QObject::connect(find, &QAction::triggered, find, [guarded] {
        if (auto* editor = focusedEditor(targetWindow(guarded))) {
            // Shown first, because a hidden widget can't hold the keyboard focus.
            editor->findField()->show();
            editor->findField()->setFocus();
        }
    });

    auto* help = bar->addMenu(QStringLiteral("Help"));
    auto* editorHelp = help->addAction(QStringLiteral("Editor Help"));
    QObject::connect(editorHelp, &QAction::triggered, editorHelp, [] {
        // Looked up at each trigger, so help installed after the bar was made still works.
        if (const auto& show = helpShower())
            show();
    });
    return bar;
}

QAction* NodraEditorMenu::findItem(const QMenuBar& menu, int tag) {
    for (QAction* top : menu.actions()) {
        if (const QMenu* submenu = top->menu()) {
            if (QAction* found = MenuAdditions::findItem(*submenu, tag))
                return found;
        }
    }
    return nullptr;
}

void NodraEditorMenu::pointSaveAt(QMenuBar& menu, std::function<void()> onSave) {
    QAction* save = findItem(menu, saveItemTag);
    if (!save)
        return;
    // Drops every earlier receiver: after calls with A and then B, Save runs B alone.
    QObject::disconnect(save, &QAction::triggered, nullptr, nullptr);
    QObject::connect(save, &QAction::triggered, save, [onSave = std::move(onSave)] {
        if (onSave)
            onSave();
    });
}

std::function<void()>& NodraEditorMenu::helpShower() {
    static std::function<void()> show;
    return show;
}

} // namespace tovra
