#pragma once

class QSplitter;
class QWidget;

namespace tovra {

// What the terminal manager needs of its window (the root view): the splitter whose second part is the
// terminal area, and that area. A window may lack either; showing and hiding then do nothing.
class TerminalArea {
public:
    virtual ~TerminalArea() = default;

    virtual QSplitter* terminalSplitView() const = 0;
    virtual QWidget* terminalContainerView() const = 0;
};

} // namespace tovra
