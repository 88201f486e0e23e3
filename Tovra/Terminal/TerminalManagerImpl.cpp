#include "Tovra/Terminal/TerminalManagerImpl.h"

#include "Tovra/Panes/PaneController.h"
#include "Tovra/State/TovraState.h"
#include "Tovra/UI/FontsReady.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneManager.h"
#include "TovraApi/UI/PaneTerminal.h"
#include "TovraApi/UI/PaneTerminalDelegate.h"
#include "TovraApi/UI/PaneView.h"

#include <QSplitter>
#include <QVBoxLayout>
#include <cstdlib>

namespace tovra {
namespace {

QVBoxLayout& areaLayout(QWidget& area) {
    if (auto* layout = qobject_cast<QVBoxLayout*>(area.layout()))
        return *layout;
    auto* layout = new QVBoxLayout(&area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return *layout;
}

QWidget* shownView(QWidget& area) {
    if (!area.layout() || area.layout()->count() == 0)
        return nullptr;
    return area.layout()->itemAt(0)->widget();
}

} // namespace

TerminalManagerImpl::TerminalManagerImpl(std::shared_ptr<PaneManager> panes,
                                         std::shared_ptr<TerminalArea> area)
    : m_panes(std::move(panes)), m_area(std::move(area)) {}

void TerminalManagerImpl::hideTerminal(bool focusList) {
    QWidget* area = m_area ? m_area->terminalContainerView() : nullptr;
    QWidget* view = area ? shownView(*area) : nullptr;
    if (!view)
        return;
    TovraState::terminalHeight().setValue(area->height()); // the view fills the area

    m_panes->forEachPane([&](const std::shared_ptr<PaneContext>& pane) {
        const auto* terminalPane = dynamic_cast<const PaneController*>(pane.get());
        const auto terminal = terminalPane ? terminalPane->paneTerminal() : nullptr;
        if (!terminal || terminal->view() != view)
            return true;
        area->layout()->removeWidget(view);
        view->setParent(nullptr);
        if (focusList && pane->view() && pane->view()->listView())
            pane->view()->listView()->setFocus(Qt::OtherFocusReason);
        return false;
    });
    if (view->parentWidget()) {
        area->layout()->removeWidget(view);
        view->setParent(nullptr);
    }

    // The area collapses to nothing, its splitter handle with it.
    area->setMaximumHeight(0);
    area->hide();
}

void TerminalManagerImpl::showTerminal(const std::shared_ptr<PaneTerminal>& terminal) {
    QSplitter* split = m_area ? m_area->terminalSplitView() : nullptr;
    QWidget* area = m_area ? m_area->terminalContainerView() : nullptr;
    if (!split || !area || !terminal || !terminal->view())
        return;
    area->setMaximumHeight(QWIDGETSIZE_MAX);
    QWidget* view = terminal->view();
    QVBoxLayout& layout = areaLayout(*area);

    if (QWidget* previous = shownView(*area); previous && previous != view) {
        // Another pane's terminal: the new one takes its place and size; the divider stays.
        view->resize(previous->size());
        delete layout.replaceWidget(previous, view); // the old item is ours to delete
        previous->setParent(nullptr);
        view->show();
    } else if (!previous) {
        layout.addWidget(view);
        view->show();
        area->show();
        // Laying the split out measures the panes' texts: a terminal restored with the first window waits.
        FontsReady::whenReady(split, [split] {
            double height = TovraState::terminalHeight().value();
            if (!(height > 0))
                height = split->height() >= tallSplitView ? defaultHeight : minimumHeight;
            split->refresh(); // lays out the shown area and its handle now, so that the sizes add up
            int total = 0;
            for (const int size : split->sizes())
                total += size;
            const int areaHeight = static_cast<int>(height);
            split->setSizes({std::max(0, total - areaHeight), areaHeight});
        });
    }
    view->setMinimumHeight(minimumHeight);

    const auto delegate = terminal->delegate().lock();
    auto* pane = dynamic_cast<PaneController*>(delegate.get());
    if (!pane)
        std::abort(); // a terminal of the application's own panes always has its pane as delegate
    pane->setTerminalShown(true);
}

} // namespace tovra
