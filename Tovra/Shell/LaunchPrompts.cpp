/*
 * Keeps one process-wide set of prompts behind a function-local static, which is created at its
 * first use, so installing works at any point of start-up.
 */
#include "Tovra/Shell/LaunchPrompts.h"

#include <QDebug>

namespace tovra {
namespace {

class NoPrompts final : public LaunchPrompts {
public:
    void showTutorial() override { qInfo("tovra: the tutorial is not available"); }
    void showSupportPrompt() override {}
};

std::shared_ptr<LaunchPrompts>& current() {
    static std::shared_ptr<LaunchPrompts> prompts = std::make_shared<NoPrompts>();
    return prompts;
}

} // namespace

std::shared_ptr<LaunchPrompts> LaunchPrompts::installed() {
    return current();
}

void LaunchPrompts::install(std::shared_ptr<LaunchPrompts> prompts) {
    // Installing null puts the silent set back.
    current() = prompts ? std::move(prompts) : std::make_shared<NoPrompts>();
}

} // namespace tovra
