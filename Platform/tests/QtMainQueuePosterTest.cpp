/*
 * Posts a hundred blocks to the main queue from a worker and checks that Qt's event loop runs them
 * on the main thread in the order posted. The last block ends the loop.
 */
#include "Platform/Qt/QtMainQueuePoster.h"

#include "Platform/Dispatch/GlobalQueue.h"
#include "Platform/Dispatch/MainQueue.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

using namespace platform;

TEST(QtMainQueuePosterTest, ItemsPostedFromAnyThreadRunInTheQtEventLoop) {
    int argc = 1;
    char name[] = "PlatformTests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    installQtMainQueuePoster();

    std::vector<int> order;
    globalQueue().async([&] {
        for (int i = 0; i < 100; ++i)
            mainQueue().async([&, i] {
                EXPECT_TRUE(MainQueue::isMainThread());
                // Needs no lock, as the blocks run on the main thread.
                order.push_back(i);
                if (i == 99)
                    QCoreApplication::quit();
            });
    });
    // Ends a stuck loop after ten seconds with code 1, which the check on code reports.
    QTimer::singleShot(10000, &app, [] { QCoreApplication::exit(1); });
    const int code = QCoreApplication::exec();
    MainQueue::shared().installPoster(nullptr);

    EXPECT_EQ(code, 0);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
}
