/*
 * Converts a window's state to and from its stored dictionary, and builds new window states with
 * one pane per side. Decoding falls back field by field, so one that yields no value takes its own
 * default without failing the window. Two layouts of "panes" are read but only the one grouped by
 * side is written, so a window read in the older layout is saved in the current one.
 */
#include "Tovra/State/WindowState.h"

#include "Tovra/Config/TableDefaultConfiguration.h"
#include "Tovra/Config/TableDefaultOrderingConfiguration.h"
#include "TovraApi/Configuration/Configuration.h"

#include <algorithm>

namespace tovra {

namespace {

using Dictionary = DefaultsValue::Dictionary;
using SavedPane = TovraState::PaneState;

// Elements that aren't dictionaries, or that PaneState can't decode, are skipped. The others keep
// their order but close the gap: of three panes with the middle one dropped, the last ends up at
// index 1.
std::vector<SavedPane> decodePanes(const DefaultsValue::Array& array, const StateContext& context) {
    std::vector<SavedPane> panes;
    for (const auto& element : array) {
        if (const auto* dictionary = element.get<Dictionary>()) {
            if (auto pane = SavedPane::fromDictionary(*dictionary, context))
                panes.push_back(std::move(*pane));
        }
    }
    return panes;
}

std::map<TabPosition, std::vector<SavedPane>> decodeSides(const Dictionary& dictionary,
                                                          const StateContext& context) {
    std::map<TabPosition, std::vector<SavedPane>> sides;
    // The current form: side → array of pane dictionaries.
    if (const auto bySide = dictionaryEntry<Dictionary>(dictionary, "panes")) {
        // A single value that isn't an array rules out this form for the whole dictionary, not
        // just for its side. The check is also what lets get() be dereferenced below without a
        // null test. An empty dictionary passes it and gives no sides.
        const bool allArrays = std::all_of(bySide->begin(), bySide->end(),
                                           [](const std::pair<const std::string, DefaultsValue>& entry) {
                                               return entry.second.is<DefaultsValue::Array>();
                                           });
        if (allArrays) {
            for (const auto& [key, value] : *bySide) {
                // An unknown side name is skipped with its panes. A known side gets an entry even
                // when none of its panes decode, so a side can be present with an empty vector.
                if (const auto side = tabPositionFromText(key))
                    sides[*side] = decodePanes(*value.get<DefaultsValue::Array>(), context);
            }
            return sides;
        }
    }
    // The older form: one array; each pane names its side.
    if (const auto flat = dictionaryEntry<std::vector<Dictionary>>(dictionary, "panes")) {
        // A side enters the map only once a pane decodes for it. Panes stored as left, right, left
        // give the left side the first and third, in that order.
        for (const auto& paneDictionary : *flat) {
            if (auto pane = SavedPane::fromDictionary(paneDictionary, context))
                sides[pane->position].push_back(std::move(*pane));
        }
    }
    return sides;
}

std::map<TabPosition, std::int64_t> decodeActiveTabs(const Dictionary& dictionary) {
    std::map<TabPosition, std::int64_t> activeTabs;
    if (const auto bySide = dictionaryEntry<Dictionary>(dictionary, "activeTabs")) {
        for (const auto& [key, value] : *bySide) {
            const auto side = tabPositionFromText(key);
            const auto index = DefaultsConversion<std::int64_t>::from(value);
            if (side && index)
                activeTabs[*side] = *index;
        }
    }
    // Applies only when no entry decoded at all: with just "right" stored as 2, the map holds
    // right alone and gets no entry for left.
    if (activeTabs.empty())
        activeTabs = {{TabPosition::left, 0}, {TabPosition::right, 0}};
    return activeTabs;
}

} // namespace

TovraState::WindowState TovraState::WindowState::fromDictionary(const Dictionary& dictionary,
                                                                const StateContext& context) {
    WindowState state;
    state.x = dictionaryEntry<double>(dictionary, "x").value_or(-1);
    state.y = dictionaryEntry<double>(dictionary, "y").value_or(-1);
    state.width = dictionaryEntry<double>(dictionary, "width").value_or(-1);
    state.height = dictionaryEntry<double>(dictionary, "height").value_or(-1);
    state.isFullScreen = dictionaryEntry<bool>(dictionary, "isFullScreen").value_or(false);
    state.separatorPosition = dictionaryEntry<std::int64_t>(dictionary, "separatorPosition").value_or(50);
    // An empty optional compares unequal to the text, so a missing value means left, as does any
    // text other than "right".
    state.activePosition = dictionaryEntry<std::string>(dictionary, "activePosition") == "right"
                               ? TabPosition::right
                               : TabPosition::left;
    state.panes = decodeSides(dictionary, context);
    state.activeTabs = decodeActiveTabs(dictionary);
    return state;
}

// Both panes share the one FilePointer and start with the same configured columns and ordering.
// The configuration pointer is dereferenced without a test, so the context must hold one. Window
// fields not assigned here stay as WindowState's construction leaves them, not at the fallbacks of
// fromDictionary().
TovraState::WindowState TovraState::WindowState::withPointer(std::shared_ptr<const FilePointer> pointer,
                                                             const StateContext& context) {
    const Configuration& configuration = *context.configuration;
    const auto pane = [&](std::string id, TabPosition position) {
        SavedPane state;
        state.id = std::move(id);
        state.position = position;
        // Copied rather than moved: the lambda runs twice, and a move would leave the right pane
        // without a pointer.
        state.ptr = pointer;
        state.showHiddenFiles = configuration.get(TableDefaultConfiguration::showHiddenFiles());
        state.columns = configuration.get(TableDefaultConfiguration::columns());
        state.orderingColumn = configuration.get(TableDefaultOrderingConfiguration::column());
        state.orderingIsAscending = configuration.get(TableDefaultOrderingConfiguration::isAscending());
        state.orderingShowFoldersOnTop =
            configuration.get(TableDefaultOrderingConfiguration::showFoldersOnTop());
        return state;
    };
    WindowState state;
    state.panes[TabPosition::left].push_back(pane("left", TabPosition::left));
    state.panes[TabPosition::right].push_back(pane("right", TabPosition::right));
    return state;
}

TovraState::WindowState TovraState::WindowState::makeDefault(const StateContext& context) {
    return withPointer(SavedPane::defaultLocation(context), context);
}

// A side with no panes is written as an empty array, which decodeSides() turns back into a side
// with no panes.
TovraState::Dictionary TovraState::WindowState::toDictionary() const {
    Dictionary sides;
    for (const auto& [side, states] : panes) {
        DefaultsValue::Array array;
        for (const auto& pane : states)
            array.emplace_back(pane.toDictionary());
        sides.emplace(std::string(rawText(side)), std::move(array));
    }
    // An empty map is stored as an empty dictionary, which decodeActiveTabs() reads back as index
    // 0 for both sides.
    Dictionary tabs;
    for (const auto& [side, index] : activeTabs)
        tabs.emplace(std::string(rawText(side)), index);
    return {
        {"x", x},
        {"y", y},
        {"width", width},
        {"height", height},
        {"isFullScreen", isFullScreen},
        {"separatorPosition", separatorPosition},
        {"activePosition", activePosition == TabPosition::right ? "right" : "left"},
        {"panes", std::move(sides)},
        {"activeTabs", std::move(tabs)},
    };
}

} // namespace tovra
