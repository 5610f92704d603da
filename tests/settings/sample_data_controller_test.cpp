/*
 * Drives the demo-data controller as a settings screen would: choose an activity, answer the
 * question, then read the notifications and the controller's observable values. The fixture signs
 * in the owner and opens the controller, and the tests queue dialog answers before they start an
 * action. They cover refusal for lack of permission, a declined question, a full import and
 * removal, and an import that the database stops partway.
 */
#include "core/translations.h"
#include "data/seed.h"
#include "sample_data_fixture.h"
#include "settings/sample_data_controller.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <functional>

namespace zavod::test {
namespace {

using namespace Qt::StringLiterals;

class SampleDataControllerTest : public SampleDataTest {
public:
    void SetUp() override
    {
        SampleDataTest::SetUp();
        await(session().signInWithPassword(u"admin"_s, initialOwnerPassword()));
        controller = std::make_unique<SampleDataController>();
        controller->open();
        settle();
    }
    void TearDown() override
    {
        // The controller goes first, while the services and the database of the base fixture are
        // still up.
        controller.reset();
        SampleDataTest::TearDown();
    }

    // Lets the refresh that a change event starts finish.
    void settle()
    {
        // One pass can deliver the event that starts a refresh; the second gives the refresh's own
        // answers a chance to arrive.
        deliverEvents();
        deliverEvents();
    }

    // The controller stays the one opened under the owner, so the refusal must come from a check
    // made when the action runs, not when the controller was opened.
    void signInAsCashier()
    {
        await(session().logout());
        createUser(u"cathy"_s, UserRole::cashier, u"secret1"_s);
        await(session().signInWithPassword(u"cathy"_s, u"secret1"_s));
    }

    std::unique_ptr<SampleDataController> controller;
};

TEST_F(SampleDataControllerTest, ACashierIsRefusedBeforeAnyQuestion)
{
    signInAsCashier();
    const QList<std::function<QCoro::Task<>()>> actions{
        [this] { return controller->importActivity(); }, [this] { return controller->removeActivity(); }};
    for (const auto& action : actions) {
        await(action());
    }
    // Refusal comes before the question, so no dialog was asked for; the two notifications are one
    // for each action.
    EXPECT_TRUE(dialogs().confirmRequests.isEmpty());
    ASSERT_EQ(notifications().size(), 2);
    for (const Notification& shown : notifications()) {
        EXPECT_EQ(shown.kind, NotificationKind::error);
        EXPECT_EQ(shown.title, u"Demo data"_s);
        EXPECT_EQ(shown.message, u"You do not have permission to manage products"_s);
    }
    EXPECT_TRUE(importLog().isEmpty());
}

TEST_F(SampleDataControllerTest, DecliningTheImportChangesNothing)
{
    // The scripted answer has to be queued before the action, because the question is asked while
    // the action is being awaited.
    dialogs().confirmAnswers.enqueue(false);
    await(controller->importActivity());
    ASSERT_EQ(dialogs().confirmRequests.size(), 1);
    // No activity was chosen here, so the text also shows that the restaurant is preselected.
    EXPECT_EQ(dialogs().confirmRequests.first().message,
        u"Add 10 sample products for \"Restaurants\" to your store? You can remove them again with \"Remove "
        u"imported demo items\"."_s);
    EXPECT_TRUE(notifications().isEmpty());
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM products"_s).toInt(), 0);
}

TEST_F(SampleDataControllerTest, ImportThenRemoveReportsAndFollowsTheRecord)
{
    EXPECT_FALSE(controller->canRemove());
    await(controller->removeActivity());
    ASSERT_EQ(notifications().size(), 1);
    EXPECT_EQ(notifications().last().kind, NotificationKind::info);
    EXPECT_EQ(notifications().last().message, u"There are no imported demo items to remove."_s);

    controller->chooseActivity(u"bakery"_s);
    EXPECT_TRUE(controller->canImport());
    dialogs().confirmAnswers.enqueue(true);
    await(controller->importActivity());
    EXPECT_FALSE(controller->importing.value());
    EXPECT_EQ(notifications().last().kind, NotificationKind::success);
    EXPECT_EQ(notifications().last().message, u"10 demo products added for \"Bakeries & sweets\"."_s);
    EXPECT_EQ(controller->importedActivities.value(), QSet<QString>{u"bakery"_s});
    EXPECT_EQ(controller->activeImportedProducts.value(), 10);
    // Importing is judged for the chosen activity: bakery is now recorded and refused, while cafe,
    // chosen next, is still open.
    EXPECT_FALSE(controller->canImport());
    EXPECT_TRUE(controller->canRemove());
    controller->chooseActivity(u"cafe"_s);
    EXPECT_TRUE(controller->canImport());

    // A sample product switched off elsewhere lowers the count.
    const Product donut = *productNamed(u"Chocolate sprinkle donut"_s);
    // The change goes through the repository and not the controller, so the fall from 10 to 9
    // shows that the controller listens for product changes.
    await(ProductRepository().deactivate(donut.id));
    settle();
    EXPECT_TRUE(waitFor([this] { return controller->activeImportedProducts.value() == 9; }));

    dialogs().confirmAnswers.enqueue(true);
    await(controller->removeActivity());
    EXPECT_TRUE(dialogs().confirmRequests.last().danger);
    // The donut is inactive but still in the import record, so it counts among the ten deleted.
    // Nothing was sold, hence 0 deactivated.
    EXPECT_EQ(notifications().last().message,
        u"Demo items removed (10 deleted, 0 deactivated because they were used)."_s);
    EXPECT_TRUE(controller->importedActivities.value().isEmpty());
    EXPECT_EQ(controller->activeImportedProducts.value(), 0);
}

TEST_F(SampleDataControllerTest, AFailedImportIsShownAndLeavesNothingRecorded)
{
    // A TEMP trigger belongs to the database connection that made it, so the import has to run on
    // that same connection to meet it.
    await(repo.db().run([](Connection& c) {
        c.execute(u"CREATE TEMP TRIGGER refuse_third BEFORE INSERT ON products "
                  u"WHEN NEW.name = 'Cheese pastry' BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s);
    }));
    controller->chooseActivity(u"bakery"_s);
    dialogs().confirmAnswers.enqueue(true);
    await(controller->importActivity());
    // The busy flag must drop after a failure too, or the controller would go on reporting an
    // import in progress.
    EXPECT_FALSE(controller->importing.value());
    EXPECT_EQ(notifications().last().kind, NotificationKind::error);
    EXPECT_TRUE(controller->importedActivities.value().isEmpty());
    EXPECT_EQ(controller->activeImportedProducts.value(), 0);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM products"_s).toInt(), 0);
}

} // namespace
} // namespace zavod::test
