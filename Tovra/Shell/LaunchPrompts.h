#pragma once

#include <memory>

namespace tovra {

// The windows a launch may bring up after start-up: the tutorial on the first launch, the support prompt
// now and then. The help windows install theirs; until then nothing is shown.
class LaunchPrompts {
public:
    virtual ~LaunchPrompts() = default;
    virtual void showTutorial() = 0;
    virtual void showSupportPrompt() = 0;

    // The installed prompts; never null (a set that shows nothing by default).
    static std::shared_ptr<LaunchPrompts> installed();
    static void install(std::shared_ptr<LaunchPrompts> prompts);
};

} // namespace tovra
