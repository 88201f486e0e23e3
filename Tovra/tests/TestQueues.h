#pragma once

#include "Platform/Dispatch/DispatchQueue.h"

#include <thread>
#include <utility>
#include <vector>

namespace tovra::test::panes {

// Keeps items until the test runs them, on the test's (main) thread.
class HeldQueue final : public platform::DispatchQueue {
public:
    std::vector<platform::WorkItem> items;

    void async(platform::WorkItem item) override { items.push_back(std::move(item)); }
    std::string label() const override { return "held"; }
    // Runs the items held now (not those they queue in turn); the number run.
    std::size_t runAll() {
        auto now = std::exchange(items, {});
        for (auto& item : now)
            item();
        return now.size();
    }
};

// Runs each item on a thread of its own and waits for it: work off the main thread, finished on return.
class JoinedThreadQueue final : public platform::DispatchQueue {
public:
    void async(platform::WorkItem item) override {
        std::thread([&] { platform::runWorkItem(item); }).join();
    }
    std::string label() const override { return "joined"; }
};

} // namespace tovra::test::panes
