/*
 * Turns the key, mouse, focus and drop events of a file list into work on its pane. Code that
 * needs the pane locks a weak pointer to it and gives up when the pane has gone. Keys go through
 * keyDown, which tries typeQuickSelect and then runBinding; mouse presses and drags go through
 * mouseContext, which finds the row and keeps the old cursor, and then applyCursorMove. Two things
 * are remembered between events: the slash that arms quick select and the stamp of a right press
 * that may become a long one.
 */
#include "Tovra/Panes/PaneListViewDelegate.h"

#include "Platform/Text/Text.h"
#include "Tovra/ListView/ListView.h"
#include "Tovra/ListView/PreviewPanel.h"
#include "Tovra/Panes/BaseListActions.h"
#include "Tovra/Panes/ListDelegateHost.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/UI/Hotkey.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/WindowContext.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <utility>

namespace tovra {

namespace {

constexpr Qt::KeyboardModifiers queryEditBlockers =
    Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;

constexpr const char* openActionId = "core.open";
constexpr const char* openFolderActionId = "core.open.folder";
constexpr const char* contextMenuActionId = "core.context.menu";

QString applicationClipboard() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

// Plus, space, caret and dollar are named one by one because Unicode files them under symbols and
// separators, which the categories below leave out. The carriage return that Enter carries is a
// control character and is refused.
bool isQuickSelectScalar(char32_t c) {
    switch (c) {
    case U'+':
    case U'-':
    case U' ':
    case U'^':
    case U'$':
        return true;
    default:
        break;
    }
    using platform::text::GeneralCategory;
    switch (platform::text::generalCategory(c)) {
    case GeneralCategory::UppercaseLetter:
    case GeneralCategory::LowercaseLetter:
    case GeneralCategory::TitlecaseLetter:
    case GeneralCategory::ModifierLetter:
    case GeneralCategory::OtherLetter:
    case GeneralCategory::DecimalNumber:
    case GeneralCategory::OtherNumber:
    case GeneralCategory::Mark:
    case GeneralCategory::Punctuation:
        return true;
    default:
        return false;
    }
}

// Cuts at the byte where the last character starts: in "aé", three bytes of UTF-8, that is offset
// 1, so "a" stays. The offset is a difference of two pointers, so characters() must return views
// into text itself.
std::string withoutLastCharacter(const std::string& text) {
    const auto characters = platform::text::characters(text);
    if (characters.empty())
        return {};
    return text.substr(0, static_cast<std::size_t>(characters.back().data() - text.data()));
}

} // namespace

// An empty reader is replaced here, so m_clipboard and m_modifiers can be called later without a
// check.
PaneListViewDelegate::PaneListViewDelegate(std::weak_ptr<ListDelegateHost> pane, ClipboardReader clipboard,
                                           ModifierReader modifiers)
    : m_pane(std::move(pane)),
      m_clipboard(clipboard ? std::move(clipboard) : ClipboardReader(applicationClipboard)),
      m_modifiers(modifiers ? std::move(modifiers)
                            : ModifierReader(QGuiApplication::queryKeyboardModifiers)) {}

// The timer's callback captures this, so a pending wait must not outlive the delegate.
PaneListViewDelegate::~PaneListViewDelegate() {
    cancelLongRightClick();
}

bool PaneListViewDelegate::isQuickSelectText(std::string_view text) {
    if (text.empty())
        return false;
    return std::ranges::all_of(platform::text::codePoints(text),
                               [](const platform::text::CodePointSpan& span) {
                                   return span.codePoint && isQuickSelectScalar(*span.codePoint);
                               });
}

// Line breaks go first, because a break at the end would shield the blanks before it: "a \n"
// becomes "a " and then "a". Lines are joined with nothing between them, so "foo\nbar" gives
// "foobar". Text of blanks alone gives an empty query.
std::string PaneListViewDelegate::queryFromClipboard(const QString& text) {
    QString query = text;
    query.remove(QLatin1Char('\n'));
    query.remove(QLatin1Char('\r'));
    qsizetype begin = 0;
    qsizetype end = query.size();
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && isBlank(query[begin]))
        ++begin;
    while (end > begin && isBlank(query[end - 1]))
        --end;
    return query.mid(begin, end - begin).toStdString();
}

bool PaneListViewDelegate::keyDown(const InputEvent& event) {
    const auto hotkey = Hotkey::fromKeyPress(event.key);
    if (!hotkey)
        return false;
    const auto pane = m_pane.lock();
    if (!pane)
        return false;
    const PressIdentity press{event.key.key, event.key.modifiers, event.key.text, event.timestamp};
    // The exchange forgets the remembered press whichever key comes, so only the next press to get
    // here can match it. The timestamp tells a second offer of one press from a new press of the
    // same key.
    if (std::exchange(m_slashPress, std::nullopt) == press)
        return false;
    const bool consumed = typeQuickSelect(*pane, event) || runBinding(*pane, *hotkey);
    // A key the list took is not offered again.
    if (consumed)
        m_slashPress.reset();
    return consumed;
}

// Looks for a repository action first and a built-in list command second, so an action bound to
// the same hotkey hides the built-in one. Among the built-in commands the first in the order of
// BaseAction::values() wins.
bool PaneListViewDelegate::runBinding(ListDelegateHost& pane, const Hotkey& hotkey) {
    const auto repository = pane.actionRepository();
    if (!repository)
        return false;
    if (const auto action = repository->action(hotkey)) {
        // A binding counts as handled even when its action does not apply here; the window reports that.
        if (const auto window = pane.windowContext())
            window->run(action);
        return true;
    }
    for (const BaseAction base : BaseAction::values()) {
        const auto hotkeys = repository->getHotkeys(base);
        if (std::ranges::find(hotkeys, hotkey) != hotkeys.end()) {
            baseListActions::perform(pane, base);
            return true;
        }
    }
    return false;
}

// Returns true when it has set the query and false to let the press go on to the bindings. Editing
// an existing query is tried before the typed text is looked at, because Escape and Backspace are
// recognised by key and not by text.
bool PaneListViewDelegate::typeQuickSelect(ListDelegateHost& pane, const InputEvent& event) {
    const auto modifiers = event.key.modifiers;
    // Alt never changes the typed character here, so an Alt combination is always left to the bindings.
    // AltGr types the character it makes.
    if (modifiers & Qt::AltModifier)
        return false;

    auto& quickSelect = pane.listModel().mutableQuickSelect();
    const std::string query = quickSelect.query();
    if (!query.empty() && !(modifiers & queryEditBlockers)) {
        if (event.key.key == Qt::Key_Escape || event.key.key == Qt::Key_Backspace) {
            quickSelect.setQuery(event.key.key == Qt::Key_Escape ? std::string()
                                                                 : withoutLastCharacter(query));
            pane.updateQuickSelectIndicator();
            m_slashPressed = false;
            return true;
        }
    }

    const QString& typed = event.key.text;
    if (typed.isEmpty() || (modifiers & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    const std::string text = typed.toStdString();
    if (query.empty()) {
        // A space cannot begin a query but can continue one: after "a" it gives "a ".
        if (text == " ")
            return false;
        // Keypad "+" and "-" start no query: their bindings (select and deselect group) run instead.
        if ((modifiers & Qt::KeypadModifier) && (text == "+" || text == "-"))
            return false;
        if (!pane.activateQuickSelectOnAnyCharacter() && !m_slashPressed) {
            // The slash itself still goes on to the bindings.
            if (text == "/") {
                // The slash only arms quick select and does not enter the query: "/" and then "a"
                // gives the query "a". keyDown needs the saved press to recognise this slash when
                // it is offered again.
                m_slashPressed = true;
                m_slashPress = PressIdentity{event.key.key, modifiers, typed, event.timestamp};
            }
            return false;
        }
    }

    // A key with text that gets this far uses up the slash even if it is refused next; a key
    // without text has returned earlier and left it set.
    m_slashPressed = false;
    if (!isQuickSelectText(text))
        return false;
    std::string next = query + text;
    // Reached when the query is "/" and another slash is typed; the clipboard text then replaces
    // both.
    if (next == "//")
        next = queryFromClipboard(m_clipboard());
    quickSelect.setQuery(std::move(next));
    return true;
}

// --- Mouse

std::optional<PaneListViewDelegate::MouseEventContext>
PaneListViewDelegate::mouseContext(const InputEvent& event) const {
    // The locked pointer moves into the context, so the pane stays alive until the handler is
    // done. The cursor is read here, before applyCursorMove changes it.
    auto pane = m_pane.lock();
    if (!pane)
        return std::nullopt;
    const DisplayMode* mode = pane->displayMode();
    if (!mode)
        return std::nullopt;
    const auto& model = pane->listModel();
    const auto current = model.currentIndex();
    if (current < 0)
        return std::nullopt;
    const auto index = mode->indexAt(event.position);
    if (index < 0 || index >= model.count())
        return std::nullopt;
    return MouseEventContext{std::move(pane), current, index};
}

void PaneListViewDelegate::applyCursorMove(const MouseEventContext& context) {
    if (context.newCurrentIndex == context.oldCurrentIndex)
        return;
    // The model's handler refreshes the main menu, once per turn.
    context.pane->listModel().setCurrentIndex(context.newCurrentIndex);
    context.pane->redrawItems({context.newCurrentIndex, context.oldCurrentIndex});
    context.pane->scrollToItem(context.newCurrentIndex);
}

void PaneListViewDelegate::runInWindow(ListDelegateHost& pane, const char* actionId) {
    const auto repository = pane.actionRepository();
    const auto action = repository ? repository->action(actionId) : nullptr;
    const auto window = pane.windowContext();
    if (action && window)
        window->run(action);
}

// Can be called with no wait pending. Dropping the stamp also disarms the callback, which checks
// its weak pointer before it touches the delegate.
void PaneListViewDelegate::cancelLongRightClick() {
    m_longRightClickTimer.cancel();
    m_longRightClickTimer = {};
    m_longRightClick.reset();
}

bool PaneListViewDelegate::mouseDown(const InputEvent& event) {
    const auto context = mouseContext(event);
    if (!context)
        return false;
    applyCursorMove(*context);
    // The keys held now: Ctrl-click (Super-click belongs to the window manager).
    const Qt::KeyboardModifiers modifiers = m_modifiers();
    auto& model = context->pane->listModel();
    // Shift is tested first, so with Shift and Ctrl both held the range is selected and nothing is
    // toggled.
    if (modifiers & Qt::ShiftModifier) {
        // The end is one past the last row: with the old cursor at 7 and a click on 3 the range is
        // {3, 8}. The old index comes from the context, because the model's cursor has already
        // moved.
        const auto [first, last] = std::minmax(context->oldCurrentIndex, context->newCurrentIndex);
        model.select(ostrel::IntRange{first, last + 1});
        return true;
    }
    if (modifiers & Qt::ControlModifier) {
        model.invertSelection(context->newCurrentIndex);
        return true;
    }
    return false;
}

bool PaneListViewDelegate::mouseUp(const InputEvent& event) {
    const auto context = mouseContext(event);
    // Only a count of exactly 2 opens, so a third quick click does not open again.
    if (!context || event.clickCount != 2)
        return false;
    // The first click of the pair has put the cursor on the row.
    runInWindow(*context->pane, openActionId);
    return true;
}

bool PaneListViewDelegate::mouseDragged(const InputEvent& event) {
    if (const auto context = mouseContext(event))
        applyCursorMove(*context);
    return false;
}

bool PaneListViewDelegate::rightMouseDown(const InputEvent& event) {
    const auto context = mouseContext(event);
    if (!context)
        return false;
    applyCursorMove(*context);
    auto& pane = *context->pane;
    if (!pane.rightClickSelect()) {
        runInWindow(pane, contextMenuActionId);
        return true;
    }
    pane.listModel().invertSelectionCurrent();
    cancelLongRightClick();
    auto click = std::make_shared<LongRightClick>();
    m_longRightClick = click;
    // Only this delegate holds the stamp: the timer acts while the delegate lives and holds this press.
    m_longRightClickTimer = platform::runAfter(std::chrono::duration_cast<platform::Clock::duration>(
                                                   std::chrono::duration<double>(longRightClickDelay)),
                                               [this, weak = std::weak_ptr<LongRightClick>(click)] {
                                                   // With a shared pointer in the capture the stamp
                                                   // would live as long as the callback, and this test
                                                   // would always pass.
                                                   if (!weak.lock())
                                                       return;
                                                   // The pane may have gone during the wait, so it is
                                                   // locked afresh. The stamp stays set after the menu,
                                                   // which lets rightMouseUp claim the release that
                                                   // follows.
                                                   if (const auto later = m_pane.lock())
                                                       runInWindow(*later, contextMenuActionId);
                                               });
    return true;
}

// The position is not looked at, so a release away from the rows ends the wait as well.
bool PaneListViewDelegate::rightMouseUp(const InputEvent&) {
    // A release before the long press ends it without a menu; one after it ends the fired wait.
    if (!m_longRightClick)
        return false;
    cancelLongRightClick();
    return true;
}

bool PaneListViewDelegate::otherMouseDown(const InputEvent& event) {
    if (const auto context = mouseContext(event))
        applyCursorMove(*context);
    return false;
}

bool PaneListViewDelegate::otherMouseDragged(const InputEvent& event) {
    return otherMouseDown(event);
}

bool PaneListViewDelegate::otherMouseUp(const InputEvent& event) {
    const auto context = mouseContext(event);
    if (!context)
        return false;
    applyCursorMove(*context);
    if (event.button != MouseButton::middle)
        return false;
    auto& pane = *context->pane;
    const auto repository = pane.actionRepository();
    // The action is not run through runInWindow, because it needs a context that names the clicked
    // pane and carries the mode argument.
    const auto action = repository ? repository->action(openFolderActionId) : nullptr;
    const auto window = pane.windowContext();
    // The clicked pane is the active one: a middle click does not focus its list, and the window's active
    // pane may be the other one.
    if (action && window)
        window->run(action, ActionContext(window, pane.paneContext(), nullptr,
                                          {{"mode", ostrel::AnyLuaValue("newTabBackground")}}));
    return true;
}

void PaneListViewDelegate::performBaseAction(BaseAction action) {
    if (const auto pane = m_pane.lock())
        baseListActions::perform(*pane, action);
}

void PaneListViewDelegate::frameChanged() {
    if (const auto pane = m_pane.lock())
        pane->redrawTableHeader();
}

void PaneListViewDelegate::focusChanged(bool focused) {
    const auto pane = m_pane.lock();
    if (!pane)
        return;
    auto& model = pane->listModel();
    pane->redrawItems({model.currentIndex()});
    if (!focused) {
        keysTaken();
        return;
    }
    pane->becomeActivePane();
    // A shown preview panel follows the focused list.
    if (PreviewPanel::exists() && PreviewPanel::shared().isVisible()) {
        if (ListView* list = pane->listView()) {
            // The controller is set before the index, which is a row of this list; without a
            // cursor the panel gets only the controller.
            PreviewPanel::shared().setController(list);
            if (model.currentIndex() >= 0)
                PreviewPanel::shared().setCurrentIndex(model.currentIndex());
        }
    }
}

void PaneListViewDelegate::keysTaken() {
    const auto pane = m_pane.lock();
    if (!pane)
        return;
    auto& model = pane->listModel();
    // The query is dropped only if the pane asks for that; otherwise it survives the loss of
    // focus.
    if (pane->deactivateQuickSelectWhenUnfocused() && model.quickSelect().isActive()) {
        model.mutableQuickSelect().setQuery({});
        pane->updateQuickSelectIndicator();
    }
}

void PaneListViewDelegate::drop(const std::vector<File>& files, const File& target, CopyMode mode) {
    if (const auto pane = m_pane.lock())
        pane->dropFiles(files, target, mode);
}

} // namespace tovra
