/*
 * Follows one hold of FontsReady through a shared log. Work asked for before the hold runs at
 * once; work asked for during it waits for release(), which runs the wait callback first and the
 * held work after it.
 */
#include "Tovra/UI/FontsReady.h"

#include <QObject>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace tovra {
namespace {

TEST(FontsReadyTest, HeldWorkRunsAfterTheWaitInTheOrderAskedUnlessItsContextIsGone) {
    std::string log;
    FontsReady::whenReady(nullptr, [&] { log += "at once;"; });
    EXPECT_TRUE(FontsReady::ready());

    QObject kept;
    auto gone = std::make_unique<QObject>();
    FontsReady::hold([&] { log += "wait;"; });
    EXPECT_FALSE(FontsReady::ready());
    FontsReady::whenReady(&kept, [&] {
        log += "first;";
        // Asked while the held work runs: the hold has ended.
        FontsReady::whenReady(nullptr, [&] { log += "nested;"; });
    });
    FontsReady::whenReady(gone.get(), [&] { log += "gone;"; });
    FontsReady::whenReady(nullptr, [&] { log += "second;"; });
    // Destroying the context before the release drops its callback, so "gone;" does not reach the
    // log.
    gone.reset();
    EXPECT_EQ(log, "at once;");

    FontsReady::release();
    EXPECT_TRUE(FontsReady::ready());
    EXPECT_EQ(log, "at once;wait;first;nested;second;");
    FontsReady::release();
    EXPECT_EQ(log, "at once;wait;first;nested;second;") << "a second release runs nothing";
}

} // namespace
} // namespace tovra
