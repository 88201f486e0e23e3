#include "TovraApi/Errors/GenericErrors.h"
#include "TovraApi/Util/LockedDisposableContainer.h"
#include "TovraApi/Util/MutableDisposableContainer.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace tovra {
namespace {

// Disposables that write their name into a shared log each time they are disposed.
class DisposalLog {
public:
    std::shared_ptr<Disposable> item(std::string name) {
        return std::make_shared<Item>(std::move(name), m_log);
    }
    const std::vector<std::string>& entries() const { return *m_log; }

private:
    struct Item : Disposable {
        Item(std::string name, std::shared_ptr<std::vector<std::string>> log)
            : name(std::move(name)), log(std::move(log)) {}
        void dispose() override { log->push_back(name); }
        std::string name;
        std::shared_ptr<std::vector<std::string>> log;
    };
    std::shared_ptr<std::vector<std::string>> m_log = std::make_shared<std::vector<std::string>>();
};

using Names = std::vector<std::string>;

TEST(MutableDisposableContainerTest, DisposesInOrderOnceAndWhatCameLater) {
    DisposalLog log;
    {
        MutableDisposableContainer container;
        container.add(log.item("A"));
        container.add(log.item("B"));
        container.dispose();
        EXPECT_EQ(log.entries(), (Names{"A", "B"}));
        container.dispose();
        EXPECT_EQ(log.entries(), (Names{"A", "B"}));
        container.add(log.item("C"));
        container.dispose();
        EXPECT_EQ(log.entries(), (Names{"A", "B", "C"}));
        container.add(log.item("D"));
    }
    EXPECT_EQ(log.entries(), (Names{"A", "B", "C", "D"})); // at release
}

TEST(MutableDisposableContainerTest, ReleaseWithoutDisposeDisposesEverything) {
    DisposalLog log;
    {
        auto container = std::make_shared<MutableDisposableContainer>();
        container->add(log.item("A"));
        container->add(log.item("B"));
    }
    EXPECT_EQ(log.entries(), (Names{"A", "B"}));
}

TEST(MutableDisposableContainerTest, BlockRunsOnceAtDispose) {
    int runs = 0;
    MutableDisposableContainer container;
    container.add([&] { ++runs; });
    EXPECT_EQ(runs, 0);
    container.dispose();
    container.dispose();
    EXPECT_EQ(runs, 1);
}

TEST(MutableDisposableContainerTest, AnItemAddedWhileDisposingIsNotLost) {
    DisposalLog log;
    auto late = log.item("late");
    {
        MutableDisposableContainer container;
        container.add([&] { container.add(late); });
        container.dispose();
        EXPECT_TRUE(log.entries().empty());
    }
    EXPECT_EQ(log.entries(), (Names{"late"}));
}

TEST(LockedDisposableContainerTest, DisposesItsItemsExactlyOnce) {
    DisposalLog log;
    {
        LockedDisposableContainer container({log.item("A"), log.item("B")});
        container.dispose();
        EXPECT_EQ(log.entries(), (Names{"A", "B"}));
        container.dispose();
    }
    EXPECT_EQ(log.entries(), (Names{"A", "B"}));

    DisposalLog released;
    { LockedDisposableContainer container({released.item("A")}); }
    EXPECT_EQ(released.entries(), (Names{"A"}));
}

TEST(LockedDisposableContainerTest, AddingIsRefusedAndChangesNothing) {
    DisposalLog log;
    LockedDisposableContainer container({log.item("A")});
    try {
        container.add(log.item("B"));
        ADD_FAILURE() << "add accepted";
    } catch (const TovraError& error) {
        EXPECT_EQ(error, GenericErrors::unsupported());
    }
    EXPECT_THROW(container.add([] {}), TovraError);
    container.dispose();
    EXPECT_EQ(log.entries(), (Names{"A"}));
}

} // namespace
} // namespace tovra
