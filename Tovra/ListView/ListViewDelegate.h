#pragma once

#include "Tovra/ListView/EventHandler.h"
#include "Tovra/Operations/CopyEntry.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/UI/BaseAction.h"

#include <vector>

namespace tovra {

// Takes a list view's input before the view does, and acts for it on the pane.
class ListViewDelegate : public EventHandler {
public:
    // A cursor, paging or selection command on the pane.
    virtual void performBaseAction(BaseAction action) = 0;
    // After every change of the view's geometry.
    virtual void frameChanged() = 0;
    // When the view gains or loses the keyboard focus.
    virtual void focusChanged(bool focused) = 0;
    // A dialog or prompt takes the keys while the view stays focused: what was typed into it ends.
    virtual void keysTaken() {}
    // Copies or moves dropped files into target.
    virtual void drop(const std::vector<File>& files, const File& target, CopyMode mode) = 0;
};

} // namespace tovra
