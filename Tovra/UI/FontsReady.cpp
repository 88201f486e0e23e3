/*
 * Keeps one queue for the whole process: hold() makes whenReady() store work instead of running
 * it, and release() waits, ends the hold and runs the stored work in order.
 */
#include "Tovra/UI/FontsReady.h"

#include <QObject>
#include <QPointer>
#include <utility>
#include <vector>

namespace tovra::FontsReady {

namespace {

struct Waiting {
    // Tells work given no context from work whose context died, as the pointer is null in both
    // cases.
    bool bound = false;
    QPointer<const QObject> context;
    std::function<void()> work;
};

struct Hold {
    bool holding = false;
    std::function<void()> wait;
    std::vector<Waiting> waiting;
};

Hold& state() {
    static Hold hold;
    return hold;
}

} // namespace

void whenReady(const QObject* context, std::function<void()> work) {
    Hold& hold = state();
    if (!hold.holding) {
        work();
        return;
    }
    hold.waiting.push_back({context != nullptr, context, std::move(work)});
}

void hold(std::function<void()> wait) {
    Hold& hold = state();
    hold.holding = true;
    hold.wait = std::move(wait);
}

void release() {
    Hold& hold = state();
    if (!hold.holding)
        return;
    // The hold still stands during the wait, so work asked for meanwhile joins the queue.
    if (const auto wait = std::exchange(hold.wait, nullptr))
        wait();
    hold.holding = false;
    // Work that asks for more while it runs finds the hold ended and runs at once.
    for (const Waiting& waiting : std::exchange(hold.waiting, {}))
        if (!waiting.bound || waiting.context)
            waiting.work();
}

bool ready() {
    return !state().holding;
}

} // namespace tovra::FontsReady
