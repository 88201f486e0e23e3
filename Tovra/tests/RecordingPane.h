/*
 * Provides a pane without widgets or a window, for code that works through PaneContext. Tests set
 * what the list model should report, run the code, then read the recorded calls from the public
 * fields of the model and the view. Requests are only noted: nothing is loaded, refreshed or
 * shown.
 */
#pragma once

#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneView.h"
#include "TovraApi/Util/MutableDisposableContainer.h"

#include <QMenu>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tovra::test {

// A list model that shows a folder and records what it is asked to load and refresh.
class RecordingListModel final : public MutableListModel {
public:
    std::optional<FileInfo> folderInfo() const override {
        return shown ? std::optional<FileInfo>(FileInfo(*shown)) : std::nullopt;
    }
    void refresh(bool force, const std::optional<std::string>& nameToSelect) override {
        refreshes.push_back({force, nameToSelect});
    }
    // Keeps the path alone and drops the name to select. The shown folder does not change, so
    // folderInfo() gives the same folder after a load until the test sets another.
    void load(const std::shared_ptr<FilePointer>& ptr, const std::optional<std::string>&) override {
        loads.push_back(ptr->path().rawValue());
    }
    // A name outside listed is refused and leaves no record. With listed holding "a", moving to
    // "b" returns false and cursorMovedTo stays as it was.
    bool moveCursor(const std::string& name) override {
        if (!listed.contains(name))
            return false;
        cursorMovedTo.push_back(name);
        return true;
    }
    using MutableListModel::load;
    using MutableListModel::refresh;

    std::optional<File> shown;
    std::set<std::string> listed;
    std::vector<std::pair<bool, std::optional<std::string>>> refreshes;
    std::vector<std::string> loads;
    std::vector<std::string> cursorMovedTo;
};

// A pane view that keeps the menus popped up through it.
class MenuRecordingPaneView final : public PaneView {
public:
    QWidget* containerView() const override { return nullptr; }
    QWidget* listView() const override { return nullptr; }
    void ensureCurrentItemVisible() override {}
    std::optional<ostrel::Rect> currentItemRect() const override { return std::nullopt; }
    // Takes ownership: the menu is deleted together with this view, so nothing else, such as a Qt
    // parent destroyed earlier, may delete it. It is never popped up, so signals tied to showing
    // it do not fire.
    void popUpMenu(QMenu* menu) override { menus.emplace_back(menu); }
    void showNotification(const NotificationMessage&) override {}
    void addStatusText(const std::shared_ptr<StatusText>&) override {}
    void removeStatusText(const std::string&) override {}

    std::vector<std::unique_ptr<QMenu>> menus;
};

class RecordingPane final : public PaneContext {
public:
    // Tests that need to tell panes apart must pass their own ids, since the default is the same
    // for each.
    explicit RecordingPane(std::string id = "pane") : m_id(std::move(id)) {}

    std::string id() const override { return m_id; }
    std::shared_ptr<WindowContext> windowContext() const override { return nullptr; }
    std::shared_ptr<MutableListModel> model() const override { return list; }
    std::shared_ptr<PaneView> view() const override { return paneView; }
    std::shared_ptr<DisposableContainer> disposable() const override { return disposables; }

    // Held by their concrete types so that tests can reach the records; model() and view() return
    // these same objects through the base types.
    std::shared_ptr<RecordingListModel> list = std::make_shared<RecordingListModel>();
    std::shared_ptr<MenuRecordingPaneView> paneView = std::make_shared<MenuRecordingPaneView>();
    std::shared_ptr<MutableDisposableContainer> disposables = std::make_shared<MutableDisposableContainer>();

private:
    std::string m_id;
};

} // namespace tovra::test
