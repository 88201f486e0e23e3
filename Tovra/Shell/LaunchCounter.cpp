/*
 * Decides at each launch whether a prompt is due, and delays it with a timer. The first launch
 * only sets its flag and leaves the counter alone.
 */
#include "Tovra/Shell/LaunchCounter.h"

#include "Platform/Dispatch/MainTimers.h"
#include "Tovra/State/TovraState.h"

namespace tovra {
namespace LaunchCounter {

void count(const Prompts& prompts) {
    if (!TovraState::launchedBefore().value()) {
        TovraState::launchedBefore().setValue(true);
        if (prompts.tutorial)
            platform::runAfter(promptDelay, prompts.tutorial);
        return;
    }
    const auto launches = TovraState::supportPromptLaunches().value();
    // From 0, three launches raise the counter to 3 and the next one prompts. This branch leaves
    // the counter at 3.
    if (launches >= 1 && launches % 3 == 0) {
        if (prompts.supportPrompt)
            platform::runAfter(promptDelay, prompts.supportPrompt);
    } else if (launches >= 0) {
        TovraState::supportPromptLaunches().setValue(launches + 1);
    }
}

} // namespace LaunchCounter
} // namespace tovra
