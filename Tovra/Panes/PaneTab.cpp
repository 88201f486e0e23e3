/*
 * Gives a tab its first title and virtual flag from the pointer it is made with, and replaces both
 * when the pane moves to another folder.
 */
#include "Tovra/Panes/PaneTab.h"

#include "Tovra/Panes/PaneController.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/ResolvedFilePointer.h"

namespace tovra {

namespace {

bool pointsIntoVirtualFileSystem(const FilePointer& pointer) {
    const auto* resolved = dynamic_cast<const ResolvedFilePointer*>(&pointer);
    return resolved && resolved->file.fileSystem() && resolved->file.fileSystem()->isVirtual();
}

} // namespace

PaneTab::PaneTab(std::shared_ptr<PaneController> controller, const FilePointer& pointer)
    : m_controller(std::move(controller)), m_title(pointer.path().name()),
      m_isVirtual(pointsIntoVirtualFileSystem(pointer)) {}

void PaneTab::setTitle(std::string title, bool isVirtual) {
    m_title = std::move(title);
    m_isVirtual = isVirtual;
    // Both fields are set before the callback, which may read them at once.
    if (m_redraw)
        m_redraw();
}

} // namespace tovra
