#pragma once

// Panes over real or test folders for the file actions: a list model that records what it is asked to
// reload, a window with an active and an inactive pane, a recording task queue the test runs, and
// confirmations answered by script.

#include "Tovra/Actions/FileActionEnvironment.h"
#include "Tovra/Popups/InputBox.h"
#include "Tovra/UI/SheetWindow.h"
#include "Tovra/tests/ListViewFixtures.h"
#include "Tovra/tests/LocalFileSystemForTests.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/tests/ActionTestSupport.h"
#include "TovraApi/tests/support/TwoLayerConfiguration.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <algorithm>
#include <deque>
#include <set>

namespace tovra::test {

// A quick-select query without matching.
class QueryOnlyQuickSelect final : public MutableQuickSelectState {
public:
    std::string query() const override { return text; }
    Matcher matcher() const override { return {}; }
    void setQuery(std::string query) override { text = std::move(query); }
    std::string text;
};

// Rows with a cursor and a selection as the test sets them; what a load does is the subclass's.
class CursorRowsModel : public MutableListModel {
public:
    std::optional<FileInfo> folderInfo() const override { return folder; }
    std::int64_t count() const override { return std::int64_t(rows.size()); }
    ListModelItem item(std::int64_t index) const override { return rows.at(std::size_t(index)); }
    std::int64_t currentIndex() const override { return cursor; }
    std::int64_t selectedCount() const override { return std::int64_t(selected.size()); }
    std::vector<std::int64_t> selectedIndices() const override { return {selected.begin(), selected.end()}; }
    bool isSelected(std::int64_t index) const override { return selected.contains(index); }
    MutableQuickSelectState& mutableQuickSelect() override { return quick; }

    std::optional<FileInfo> folder;
    std::vector<ListModelItem> rows;
    std::int64_t cursor = -1;
    std::set<std::int64_t> selected;
    QueryOnlyQuickSelect quick;
};

// Rows of a folder (the go-up row first when it has a parent), the cursor on the first file.
class FolderListModel final : public CursorRowsModel {
public:
    void setCurrentIndex(std::int64_t index) override { cursor = index; }
    void refresh(bool force, const std::optional<std::string>& nameToSelect) override {
        refreshes.push_back((force ? "force" : "soft") +
                            (nameToSelect ? " " + *nameToSelect : std::string()));
    }
    using MutableListModel::refresh;

    void show(const File& shown, const std::vector<std::string>& names) {
        folder = shown.readInfo(FileInfoFields::stat | FileInfoFields::deviceInfo);
        rows.clear();
        if (const auto parent = shown.parent())
            rows.push_back(ListModelItem::up(parent->readInfo(FileInfoFields::stat)));
        for (const auto& name : names)
            rows.push_back(ListModelItem::file(shown.resolve(name).readInfo(FileInfoFields::stat)));
        cursor = rows.size() > 1 ? 1 : 0;
        selected.clear();
    }
    // Selects the rows of these names.
    void select(const std::set<std::string>& names) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (!rows[i].isUp() && names.contains(rows[i].info().path().name()))
                selected.insert(std::int64_t(i));
    }
    using MutableListModel::select;

    std::vector<std::string> refreshes;
};

class FolderPane final : public PaneContext {
public:
    explicit FolderPane(std::string id) : m_id(std::move(id)) {}
    std::string id() const override { return m_id; }
    std::shared_ptr<WindowContext> windowContext() const override { return nullptr; }
    std::shared_ptr<MutableListModel> model() const override { return list; }
    std::shared_ptr<PaneView> view() const override { return paneView; }
    std::shared_ptr<DisposableContainer> disposable() const override { return disposables; }

    std::shared_ptr<FolderListModel> list = std::make_shared<FolderListModel>();
    std::shared_ptr<FakePaneView> paneView = std::make_shared<FakePaneView>();
    std::shared_ptr<MutableDisposableContainer> disposables = std::make_shared<MutableDisposableContainer>();

private:
    std::string m_id;
};

// The input box on show (the last one opened), or null.
inline std::shared_ptr<InputBox> openPrompt() {
    std::shared_ptr<InputBox> found;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* field = qobject_cast<InputBoxTextField*>(widget); field && field->inputBox)
            found = field->inputBox;
    return found;
}

struct FileActionFixture {
    WidgetApplication application;
    std::shared_ptr<FakeWindow> window = FakeWindow::make();
    std::shared_ptr<FolderPane> left = std::make_shared<FolderPane>("left");
    std::shared_ptr<FolderPane> right = std::make_shared<FolderPane>("right");
    std::shared_ptr<RecordingTaskQueue> queue = std::make_shared<RecordingTaskQueue>();
    std::string configuration;
    // Each confirmation as "message | informative text | buttons"; answered in order, -1 when none is left.
    std::vector<std::string> alerts;
    std::vector<QMessageBox::Icon> alertStyles;
    std::deque<int> answers;

    FileActionFixture() {
        installLocalFileSystem();
        window->manager->active = left;
        window->manager->inactive = right;
    }

    ~FileActionFixture() {
        // Closed prompts and their sheets go in rounds of deferred deletion.
        for (int round = 0; round < 4; ++round)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ActionContext context(bool withInactive = true) const {
        return ActionContext(window, left, withInactive ? right : nullptr);
    }

    FileActionEnvironment environment() {
        return {[queue = queue] { return std::shared_ptr<AsyncTaskQueue>(queue); },
                [this] { return std::make_shared<TwoLayerConfiguration>(configuration, ""); },
                [this](QMessageBox& alert) {
                    QStringList buttons;
                    for (auto* button : alert.buttons())
                        buttons.push_back(button->text());
                    alerts.push_back(
                        (alert.text() + " | " + alert.informativeText() + " | " + buttons.join(","))
                            .toStdString());
                    alertStyles.push_back(alert.icon());
                    if (answers.empty())
                        return -1;
                    const int answer = answers.front();
                    answers.pop_front();
                    return answer;
                }};
    }

    // The titles the submitted tasks gave themselves, in order.
    std::vector<std::string> titles() const {
        std::vector<std::string> list;
        for (const auto& entry : queue->submitted)
            list.push_back(entry->context.title());
        return list;
    }
};

} // namespace tovra::test
