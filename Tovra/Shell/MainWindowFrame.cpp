/*
 * Turns a saved window state into a frame in steps: cascade from the last window if no position
 * was saved, otherwise choose a size, then centre it or fit it to the screen. Saved values pass
 * through frameCoordinate() before they become integers, so odd stored numbers cannot overflow the
 * arithmetic.
 */
#include "Tovra/Shell/MainWindowFrame.h"

#include <algorithm>
#include <cmath>

namespace tovra {

namespace {

bool hasSavedPosition(const TovraState::WindowState& state) {
    return state.x != -1 && state.y != -1;
}

// A coordinate from the stored form, which may hold fractions or values no screen has.
int frameCoordinate(double value) {
    if (!std::isfinite(value))
        return 0;
    // Clamped before rounding, so the result fits an int: 1e12 becomes 1000000.
    return int(std::lround(std::clamp(value, -1.0e6, 1.0e6)));
}

} // namespace

QRect MainWindowFrame::initialFrame(const TovraState::WindowState& state, const Placement& placement) {
    if (!hasSavedPosition(state) && placement.lastWindowFrame)
        return placement.lastWindowFrame->translated(cascadeOffset, cascadeOffset);

    QSize size;
    // Both sides must be saved; if either is -1, the other is ignored too.
    if (state.width != -1 && state.height != -1) {
        size = QSize(frameCoordinate(state.width), frameCoordinate(state.height))
                   .expandedTo(placement.minimumSize);
    } else if (placement.screen) {
        size = QSize(int(placement.screen->width() * defaultScreenShare),
                     int(placement.screen->height() * defaultScreenShare));
    } else {
        size = QSize(600, 400);
    }

    if (!hasSavedPosition(state)) {
        if (!placement.screen)
            return QRect(QPoint(0, 0), size);
        const QRect& screen = *placement.screen;
        // On a 1920 × 1080 screen at (0, 0) the default size is 1152 × 648, placed at (384, 216).
        return QRect(QPoint(screen.x() + (screen.width() - size.width()) / 2,
                            screen.y() + (screen.height() - size.height()) / 2),
                     size);
    }

    QRect frame(QPoint(frameCoordinate(state.x), frameCoordinate(state.y)), size);
    if (!placement.screen)
        return frame;
    const QRect& screen = *placement.screen;
    // Shrinking comes first: with a frame larger than the screen, the upper bound of the clamps
    // below would fall under the lower one, which std::clamp does not allow.
    frame.setSize(frame.size().boundedTo(screen.size()));
    // A frame 800 wide saved at x = 1800 on a screen from 0 to 1920 moves to 1120.
    frame.moveLeft(std::clamp(frame.left(), screen.left(), screen.left() + screen.width() - frame.width()));
    frame.moveTop(std::clamp(frame.top(), screen.top(), screen.top() + screen.height() - frame.height()));
    return frame;
}

std::optional<QRect> MainWindowFrame::screenFor(const TovraState::WindowState& state,
                                                const std::vector<QRect>& screens) {
    if (screens.empty())
        return std::nullopt;
    if (hasSavedPosition(state)) {
        const QPoint position(frameCoordinate(state.x), frameCoordinate(state.y));
        for (const auto& screen : screens) {
            // Only the top-left corner decides. If no screen holds it, the first one is used and
            // initialFrame() moves the frame inside.
            if (screen.contains(position))
                return screen;
        }
    }
    return screens.front();
}

} // namespace tovra
