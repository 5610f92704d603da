/*
 * Drives the waiters screen's controller against a test database and checks the text that its
 * cards and its server strip show. Rows are written straight into the tables, the controller is
 * opened or given a command, and its tasks are awaited so that its properties have settled before
 * they are read. Card text is computed from a waiter record plus the controller's current order
 * counts and online count, so a test builds the card again after changing phones. What the user
 * would be told or asked is read from the recording sink and the scripted dialogs of the fixture,
 * and stored effects are read back from the database.
 */
#include "cafe/waiter_card_content.h"
#include "core/errors.h"
#include "core/formatting.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "data/settings_repository.h"
#include "phone_server/lan_server_service.h"
#include "platform/fake_wifi_tool.h"
#include "support/table_cases.h"
#include "support/wait_for.h"
#include "users/permission.h"
#include "waiters_screen_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Keeps the order of the list, so comparing the result checks the sorting as well as which waiters
// are present.
QStringList namesOf(const QList<Waiter>& list)
{
    QStringList names;
    for (const Waiter& waiter : list) {
        names << waiter.fullName;
    }
    return names;
}

class WaitersControllerTest : public test::WaitersScreenTest {
protected:
    // Asks the controller for the counts and the online count at the moment of the call. A card
    // already held in a variable does not follow later changes and has to be built again.
    WaiterCardContent cardOf(const Waiter& waiter)
    {
        return waiterCardContent(
            waiter, controller().countsOf(waiter.id), controller().onlineCount(waiter.id));
    }
};

TEST_F(WaitersControllerTest, DisabledWaitersAreListedOnlyWhileShownAndTheSearchIsAPrefixMatch)
{
    // Inserted in an order that differs from the expected one: Sara comes first here but last in
    // the lists below, so insertion order cannot pass for sorting.
    insertWaiter(u"sara"_s, u"Sara Ali"_s);
    insertWaiter(u"omar"_s, u"Omar Hassan"_s, false);
    insertWaiter(u"samir1"_s, u"Samir"_s);
    openAndLoad();
    EXPECT_EQ(namesOf(controller().waiterList.value()), (QStringList{u"Samir"_s, u"Sara Ali"_s}));

    test::await(controller().setShowDisabled(true));
    EXPECT_EQ(
        namesOf(controller().waiterList.value()), (QStringList{u"Omar Hassan"_s, u"Samir"_s, u"Sara Ali"_s}));
    EXPECT_EQ(controller().waiterTotal.value(), 3);

    struct Case {
        QString typed;
        QStringList names;
    };
    // Disabled waiters are still shown at this point, which is why "Omar" can find Omar Hassan.
    // The blanks around "  sa " must not count, since no name starts with them.
    const QList<Case> cases{
        {u"  sa "_s, {u"Samir"_s, u"Sara Ali"_s}},
        {u"Omar"_s, {u"Omar Hassan"_s}},
        // Arabic-Indic digits reach the ASCII user name; "Hassan" is not where a name begins.
        {u"samir\u0661"_s, {u"Samir"_s}},
        {u"Hassan"_s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        test::await(controller().setSearch(c.typed));
        EXPECT_EQ(controller().waiterSearch.value(), c.typed.trimmed());
        EXPECT_EQ(namesOf(controller().waiterList.value()), c.names);
        EXPECT_EQ(controller().waiterPage.value(), 1);
    }
}

TEST_F(WaitersControllerTest, PagesHoldFiftyAndAPagePastTheEndFallsBackToTheLast)
{
    // One row more than a page holds. The numbers are padded to two digits so that text order
    // equals number order: w00 to w49 fill the first page and Waiter 50 is left alone on the
    // second. Unpadded, "Waiter 10" would sort before "Waiter 2".
    for (int i = 0; i < 51; ++i) {
        insertWaiter(u"w%1"_s.arg(i, 2, 10, QChar(u'0')), u"Waiter %1"_s.arg(i, 2, 10, QChar(u'0')));
    }
    openAndLoad();
    EXPECT_EQ(controller().waiterTotal.value(), 51);
    EXPECT_EQ(controller().waiterList.value().size(), 50);

    test::await(controller().changePage(2));
    EXPECT_EQ(controller().waiterPage.value(), 2);
    EXPECT_EQ(namesOf(controller().waiterList.value()), QStringList{u"Waiter 50"_s});

    // With 51 rows there are two pages, so asking for page 7 ends on page 2 with its single row
    // instead of on an empty page.
    test::await(controller().changePage(7));
    EXPECT_EQ(controller().waiterPage.value(), 2);
    EXPECT_EQ(controller().waiterList.value().size(), 1);
}

TEST_F(WaitersControllerTest, ANewerPageRequestWinsOverALoadStillRunning)
{
    for (int i = 0; i < 51; ++i) {
        insertWaiter(u"w%1"_s.arg(i, 2, 10, QChar(u'0')), u"Waiter %1"_s.arg(i, 2, 10, QChar(u'0')));
    }
    openAndLoad();
    // The event reload starts first; the page asked for after it is what stays.
    QCoro::Task<> reload = controller().reload(false);
    // A QCoro task starts running when it is called, not when it is awaited, so the reload has
    // already begun when this request is made.
    QCoro::Task<> page = controller().changePage(2);
    test::await(std::move(page));
    // The older load is awaited as well before anything is checked. Otherwise a late result from
    // it could still replace the page after the assertions had passed.
    test::await(std::move(reload));
    EXPECT_EQ(controller().waiterPage.value(), 2);
    EXPECT_EQ(namesOf(controller().waiterList.value()), QStringList{u"Waiter 50"_s});

    // A later event reload asks for the page last asked for.
    settle();
    // The earlier reload(false) was overtaken by a page change; this one runs alone and has to
    // stay on page 2 rather than return to page 1.
    test::await(controller().reload(false));
    EXPECT_EQ(controller().waiterPage.value(), 2);
}

TEST_F(WaitersControllerTest, WithoutManageWaitersEveryActionIsRefusedAndNothingIsWritten)
{
    const Waiter sara = insertWaiter(u"sara"_s, u"Sara"_s);
    insertSession(sara.id);
    signInAsCashier();
    EXPECT_FALSE(controller().canManageWaiters.value());
    // Taken after the setup and just before the actions, so a difference at the end can come only
    // from something a refused action wrote.
    const ValueRows before = tableRows(u"waiters"_s);
    // Built from the exception itself, so the test follows the wording and the permission name
    // instead of repeating them.
    const QString refusal = PermissionDeniedException(permissionName(Permission::manageWaiters)).message();
    // With a yes already queued, a disable that writes nothing cannot be explained by a cancelled
    // dialog.
    dialogs().confirmAnswers.enqueue(true);

    struct Case {
        const char* name;
        // A function rather than a ready task: QCoro tasks run as soon as they are created, so
        // storing tasks in the list would start all the actions together, before the loop could
        // clear the notifications between them.
        std::function<QCoro::Task<>()> run;
    };
    // Turns a task with a bool result into one without, so that it fits the type of `run`. The
    // task is taken by value and therefore lives in this coroutine's frame until it has finished.
    const auto discard = [](QCoro::Task<bool> task) -> QCoro::Task<> { co_await std::move(task); };
    const QList<Case> cases{
        {"create",
            [&] {
                return discard(controller().saveWaiter(
                    std::nullopt, u"Nour"_s, u"secret"_s, {}, QString(), std::nullopt, false, u"nour"_s));
            }},
        {"edit",
            [&] {
                return discard(controller().saveWaiter(
                    sara, u"Sara B"_s, std::nullopt, {}, QString(), u"1234"_s, false, u"sara"_s));
            }},
        {"password", [&] { return discard(controller().resetPassword(sara, u"newpass"_s)); }},
        {"disable", [&] { return controller().onCardAction(u"disable"_s, sara); }},
        {"enable", [&] { return controller().setActive(sara, true); }},
        {"signout", [&] { return controller().signOutDevices(sara); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearNotifications();
        test::await(c.run());
        // The notifications are cleared before each case, so exactly one means that the action
        // reported its own refusal once.
        ASSERT_EQ(notifications().size(), 1);
        EXPECT_EQ(lastNotification().kind, NotificationKind::error);
        EXPECT_EQ(lastNotification().title, u"Waiters"_s);
        EXPECT_EQ(lastNotification().message, refusal);
        // The flag has to be down after a refusal too, not just after an action that went through.
        EXPECT_FALSE(controller().busy.value());
    }
    EXPECT_EQ(tableRows(u"waiters"_s), before);
    // The session inserted during setup is still active, so the refused sign-out ended nothing.
    EXPECT_EQ(activeSessions(sara.id), 1);
}

TEST_F(WaitersControllerTest, PhonesOfTheFakeServerShowOnTheCardAndLeavingShowsTheLastSignIn)
{
    test::FakeLanServer& server = startFakeServer();
    const Waiter sara = insertWaiter(u"sara"_s, u"Sara"_s, true, std::nullopt, u"2026-03-04T17:05:00.000Z"_s);
    const Waiter omar = insertWaiter(u"omar"_s, u"Omar"_s);
    openAndLoad();
    server.connectPhone(sara.id, u"192.168.1.20"_s);
    server.connectPhone(sara.id, u"192.168.1.21"_s);
    // A caller-ID phone belongs to no waiter.
    QList<ConnectedPhone> phones = server.connectedPhones.value();
    phones.append({u"caller"_s, u"Counter"_s, u"192.168.1.30"_s, QDateTime::currentDateTime(), std::nullopt,
        std::nullopt});
    // The list read from the property is a copy. Assigning the whole list back is what changes the
    // property and lets the controller notice; appending to `phones` alone would have no effect on
    // it.
    server.connectedPhones = phones;

    WaiterCardContent card = cardOf(sara);
    EXPECT_TRUE(card.online);
    // Three phones are connected, but the third has no waiter id, so Sara's count is 2 and not 3.
    EXPECT_EQ(card.presence, u"2 device(s) online"_s);
    EXPECT_TRUE(card.presenceTooltip.isEmpty());
    EXPECT_EQ(cardOf(omar).presence, u"Offline"_s);
    // Omar was inserted without a last sign-in time, which gives this text instead of a date.
    EXPECT_EQ(cardOf(omar).presenceTooltip, u"Never signed in"_s);

    // Kept for the comparison at the end, which shows that the presence changed while the loaded
    // list stayed the same.
    const QList<Waiter> shown = controller().waiterList.value();
    server.connectedPhones = QList<ConnectedPhone>();
    card = cardOf(sara);
    EXPECT_FALSE(card.online);
    EXPECT_EQ(card.presence, u"Offline"_s);
    // The row stores 17:05 in UTC and the card shows local time. Converting the expected value the
    // same way lets the test pass in whatever time zone it runs.
    EXPECT_EQ(card.presenceTooltip,
        u"Last sign-in "_s
            + formatDateTime12h(QDateTime(QDate(2026, 3, 4), QTime(17, 5), Qt::UTC).toLocalTime()));
    // Followed through the property: the page was not read again.
    EXPECT_EQ(controller().waiterList.value(), shown);
}

TEST_F(WaitersControllerTest, TheServerStripJoinsTheAddressesOrSaysHowToTurnTheNetworkOn)
{
    controller().open();
    EXPECT_EQ(
        waiterServerStripText(controller().serverAddresses.value()), trKey(u"waiters.connectInfoNoServer"_s));
    // The controller is closed here and opened again below, because the fake server is registered
    // only after this first opening.
    controller().close();

    test::FakeLanServer& server = startFakeServer();
    server.lanAddresses = QStringList{u"192.168.1.5"_s, u"10.0.0.2"_s};
    server.port = 9090;
    controller().open();
    // The one port is added to each address, and the order of the server's list is kept.
    EXPECT_EQ(controller().serverAddresses.value(), (QStringList{u"192.168.1.5:9090"_s, u"10.0.0.2:9090"_s}));
    EXPECT_TRUE(waiterServerStripText(controller().serverAddresses.value())
                    .endsWith(u"POS address: 192.168.1.5:9090   \u00B7   10.0.0.2:9090"_s));
    // Changed while the controller is open: the strip has to fall back to the hint without another
    // open().
    server.lanAddresses = QStringList();
    EXPECT_EQ(
        waiterServerStripText(controller().serverAddresses.value()), trKey(u"waiters.connectInfoNoServer"_s));
}

TEST_F(WaitersControllerTest, TheServerStripShowsThePhoneServersRankedAddresses)
{
    // Switched off, so nothing listens and the configured port is the one shown.
    test::await(DatabaseService::instance().run([](Connection& c) {
        SettingsRepository::set(c, u"lan_server_enabled"_s, u"0"_s,
            Actor{u"user"_s, std::nullopt, u"POS"_s, std::nullopt}, nowIso());
    }));
    // Shared with the lister below, so replacing the contents later in the test changes what the
    // running service finds on its next look at the adapters.
    auto adapters = std::make_shared<QList<LanAddress>>(QList<LanAddress>{
        {u"10.0.0.5"_s, u"Ethernet 2"_s}, {u"127.0.0.1"_s, u"lo"_s}, {u"192.168.1.10"_s, u"Ethernet"_s}});
    LanServerOptions options;
    options.bindAddress = QHostAddress::LocalHost;
    options.addressLister = [adapters] { return *adapters; };
    options.wifiTool = std::make_shared<FakeWifiTool>();
    auto lan = std::make_shared<LanServerService>(std::move(options));
    test::await(lan->init());
    services().registerPermanent<LanServerStatus>(lan);
    // The addresses are waited for rather than expected as soon as init() has finished; opening
    // the controller earlier could catch an empty list.
    ASSERT_TRUE(test::waitFor([&] { return !lan->lanAddresses.value().isEmpty(); }));

    controller().open();
    EXPECT_EQ(
        controller().serverAddresses.value(), (QStringList{u"192.168.1.10:8787"_s, u"10.0.0.5:8787"_s}));
    EXPECT_TRUE(waiterServerStripText(controller().serverAddresses.value())
                    .endsWith(u"POS address: 192.168.1.10:8787   \u00B7   10.0.0.5:8787"_s));
    *adapters = {{u"10.0.0.5"_s, u"Wi-Fi"_s}};
    // Makes the service read the changed adapter list. The controller is still open and has to
    // take over the single remaining address by itself.
    test::await(lan->refreshNetworkInfo(true));
    EXPECT_EQ(controller().serverAddresses.value(), QStringList{u"10.0.0.5:8787"_s});
    lan->close();
}

TEST_F(WaitersControllerTest, CardsCountThePermissionsAndNameTheMissingOnes)
{
    const Waiter all = insertWaiter(u"sara"_s, u"Sara"_s);
    // Six of the seven permissions, all but serving every table, so the chip reads "6 of 7" and
    // the tooltip has one name to list.
    const Waiter most = insertWaiter(u"omar"_s, u"Omar"_s, true,
        u"open_table,add_items,edit_items,remove_items,request_bill,transfer_table"_s);
    const Waiter none = insertWaiter(u"nour"_s, u"Nour"_s, true, u""_s);
    openAndLoad();

    EXPECT_TRUE(cardOf(all).allPermissions);
    EXPECT_EQ(cardOf(all).permissionChip, u"All permissions"_s);
    EXPECT_EQ(cardOf(most).permissionChip, u"6 of 7 permissions"_s);
    EXPECT_EQ(cardOf(most).permissionTooltip, u"Not allowed:\n\u2022 Serve all tables"_s);
    EXPECT_EQ(cardOf(none).permissionChip, u"0 of 7 permissions"_s);
    // Each missing permission starts a new line below the heading: one missing gives one line
    // break, as in the text above, and seven missing give seven.
    EXPECT_EQ(cardOf(none).permissionTooltip.count(u'\n'), 7);
}

TEST(WaiterInitialsTest, FirstGraphemeOfTheFirstTwoWords)
{
    const std::pair<QString, QString> cases[] = {
        {u"sara"_s, u"S"_s},
        {u"  sara   ali  omar "_s, u"S\u200CA"_s},
        {u"\u0633\u0627\u0631\u0629 \u0639\u0644\u064A"_s, u"\u0633\u200C\u0639"_s},
        {u"e\u0301mile zola"_s, u"E\u0301\u200CZ"_s},
        {u"   "_s, u"?"_s},
        {QString(), u"?"_s},
    };
    test::expectEach(waiterInitials, cases);
}

TEST_F(WaitersControllerTest, TheCardMenuOffersDisableOrEnableAndNamesTheFigures)
{
    const Waiter sara = insertWaiter(u"sara"_s, u"Sara"_s);
    const Waiter omar = insertWaiter(u"omar"_s, u"Omar"_s, false);
    const QString table = addTable(u"T1"_s).id;
    // An open order made just now counts twice over: as a table being served and as one of today's
    // orders.
    insertOrder({table, u"open"_s, sara.id, u"waiter"_s, sara.id, QDateTime::currentDateTimeUtc()});
    // This call loads the list itself, so the controller need not be opened first. The order is
    // already stored, so its figures come with this load, and the disabled Omar is included.
    test::await(controller().setShowDisabled(true));

    const WaiterCardContent card = cardOf(sara);
    EXPECT_EQ(card.tablesNow, u"1 table(s) now"_s);
    EXPECT_EQ(card.ordersToday, u"1 order(s) today"_s);
    EXPECT_EQ(card.username, u"@sara"_s);
    QStringList keys;
    for (const WaiterCardAction& action : card.actions) {
        keys << action.key;
    }
    // Compared as a list, so the position of the entries is fixed too; "disable" stands last,
    // where a disabled waiter has "enable".
    EXPECT_EQ(keys, (QStringList{u"edit"_s, u"password"_s, u"signout"_s, u"disable"_s}));
    EXPECT_EQ(cardOf(omar).actions.last().key, u"enable"_s);
    EXPECT_TRUE(cardOf(omar).disabled);
    EXPECT_EQ(cardOf(omar).tablesNow, u"0 table(s) now"_s);
}

TEST_F(WaitersControllerTest, TheCountsFollowAnOrdersEvent)
{
    const Waiter sara = insertWaiter(u"sara"_s, u"Sara"_s);
    openAndLoad();
    // A waiter without orders yields default counts instead of an error.
    EXPECT_EQ(controller().countsOf(sara.id), WaiterOrderCounts{});
    const QString table = addTable(u"T1"_s).id;
    insertOrder({table, u"open"_s, sara.id, u"waiter"_s, sara.id, QDateTime::currentDateTimeUtc()});
    bus().emitChange(DataDomain::orders, u"order.create"_s);
    // The event is debounced and the reload it causes is asynchronous, so each poll first pushes
    // pending events through and then looks at the count.
    ASSERT_TRUE(test::waitFor([&] {
        deliverEvents();
        return controller().countsOf(sara.id).tablesNow == 1;
    }));
    EXPECT_EQ(controller().countsOf(sara.id).ordersToday, 1);
}

TEST_F(WaitersControllerTest, SignOutTellsHowManyPhoneSessionsEnded)
{
    struct Case {
        int sessions;
        QString message;
    };
    const QList<Case> cases{
        {0, u"Sara signed out of 0 phone session(s)."_s},
        {2, u"Sara signed out of 2 phone session(s)."_s},
    };
    const Waiter sara = insertWaiter(u"sara"_s, u"Sara"_s);
    // The same waiter serves both cases. Each case ends with no active session, so the second
    // starts from zero and its message has to say 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sessions);
        for (int i = 0; i < c.sessions; ++i) {
            insertSession(sara.id);
        }
        clearNotifications();
        test::await(controller().onCardAction(u"signout"_s, sara));
        EXPECT_EQ(lastNotification().kind, NotificationKind::success);
        EXPECT_EQ(lastNotification().message, c.message);
        EXPECT_EQ(activeSessions(sara.id), 0);
        // Signing out runs without asking for confirmation, unlike disabling.
        EXPECT_TRUE(dialogs().confirmRequests.isEmpty());
    }
}

TEST_F(WaitersControllerTest, DisableAsksInTheDangerStyleAndACancelWritesNothing)
{
    const Waiter sara = insertWaiter(u"sara"_s, u"Sara"_s);
    // The answers are used in order: the first disable is cancelled and the second one is
    // confirmed.
    dialogs().confirmAnswers << false << true;
    test::await(controller().onCardAction(u"disable"_s, sara));
    ASSERT_EQ(dialogs().confirmRequests.size(), 1);
    const ConfirmRequest asked = dialogs().confirmRequests.first();
    EXPECT_EQ(asked.title, u"Disable waiter"_s);
    EXPECT_TRUE(asked.message.startsWith(u"Disable Sara?"_s));
    EXPECT_EQ(asked.confirmLabel, u"Disable"_s);
    EXPECT_TRUE(asked.danger);
    // Read from the database, because `sara` is a copy made at insertion and would say active in
    // either case.
    EXPECT_TRUE(storedWaiter(sara.id).isActive);

    test::await(controller().onCardAction(u"disable"_s, sara));
    EXPECT_FALSE(storedWaiter(sara.id).isActive);
    // Enabling asks nothing and says nothing.
    clearNotifications();
    // Given the record as it is stored now, since `sara` still says that the waiter is active.
    test::await(controller().onCardAction(u"enable"_s, storedWaiter(sara.id)));
    EXPECT_TRUE(storedWaiter(sara.id).isActive);
    // Both requests come from the two disable actions; enabling has added none.
    EXPECT_EQ(dialogs().confirmRequests.size(), 2);
    EXPECT_TRUE(notifications().isEmpty());
}

TEST_F(WaitersControllerTest, EditAndPasswordAskTheViewForTheirDialogs)
{
    const Waiter sara = insertWaiter(u"sara"_s, u"Sara"_s);
    QStringList asked;
    QObject::connect(&controller(), &WaitersController::editRequested, &controller(),
        [&asked](const Waiter& w) { asked << u"edit "_s + w.username; });
    QObject::connect(&controller(), &WaitersController::passwordRequested, &controller(),
        [&asked](const Waiter& w) { asked << u"password "_s + w.username; });
    test::await(controller().onCardAction(u"edit"_s, sara));
    test::await(controller().onCardAction(u"password"_s, sara));
    // One entry for each action, in order, shows that each key emits its own signal and not the
    // other's as well.
    EXPECT_EQ(asked, (QStringList{u"edit sara"_s, u"password sara"_s}));
}

} // namespace
} // namespace zavod
