#pragma once

#include "Tovra/State/WindowState.h"

#include <QRect>
#include <QSize>
#include <optional>
#include <vector>

namespace tovra {

// Where a new main window goes on the screen. Frames are in Qt's global coordinates (y grows downwards).
namespace MainWindowFrame {

// What placing a window depends on besides its saved state.
struct Placement {
    // The frame of the main window opened last, when one is open.
    std::optional<QRect> lastWindowFrame;
    // The area of the screen the window opens on (without panels); none when there is no screen.
    std::optional<QRect> screen;
    QSize minimumSize{200, 200};
};

// The offset of each further window from the one opened last.
inline constexpr int cascadeOffset = 20;
// The share of the screen a window without a saved size takes.
inline constexpr double defaultScreenShare = 0.6;

// The frame for a window opened from the state:
// - without a saved position (x or y is -1) and with a window open: that window's frame moved down and
//   right by cascadeOffset, size included;
// - else the saved size raised to the minimum size, or without one 60 % of the screen (600 × 400 without a
//   screen);
// - without a saved position centred on the screen; with one, the frame is kept whole inside the screen
//   (shrunk to it when larger, moved in when it sticks out on any edge).
QRect initialFrame(const TovraState::WindowState& state, const Placement& placement);

// The screen a window opened from the state belongs on: the one that holds the saved position, else the
// first (the primary screen). None without screens.
std::optional<QRect> screenFor(const TovraState::WindowState& state, const std::vector<QRect>& screens);

} // namespace MainWindowFrame

} // namespace tovra
