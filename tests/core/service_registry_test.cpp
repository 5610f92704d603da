/*
 * Checks the registry that holds the application's shared objects, keyed by type. A permanent
 * service stays until shutdown, while a scoped one ends with its scope or by removal; ending one
 * calls its close step, if it has one, and then lets go of the object. Lookups also work through
 * interfaces a service names, and where several scopes hold one type the newest is found. The
 * helper types count or log their closing, so the tests can check both that it happens and in what
 * order.
 */
#include "core/service_registry.h"
#include "support/test_environment.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Counts into an integer owned by the test, so the number can still be read when the object no
// longer exists.
struct Closable {
    int* closes;
    void close() { ++*closes; }
};

// Has no close step, which shows that the registry also accepts and removes types without one.
struct Plain {
    int value = 7;
};

// Writes "close <name>" and "gone <name>" to a shared log, and on close what it still finds.
template <int N> struct Probe {
    // The number in the template makes each Probe a type of its own; several services of one type
    // could not be permanent side by side.
    Probe(QStringList* log, QString name, std::function<QString()> looksAround = {})
        : log(log)
        , name(std::move(name))
        , looksAround(std::move(looksAround))
    {
    }
    ~Probe() { log->append(u"gone "_s + name); }
    // A copy would write its own "gone" line on destruction and spoil the order being checked.
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // The function is optional, and calling an empty std::function throws, so it is tested first.
    void close() { log->append(u"close "_s + name + (looksAround ? looksAround() : QString())); }

    QStringList* log;
    QString name;
    std::function<QString()> looksAround;
};

struct Sink {
    virtual ~Sink() = default;
    virtual int answer() const = 0;
};

// Takes up room in front of the second base class, which moves that base away from the start of
// the object.
struct Padding {
    virtual ~Padding() = default;
    int bytes[4] = {};
};

// Sink sits after another base, so the address as a Sink differs from the object's.
struct SinkService : Padding, Sink {
    using ServiceInterfaces = std::tuple<Sink>;
    int answer() const override { return 42; }
};

struct OtherSinkService : Sink {
    using ServiceInterfaces = std::tuple<Sink>;
    int answer() const override { return 7; }
};

class ServiceRegistryTest : public test::TempHomeTest {
protected:
    // The one instance of the process, not a fresh one for each test. The first test below
    // therefore counts on finding it without a Plain.
    ServiceRegistry& registry = ServiceRegistry::instance();
};

TEST_F(ServiceRegistryTest, FindOnAbsentTypeIsNullAndGetThrows)
{
    EXPECT_EQ(registry.find<Plain>(), nullptr);
    EXPECT_FALSE(registry.isRegistered<Plain>());
    // A lookup that returns a reference cannot report absence, so it throws where find gives null.
    EXPECT_THROW(registry.get<Plain>(), ServiceMissingError);
}

TEST_F(ServiceRegistryTest, PermanentServiceIsFoundAndCannotBeRemoved)
{
    int closes = 0;
    registry.registerPermanent(std::make_shared<Closable>(Closable{&closes}));
    EXPECT_NE(registry.find<Closable>(), nullptr);
    EXPECT_THROW(registry.remove<Closable>(), std::logic_error);
    // Ending a scope touches only what was registered under it, so the permanent service is
    // neither removed nor closed.
    registry.removeScope(QStringLiteral("/products"));
    EXPECT_NE(registry.find<Closable>(), nullptr);
    EXPECT_EQ(closes, 0);
}

TEST_F(ServiceRegistryTest, ScopedRegistrationIsClosedWhenItsScopeIsRemoved)
{
    int closes = 0;
    // Two types share the scope, and a single removal has to end both.
    registry.registerScoped(QStringLiteral("/users"), std::make_shared<Closable>(Closable{&closes}));
    registry.registerScoped(QStringLiteral("/users"), std::make_shared<Plain>());
    EXPECT_EQ(registry.get<Plain>().value, 7);

    registry.removeScope(QStringLiteral("/users"));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(registry.find<Closable>(), nullptr);
    EXPECT_EQ(registry.find<Plain>(), nullptr);

    // Opening the scope again gets a fresh object.
    registry.registerScoped(QStringLiteral("/users"), std::make_shared<Closable>(Closable{&closes}));
    // Removing by type runs the close step just as ending the scope does, which makes the second
    // close.
    registry.remove<Closable>();
    EXPECT_EQ(closes, 2);
}

TEST_F(ServiceRegistryTest, SecondRegistrationOfOneTypeIsRefused)
{
    registry.registerPermanent(std::make_shared<Plain>());
    // A different object, but the same type. It is the type that counts.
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

TEST_F(ServiceRegistryTest, AScopeMayHoldATypeAnotherScopeHoldsAndTheNewestIsFound)
{
    int closes = 0;
    // The test keeps its own references, so the addresses compared below stay valid after the
    // registry has let go of the objects.
    auto first = std::make_shared<Closable>(Closable{&closes});
    auto second = std::make_shared<Closable>(Closable{&closes});
    registry.registerScoped(u"route:1:/users"_s, first);
    registry.registerScoped(u"route:2:/users"_s, second);
    EXPECT_EQ(registry.find<Closable>(), second.get());

    // Within one scope, or beside a permanent service, a type stays single.
    EXPECT_THROW(registry.registerScoped(u"route:2:/users"_s, std::make_shared<Closable>(Closable{&closes})),
        std::logic_error);
    // A permanent service cannot be hidden by a scoped one of the same type, although one scope
    // can hide another's.
    registry.registerPermanent(std::make_shared<Plain>());
    EXPECT_THROW(registry.registerScoped(u"route:3:/pos"_s, std::make_shared<Plain>()), std::logic_error);

    // Ending the newer scope closes only its own object and uncovers the older one, which the
    // removal by type then finds.
    registry.removeScope(u"route:2:/users"_s);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(registry.find<Closable>(), first.get());
    registry.remove<Closable>();
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(registry.find<Closable>(), nullptr);
}

TEST_F(ServiceRegistryTest, AServiceIsAlsoFoundThroughTheInterfacesItNames)
{
    auto service = std::make_shared<SinkService>();
    registry.registerPermanent(service);
    ASSERT_NE(registry.find<Sink>(), nullptr);
    // The cast moves the pointer to the Sink part of the object. The registry has to keep that
    // converted address for the interface, as the object's own address would point at the other
    // base.
    EXPECT_EQ(registry.find<Sink>(), static_cast<Sink*>(service.get()));
    EXPECT_EQ(registry.get<Sink>().answer(), 42);
    EXPECT_EQ(registry.find<SinkService>(), service.get());
    // A second implementation of the same interface would make lookups ambiguous.
    EXPECT_THROW(registry.registerPermanent(std::make_shared<OtherSinkService>()), std::logic_error);
    // A refused registration must leave nothing behind, not even the entry for the service's own
    // type, which was free.
    EXPECT_EQ(registry.find<OtherSinkService>(), nullptr);

    // The interface entry has to go along with the service, or it would point to an object the
    // registry no longer holds.
    registry.shutdown();
    EXPECT_EQ(registry.find<Sink>(), nullptr);
    EXPECT_EQ(registry.find<SinkService>(), nullptr);
}

TEST_F(ServiceRegistryTest, ShutdownEndsScopesFirstThenPermanentServicesNewestFirst)
{
    QStringList log;
    registry.registerPermanent(std::make_shared<Probe<1>>(&log, u"bus"_s));
    registry.registerPermanent(std::make_shared<Probe<2>>(&log, u"session"_s));
    registry.registerScoped(u"route:1:/users"_s, std::make_shared<Probe<3>>(&log, u"users"_s));
    // Registered after the route's controller, and still closed after it.
    registry.registerPermanent(std::make_shared<Probe<4>>(&log, u"root"_s, [this] {
        // Runs inside root's close step. The session was registered earlier and must still be
        // found, but root itself must already be out of the registry, so its second remark stays
        // empty.
        return QString::fromLatin1(registry.isRegistered<Probe<2>>() ? " (session there)" : " (session gone)")
            + QString::fromLatin1(registry.isRegistered<Probe<4>>() ? " (itself there)" : "");
    }));
    registry.registerScoped(u"route:2:/pos"_s, std::make_shared<Probe<5>>(&log, u"pos"_s));

    registry.shutdown();
    // Scopes end first, newest first: pos, then users. The permanent services follow in reverse
    // order of registration. Each "gone" comes straight after its "close" because the registry
    // held the only reference and drops it before closing the next.
    const QStringList expected{
        u"close pos"_s,
        u"gone pos"_s,
        u"close users"_s,
        u"gone users"_s,
        u"close root (session there)"_s,
        u"gone root"_s,
        u"close session"_s,
        u"gone session"_s,
        u"close bus"_s,
        u"gone bus"_s,
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(registry.find<Probe<1>>(), nullptr);

    // Empty, and usable again.
    registry.registerPermanent(std::make_shared<Plain>());
    EXPECT_NE(registry.find<Plain>(), nullptr);
}

TEST_F(ServiceRegistryTest, AFailingCloseStepDoesNotStopTheShutdown)
{
    // Registered last and so closed first. The counter can only reach 1 if the shutdown goes on to
    // the earlier service after the exception.
    struct Failing {
        void close() { throw std::runtime_error("printer still busy"); }
    };
    int closes = 0;
    registry.registerPermanent(std::make_shared<Closable>(Closable{&closes}));
    registry.registerPermanent(std::make_shared<Failing>());
    registry.shutdown();
    EXPECT_EQ(closes, 1);
    // The service whose close step failed is dropped all the same.
    EXPECT_EQ(registry.find<Failing>(), nullptr);
}

} // namespace
} // namespace zavod
