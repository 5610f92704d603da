/*
 * Checks that a reload attached to some data domains runs once per burst of bus events, and that
 * it ends when the reloader is stopped or its owner is destroyed. The fixture registers the bus
 * first, since a reloader finds it through the service registry when it starts to follow. Tests
 * then emit changes and spin the event loop past the debounce window before they count.
 */
#include "core/change_event_bus.h"
#include "core/change_reloader.h"
#include "core/service_registry.h"
#include "support/test_environment.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

QCoro::Task<> countReload(int* reloads)
{
    ++*reloads;
    co_return;
}

class ChangeReloaderTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        m_bus = &services().registerPermanent(std::make_shared<ChangeEventBus>());
    }

    void follow(ChangeReloader& reloader, QObject* owner)
    {
        reloader.follow(
            owner, {DataDomain::users}, u"Test.reload"_s, [this] { return countReload(&m_reloads); });
    }

    // The extra 100 ms lets a reload that is due run, so that a count of 0 afterwards means none
    // was pending.
    void settle() { test::spinEventLoop(ChangeSubscription::kDebounceMs + 100); }

    ChangeEventBus* m_bus = nullptr;
    int m_reloads = 0;
};

TEST_F(ChangeReloaderTest, ABurstOfItsDomainsReloadsOnceAndOtherDomainsNever)
{
    QObject owner;
    ChangeReloader reloader;
    follow(reloader, &owner);
    EXPECT_TRUE(reloader.isFollowing());
    m_bus->emitChange(DataDomain::users, u"user.update"_s, u"1"_s);
    m_bus->emitChange(DataDomain::users, u"user.update"_s, u"2"_s);
    m_bus->emitChange(DataDomain::products, u"product.update"_s, u"3"_s);
    settle();
    EXPECT_EQ(m_reloads, 1);

    // With no users event waiting, a reload here could only come from the products event.
    m_bus->emitChange(DataDomain::products, u"product.update"_s, u"4"_s);
    settle();
    EXPECT_EQ(m_reloads, 1);
}

TEST_F(ChangeReloaderTest, StoppingOrLosingTheOwnerEndsTheReloads)
{
    auto owner = std::make_unique<QObject>();
    ChangeReloader stopped;
    follow(stopped, owner.get());
    // The event comes before the stop, so a reload is already waiting and has to be dropped, not
    // merely prevented.
    m_bus->emitChange(DataDomain::users, u"user.update"_s);
    stopped.stop();
    EXPECT_FALSE(stopped.isFollowing());

    ChangeReloader orphaned;
    follow(orphaned, owner.get());
    m_bus->emitChange(DataDomain::users, u"user.update"_s);
    // Only the owner goes; the reloader itself lives on until the end of the test.
    owner.reset();
    settle();
    EXPECT_EQ(m_reloads, 0);
}

QCoro::Task<> keepEvent(QList<DataChangeEvent>* seen, DataChangeEvent event)
{
    seen->append(std::move(event));
    co_return;
}

TEST_F(ChangeReloaderTest, AnEventReloadIsHandedTheLastEventOfEachBurst)
{
    QObject owner;
    ChangeReloader reloader;
    QList<DataChangeEvent> seen;
    reloader.followEvents(&owner, {DataDomain::users, DataDomain::products}, u"Test.reload"_s,
        [&seen](DataChangeEvent event) { return keepEvent(&seen, std::move(event)); });
    m_bus->emitChange(DataDomain::users, u"user.update"_s, u"1"_s);
    m_bus->emitChange(DataDomain::products, u"product.update"_s, u"2"_s);
    settle();
    ASSERT_EQ(seen.size(), 1);
    // Both domains share one window, so the users event "1" gives way to the later products event
    // "2".
    EXPECT_EQ(seen[0], (DataChangeEvent{DataDomain::products, u"product.update"_s, u"2"_s}));
}

// Registers no bus, unlike the fixture above.
class ChangeReloaderWithoutBus : public test::TempHomeTest { };

TEST_F(ChangeReloaderWithoutBus, FollowsNothing)
{
    QObject owner;
    ChangeReloader reloader;
    int reloads = 0;
    reloader.follow(
        &owner, {DataDomain::users}, u"Test.reload"_s, [&reloads] { return countReload(&reloads); });
    EXPECT_FALSE(reloader.isFollowing());
}

} // namespace
} // namespace zavod
