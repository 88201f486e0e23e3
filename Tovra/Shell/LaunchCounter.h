#pragma once

#include <chrono>
#include <functional>

namespace tovra {

// Counts launches in the user defaults for the tutorial and the support prompt: the first launch shows
// the tutorial; later launches count "core.patreonLaunches" up, and when it is a positive multiple of 3
// show the support prompt instead (its answers rewrite the counter). A negative counter is switched off.
namespace LaunchCounter {

inline constexpr auto promptDelay = std::chrono::seconds(1);

struct Prompts {
    std::function<void()> tutorial;
    std::function<void()> supportPrompt;
};

// Counts this launch; the chosen prompt runs on the main queue promptDelay later.
void count(const Prompts& prompts);

} // namespace LaunchCounter

} // namespace tovra
