#pragma once

#include "Tovra/Panes/TabBarView.h"

#include <functional>
#include <memory>
#include <string>

namespace tovra {

class FilePointer;
class PaneController;

// One tab of a main window: the pane it owns, and the title and virtual flag its tab bar shows. Main
// thread only.
class PaneTab final : public TabBarItem {
public:
    // The title is the name of the pointer's path; the tab is virtual when the pointer holds a file of a
    // file system built on another one (an archive's, for instance). Other kinds of pointer are not
    // virtual: nothing is resolved here.
    PaneTab(std::shared_ptr<PaneController> controller, const FilePointer& pointer);

    const std::shared_ptr<PaneController>& controller() const { return m_controller; }

    std::string title() const override { return m_title; }
    bool isVirtual() const override { return m_isVirtual; }
    // The pane shows another folder: takes its title and flag and asks for the bar to be redrawn.
    void setTitle(std::string title, bool isVirtual);
    // What redraws the bar that shows this tab; set by the tab manager.
    void setRedraw(std::function<void()> redraw) { m_redraw = std::move(redraw); }

private:
    std::shared_ptr<PaneController> m_controller;
    std::string m_title;
    bool m_isVirtual;
    std::function<void()> m_redraw;
};

} // namespace tovra
