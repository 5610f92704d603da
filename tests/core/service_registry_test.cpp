#include "core/service_registry.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

struct Closable {
    int* closes;
    void close() { ++*closes; }
};

struct Plain {
    int value = 7;
};

class ServiceRegistryTest : public test::TempHomeTest {
protected:
    ServiceRegistry& registry = ServiceRegistry::instance();
};

TEST_F(ServiceRegistryTest, FindOnAbsentTypeIsNullAndGetThrows)
{
    EXPECT_EQ(registry.find<Plain>(), nullptr);
    EXPECT_FALSE(registry.isRegistered<Plain>());
    EXPECT_THROW(registry.get<Plain>(), ServiceMissingError);
}

TEST_F(ServiceRegistryTest, PermanentServiceIsFoundAndCannotBeRemoved)
{
    int closes = 0;
    registry.registerPermanent(std::make_shared<Closable>(Closable{&closes}));
    EXPECT_NE(registry.find<Closable>(), nullptr);
    EXPECT_THROW(registry.remove<Closable>(), std::logic_error);
    registry.removeScope(QStringLiteral("/products"));
    EXPECT_NE(registry.find<Closable>(), nullptr);
    EXPECT_EQ(closes, 0);
}

TEST_F(ServiceRegistryTest, ScopedRegistrationIsClosedWhenItsScopeIsRemoved)
{
    int closes = 0;
    registry.registerScoped(QStringLiteral("/users"), std::make_shared<Closable>(Closable{&closes}));
    registry.registerScoped(QStringLiteral("/users"), std::make_shared<Plain>());
    EXPECT_EQ(registry.get<Plain>().value, 7);

    registry.removeScope(QStringLiteral("/users"));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(registry.find<Closable>(), nullptr);
    EXPECT_EQ(registry.find<Plain>(), nullptr);

    // Opening the scope again gets a fresh object.
    registry.registerScoped(QStringLiteral("/users"), std::make_shared<Closable>(Closable{&closes}));
    registry.remove<Closable>();
    EXPECT_EQ(closes, 2);
}

TEST_F(ServiceRegistryTest, SecondRegistrationOfOneTypeIsRefused)
{
    registry.registerPermanent(std::make_shared<Plain>());
    EXPECT_THROW(registry.registerPermanent(std::make_shared<Plain>()), std::logic_error);
}

TEST_F(ServiceRegistryTest, RegistrationOrderIsRecorded)
{
    int closes = 0;
    registry.registerPermanent(std::make_shared<Plain>());
    registry.registerPermanent(std::make_shared<Closable>(Closable{&closes}));
    const std::vector<std::type_index> expected{typeid(Plain), typeid(Closable)};
    EXPECT_EQ(registry.registrationOrder(), expected);
}

} // namespace
} // namespace zavod
