/*
 * Checks when a cached value runs its block again, by counting the runs. Each computed text
 * carries the number of its run, so "computed 2" proves a second computation and not just a
 * changed value. Counters passed as dependencies mark the value as out of date, and the next read
 * does the work.
 */
#include "TovraApi/Util/CachedValue.h"

#include "TovraApi/Util/SimpleCounter.h"

#include <gtest/gtest.h>
#include <string>

namespace tovra {
namespace {

// A value that counts the calls of its block.
class CachedValueTest : public testing::Test {
protected:
    CachedValue<std::string> make(std::vector<std::shared_ptr<const Counter>> dependencies) {
        // The block captures the fixture, so a value made here must not outlive the test.
        return CachedValue<std::string>(std::move(dependencies),
                                        [this] { return "computed " + std::to_string(++computations); });
    }

    std::shared_ptr<SimpleCounter> first = std::make_shared<SimpleCounter>();
    std::shared_ptr<SimpleCounter> second = std::make_shared<SimpleCounter>();
    int computations = 0;
};

TEST_F(CachedValueTest, ComputesAgainOnlyAfterACounterChanges) {
    auto cached = make({first});
    EXPECT_EQ(cached.value(), "computed 1");
    EXPECT_EQ(cached.value(), "computed 1");
    first->inc();
    EXPECT_EQ(cached.value(), "computed 2");
    EXPECT_EQ(computations, 2);
}

TEST_F(CachedValueTest, WrittenValueStaysUntilACounterChanges) {
    auto cached = make({first});
    cached.setValue("written");
    EXPECT_EQ(cached.value(), "written");
    // Writing a value counts as bringing it up to date, so the block hasn't run at all until the
    // counter moves.
    EXPECT_EQ(computations, 0);
    first->inc();
    EXPECT_EQ(cached.value(), "computed 1");
}

TEST_F(CachedValueTest, ChangeInPlaceReadsFirst) {
    auto cached = make({first});
    // The change is applied to the current value, which has to be computed first: "computed 1"
    // becomes "computed 1!" and the block doesn't run again.
    cached.modifyValue([](std::string& value) { value += "!"; });
    EXPECT_EQ(cached.value(), "computed 1!");
    EXPECT_EQ(computations, 1);
}

TEST_F(CachedValueTest, WithoutDependenciesComputesOnce) {
    auto cached = make({});
    cached.value();
    cached.value();
    EXPECT_EQ(computations, 1);
}

TEST_F(CachedValueTest, AnyOfSeveralCountersInvalidates) {
    // Either counter is enough, and one change costs one computation: the last read finds nothing
    // new and stays at 3.
    auto cached = make({first, second});
    cached.value();
    second->inc();
    EXPECT_EQ(cached.value(), "computed 2");
    first->inc();
    EXPECT_EQ(cached.value(), "computed 3");
    EXPECT_EQ(cached.value(), "computed 3");
}

// A counter that can be set back, like a configuration reloaded to an earlier change count.
class SettableCounter final : public Counter {
public:
    std::int64_t counter() const override { return value; }
    std::int64_t value = 0;
};

TEST_F(CachedValueTest, ASingleCounterThatReturnsToItsValueCountsAsUnchanged) {
    auto counter = std::make_shared<SettableCounter>();
    CachedValue<int> cached({counter}, [this] { return ++computations; });
    cached.value();
    // Nothing reads the value while the counter is at 5, so the next read compares 0 with 0 and
    // keeps the old result.
    counter->value = 5;
    counter->value = 0;
    EXPECT_EQ(cached.value(), 1);
    EXPECT_EQ(computations, 1);
}

} // namespace
} // namespace tovra
