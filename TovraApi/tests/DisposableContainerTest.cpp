/*
 * Checks when disposable containers dispose of their items, in which order, and what happens when
 * an item fails. DisposalLog hands out items that write their name into a shared list, so the list
 * shows both the order and the number of disposals. The mutable container accepts items and blocks
 * even after a dispose, while the locked one takes its items at construction and refuses more.
 * Destroying either container disposes of what is still pending. The last two tests run the same
 * failure checks on both kinds.
 */
#include "Platform/Log/Log.h"
#include "TovraApi/Errors/GenericErrors.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/Util/LockedDisposableContainer.h"
#include "TovraApi/Util/MutableDisposableContainer.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovra {
namespace {

// Disposables that write their name into a shared log each time they are disposed.
class DisposalLog {
public:
    // failure: what dispose() throws after writing the name.
    std::shared_ptr<Disposable> item(std::string name, std::optional<TovraError> failure = std::nullopt) {
        // The item gets a share of the list, not a reference to this object, so it can still write
        // while its container is being destroyed.
        return std::make_shared<Item>(std::move(name), m_log, std::move(failure));
    }
    const std::vector<std::string>& entries() const { return *m_log; }

private:
    struct Item : Disposable {
        Item(std::string name, std::shared_ptr<std::vector<std::string>> log,
             std::optional<TovraError> failure)
            : name(std::move(name)), log(std::move(log)), failure(std::move(failure)) {}
        void dispose() override {
            // The name is written before the throw, so a failing item still shows up in the list.
            log->push_back(name);
            if (failure)
                throw *failure;
        }
        std::string name;
        std::shared_ptr<std::vector<std::string>> log;
        std::optional<TovraError> failure;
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
        // A disposed container can be used again: the next dispose handles C alone, since A and B
        // were let go by the first one.
        container.add(log.item("C"));
        container.dispose();
        EXPECT_EQ(log.entries(), (Names{"A", "B", "C"}));
        // Nothing disposes of D explicitly, so it is left to the destructor at the end of this
        // block.
        container.add(log.item("D"));
    }
    EXPECT_EQ(log.entries(), (Names{"A", "B", "C", "D"})); // at release
}

TEST(MutableDisposableContainerTest, ReleaseWithoutDisposeDisposesEverything) {
    DisposalLog log;
    {
        // Leaving the block drops the last owner, which destroys the container and thereby
        // disposes of both items.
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
        // The block changes the container while dispose is going through it. The new item is not
        // handled in the same pass, so the list is still empty after dispose, and the destructor
        // picks it up at the end of the scope.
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
        // A second dispose, and the destructor after it, must find nothing left to do.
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
    // Written as try and catch instead of EXPECT_THROW because the thrown error is compared too.
    try {
        container.add(log.item("B"));
        ADD_FAILURE() << "add accepted";
    } catch (const TovraError& error) {
        EXPECT_EQ(error, GenericErrors::unsupported());
    }
    // The overload that takes a block is refused in the same way as the one for items.
    EXPECT_THROW(container.add([] {}), TovraError);
    container.dispose();
    EXPECT_EQ(log.entries(), (Names{"A"}));
}

// Both containers, made holding the given items.
struct ContainerKind {
    const char* what;
    std::function<std::unique_ptr<DisposableContainer>(std::vector<std::shared_ptr<Disposable>>)> make;
};

const ContainerKind containerKinds[] = {
    {"mutable",
     [](std::vector<std::shared_ptr<Disposable>> items) -> std::unique_ptr<DisposableContainer> {
         auto container = std::make_unique<MutableDisposableContainer>();
         for (auto& item : items)
             container->add(std::move(item));
         return container;
     }},
    {"locked",
     [](std::vector<std::shared_ptr<Disposable>> items) -> std::unique_ptr<DisposableContainer> {
         // The locked container has no later chance to receive items, so it takes the whole list
         // here.
         return std::make_unique<LockedDisposableContainer>(std::move(items));
     }},
};

TEST(DisposableContainerTest, AFailingItemStopsNoneOfTheOthersAndTheFirstFailureIsThrown) {
    // The two errors differ so that the test can tell which one is thrown and which one is logged.
    const TovraError first = POSIXErrors::of<EBUSY>();
    const TovraError second = POSIXErrors::of<EIO>();
    for (const auto& kind : containerKinds) {
        SCOPED_TRACE(kind.what);
        // Made anew for each kind, so that a message logged by one container cannot satisfy the
        // check for the other.
        platform::ScopedLogCapture capture;
        DisposalLog log;
        // B throws first, yet C, D and E are still disposed of. D's failure is logged, and B's is
        // thrown once the pass is over.
        auto container = kind.make(
            {log.item("A"), log.item("B", first), log.item("C"), log.item("D", second), log.item("E")});
        try {
            container->dispose();
            ADD_FAILURE() << "dispose() hid the failure";
        } catch (const TovraError& error) {
            EXPECT_EQ(error, first);
        }
        EXPECT_EQ(log.entries(), (Names{"A", "B", "C", "D", "E"}));
        EXPECT_TRUE(capture.sink().contains(second.localizedDescription())); // the later one is logged

        container->dispose();
        // Runs the destructor, which must not repeat the items, including the two that failed.
        container.reset();
        EXPECT_EQ(log.entries(), (Names{"A", "B", "C", "D", "E"})); // each disposed once
    }
}

TEST(DisposableContainerTest, ReleaseLogsAFailureInsteadOfStoppingTheProcess) {
    for (const auto& kind : containerKinds) {
        SCOPED_TRACE(kind.what);
        platform::ScopedLogCapture capture;
        DisposalLog log;
        // The container is destroyed without a dispose, so the failure arises inside a destructor.
        // An exception that leaves a destructor normally ends the process, so here it has to be
        // caught and logged.
        kind.make({log.item("A"), log.item("B", GenericErrors::interrupted()), log.item("C")}).reset();
        EXPECT_EQ(log.entries(), (Names{"A", "B", "C"}));
        EXPECT_TRUE(capture.sink().contains(GenericErrors::interrupted().localizedDescription()));
    }
}

} // namespace
} // namespace tovra
