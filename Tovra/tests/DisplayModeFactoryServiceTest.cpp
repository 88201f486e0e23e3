/*
 * Checks how a display mode id is resolved to a factory and how the service is found through a
 * context by its type. A typed getService call ends in the override below, which looks in a map;
 * the service found then answers factory(id), with the table factory for ids it does not accept.
 * Factory ids are compared to check the mapping, pointers to check sharing.
 */
#include "Tovra/ListView/DisplayModeFactoryService.h"

#include "TovraApi/Plugins/GlobalContext.h"

#include <gtest/gtest.h>
#include <map>

namespace tovra {
namespace {

// The using declaration keeps the base class's typed getService visible; the override below would
// otherwise hide it by name and getService<T>() would not compile.
class ServiceContext final : public GlobalContext {
public:
    using GlobalContext::getService;
    std::shared_ptr<Configuration> configuration() const override { return nullptr; }
    std::shared_ptr<ActionRepository> actionRepository() const override { return nullptr; }
    std::shared_ptr<AsyncTaskQueue> taskQueue() const override { return nullptr; }
    std::shared_ptr<Metrics> metrics() const override { return nullptr; }
    std::shared_ptr<Service> getService(std::type_index type) const override {
        const auto found = services.find(type);
        return found == services.end() ? nullptr : found->second;
    }
    std::map<std::type_index, std::shared_ptr<Service>> services;
};

TEST(DisplayModeFactoryServiceTest, FoundByItsType) {
    ServiceContext context;
    const auto service = std::make_shared<DisplayModeFactoryService>();
    context.services[typeid(DisplayModeFactoryService)] = service;
    EXPECT_EQ(context.getService<DisplayModeFactoryService>(), service);
    EXPECT_EQ(context.getService<DisplayModeFactoryService>()->factory("4columns")->id(), "4column");
}

TEST(DisplayModeFactoryServiceTest, IdsGiveTheirFactories) {
    const DisplayModeFactoryService service;
    struct Case {
        const char* id;
        const char* factoryId;
    };
    // The plural is accepted from two columns up, but "1columns" falls back to the table, as do 0
    // and 6 columns, another letter case and a trailing space.
    const Case cases[] = {
        {"1column", "1column"}, {"2column", "2column"}, {"3columns", "3column"}, {"5columns", "5column"},
        {"table", "table"},     {"1columns", "table"},  {"", "table"},           {"Table", "table"},
        {"2Column", "table"},   {"6column", "table"},   {"0column", "table"},    {"3column ", "table"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(service.factory(c.id)->id(), c.factoryId) << c.id;
}

TEST(DisplayModeFactoryServiceTest, TableFactoryIsSharedMultiColumnFactoriesAreNew) {
    const DisplayModeFactoryService service;
    const auto table = service.factory("table");
    EXPECT_EQ(service.factory("table"), table);
    EXPECT_EQ(service.factory("Table"), table);
    EXPECT_EQ(service.factory("1columns"), table);

    const auto first = service.factory("2column");
    const auto second = service.factory("2column");
    EXPECT_NE(first, second);
    EXPECT_EQ(first->id(), second->id());
    // The cast gives access to columnCount(), which shows that the 2 of the id reached the
    // factory. ASSERT ends the test before a null pointer could be used.
    const auto* multi = dynamic_cast<MultiColumnDisplayModeFactory*>(first.get());
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->columnCount(), 2);
}

} // namespace
} // namespace tovra
