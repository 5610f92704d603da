#include "backup/backup_controller.h"
#include "backup/backup_exception.h"
#include "backup/backup_service.h"
#include "core/router.h"
#include "core/service_registry.h"
#include "data/database_service.h"
#include "data/seed.h"
#include "restore_fixture.h"
#include "support/database_gate.h"
#include "support/recording_notification_sink.h"
#include "support/scripted_dialog_service.h"
#include "support/test_accounts.h"
#include "support/test_environment.h"
#include "support/wait_for.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class BackupControllerTest : public test::RestoreTest {
protected:
    void SetUp() override
    {
        RestoreTest::SetUp();
        // The registry shares ownership of each double, while the fixture keeps a plain pointer
        // for reading it. That pointer is valid only as long as the registration lasts.
        auto sink = std::make_shared<test::RecordingNotificationSink>();
        notifications = sink.get();
        // Registered under the interface type, so a lookup of NotificationSink finds the double.
        // The dialog service is registered in the same way.
        services().registerPermanent<NotificationSink>(sink);
        auto dialogService = std::make_shared<test::ScriptedDialogService>();
        dialogs = dialogService.get();
        services().registerPermanent<DialogService>(dialogService);
        auto backups = std::make_shared<BackupService>();
        registered = backups.get();
        services().registerPermanent(backups);
        router = std::make_shared<Router>(QList<RouteDefinition>{
            RouteDefinition{u"/login"_s, false, 0, {}},
            RouteDefinition{u"/dashboard"_s, true, 0, {}},
            RouteDefinition{u"/backup"_s, true, 0, {}},
        });
        services().registerPermanent(router);
        manager = createUser(u"mona"_s, UserRole::manager);
        cashier = createUser(u"carl"_s, UserRole::cashier);
        signIn(u"admin"_s);
        // The controller comes last, once the services, the accounts and the session are in place.
        // settle() then lets its first load of the list finish.
        controller = std::make_unique<BackupController>();
        controller->open();
        settle();
    }
    void TearDown() override
    {
        // The controller goes before the router and the base fixture, so it is not left standing
        // while they are taken down. The schedule test has already reset it by then, and resetting
        // an empty pointer does nothing.
        controller.reset();
        router.reset();
        RestoreTest::TearDown();
    }

    // Signs out whoever is signed in before the new sign-in. Names other than admin are given the
    // shared test password, so such an account must have been created with it.
    void signIn(const QString& username)
    {
        test::await(session().logout());
        const QString password = username == u"admin"_s ? initialOwnerPassword() : test::kTestPassword;
        test::await(test::signInKnown(session(), username, password));
    }
    // Lets the reloads the events started run to their end.
    void settle()
    {
        // Events are delivered first because they are what starts a reload. If the flag were
        // polled before that, it could read false simply because nothing had begun.
        deliverEvents();
        test::waitFor([this] { return !controller->listLoading.value(); });
    }
    QString stored(const QString& key)
    {
        return test::await(SettingsRepository().get(key)).value_or(u"<none>"_s);
    }
    QStringList messages() const
    {
        QStringList texts;
        for (const Notification& n : notifications->shown) {
            texts << n.message;
        }
        return texts;
    }

    test::RecordingNotificationSink* notifications = nullptr;
    test::ScriptedDialogService* dialogs = nullptr;
    BackupService* registered = nullptr;
    std::shared_ptr<Router> router;
    std::unique_ptr<BackupController> controller;
    User manager;
    User cashier;
};

TEST_F(BackupControllerTest, TheScheduleFormReachesTheSettingsOnlyWhenSaved)
{
    setSetting(u"backup_frequency"_s, u"monthly"_s);
    // setSetting writes past the controller, so the form must be loaded again to see the new
    // value.
    test::await(controller->loadSchedule());
    controller->setSchedule(BackupSchedule::off);
    test::await(controller->saveSchedule());
    EXPECT_EQ(stored(u"backup_schedule_enabled"_s), u"0"_s);
    // Switching the schedule off clears only the enabled flag. The monthly frequency stays stored.
    EXPECT_EQ(stored(u"backup_frequency"_s), u"monthly"_s);
    // Saving must reach the registered service as well as the stored settings, as its own getters
    // show here and after the weekly save.
    EXPECT_FALSE(registered->scheduleEnabled());
    EXPECT_EQ(controller->schedule.value(), BackupSchedule::off);

    controller->setSchedule(BackupSchedule::weekly);
    test::await(controller->saveSchedule());
    EXPECT_EQ(stored(u"backup_schedule_enabled"_s), u"1"_s);
    EXPECT_EQ(stored(u"backup_frequency"_s), u"weekly"_s);
    EXPECT_EQ(registered->frequency(), BackupFrequency::weekly);

    // The bounds of the stepper, and a stored value beyond them.
    controller->setRetention(365);
    // At 365 a step up changes nothing, and at 1 a step down changes nothing.
    controller->increaseRetention();
    EXPECT_EQ(controller->retention.value(), 365);
    controller->setRetention(1);
    controller->decreaseRetention();
    EXPECT_EQ(controller->retention.value(), 1);
    setSetting(u"backup_retention"_s, u"500"_s);
    test::await(controller->loadSchedule());
    // Loading brings the stored 500 down to 365 in the form, and the save that follows writes the
    // 365 back over it.
    EXPECT_EQ(controller->retention.value(), 365);
    test::await(controller->saveSchedule());
    EXPECT_EQ(stored(u"backup_retention"_s), u"365"_s);

    // A folder chosen and never saved: the summary follows the form, the settings do not.
    const QString before = liveDumpCopy();
    // The chosen path ends in a space, which the controller trims before it shows the folder.
    dialogs->fileAnswers.enqueue(homePath() + u"/usb "_s);
    test::await(controller->chooseFolder());
    EXPECT_EQ(controller->folder.value(), homePath() + u"/usb"_s);
    EXPECT_EQ(controller->scheduleSummary(), backupScheduleSummary(BackupSchedule::weekly, true));
    EXPECT_TRUE(controller->scheduleSummary().endsWith(u"saved to custom folder"_s));
    // Destroying the controller with the folder still unsaved shows that its end does not write
    // the form either.
    controller.reset();
    EXPECT_EQ(liveDumpCopy(), before);
    EXPECT_EQ(stored(u"backup_dir"_s), QString());
}

TEST_F(BackupControllerTest, TimesSizesAndCountsReadAsTheScreenShowsThem)
{
    const QDateTime now(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC);
    // Each pair holds an age in seconds and its text. An age of -3600 is a time one hour ahead and
    // still reads "just now". Minutes take over somewhere between 44 and 50 seconds. Hours are
    // rounded down: 23 hours and 59 minutes remain "23 hours ago", and one minute more gives "1
    // day ago".
    const std::pair<qint64, QString> agoCases[] = {
        {-3600, u"just now"_s},
        {44, u"just now"_s},
        {50, u"1 min ago"_s},
        {60, u"1 min ago"_s},
        {59 * 60, u"59 mins ago"_s},
        {60 * 60, u"1 hour ago"_s},
        {23 * 3600 + 59 * 60, u"23 hours ago"_s},
        {24 * 3600, u"1 day ago"_s},
        {3 * 24 * 3600, u"3 days ago"_s},
    };
    for (const auto& [seconds, text] : agoCases) {
        // The current time is passed in, so the result does not depend on when the test runs.
        EXPECT_EQ(backupAgoText(now.addSecs(-seconds), now), text) << seconds;
    }
    // Units change at 1024, and those above bytes get two decimals: 1536 / 1024 = 1.50 KB. TB is
    // the largest unit, so 2048 TB is not turned into anything bigger. The qint64 factors keep the
    // large products from overflowing an int.
    const std::pair<qint64, QString> sizeCases[] = {
        {0, u"0 B"_s},
        {1023, u"1023 B"_s},
        {1024, u"1.00 KB"_s},
        {1536, u"1.50 KB"_s},
        {1'048'576, u"1.00 MB"_s},
        {qint64{5} * 1024 * 1024 * 1024, u"5.00 GB"_s},
        {qint64{2048} * 1024 * 1024 * 1024 * 1024, u"2048.00 TB"_s},
    };
    for (const auto& [bytes, text] : sizeCases) {
        EXPECT_EQ(backupSizeText(bytes), text) << bytes;
    }
    EXPECT_EQ(backupFileCountText(1), u"1 file"_s);
    EXPECT_EQ(backupFileCountText(0), u"0 files"_s);
    EXPECT_EQ(backupFileCountText(2), u"2 files"_s);
}

TEST_F(BackupControllerTest, APickedFileNotNamedLikeABackupIsShownWithItsModificationTime)
{
    const QString picked = homePath() + u"/usb/shop copy.db"_s;
    writeFile(picked, "anything");
    // The file's time is set by hand so that the expected text is known. It is local time, and the
    // text puts the day first: 02/11/2025 is 2 November.
    const QDateTime modified(QDate(2025, 11, 2), QTime(17, 45), Qt::LocalTime);
    QFile file(picked);
    // Qt can set a file's time only while the file is open.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();
    dialogs->fileAnswers.enqueue(picked);
    // Declining the confirmation ends the action there, so the file's meaningless content is never
    // restored.
    dialogs->confirmAnswers.enqueue(false);
    test::await(controller->restoreFromPickedFile());
    ASSERT_EQ(dialogs->confirmRequests.size(), 1);
    EXPECT_TRUE(
        dialogs->confirmRequests[0].message.contains(u"\"shop copy.db\" (created 02/11/2025 17:45)"_s))
        << dialogs->confirmRequests[0].message.toStdString();
    EXPECT_TRUE(dialogs->confirmRequests[0].danger);
    EXPECT_EQ(dialogs->fileRequests[0].filter, u"Backup files (*.db)"_s);
    EXPECT_TRUE(dialogs->fileRequests[0].directory.isEmpty()) << "the dialog's own start without a folder";

    // A file gone by the time it is picked; the dialog starts in the form's folder.
    controller->folder = homePath() + u"/usb"_s;
    dialogs->fileAnswers.enqueue(homePath() + u"/usb/gone.db"_s);
    test::await(controller->restoreFromPickedFile());
    EXPECT_EQ(dialogs->fileRequests[1].directory, homePath() + u"/usb"_s);
    EXPECT_EQ(notifications->shown.last().message, BackupException::fileMissing(u"gone.db"_s).message());
    // Still the one request from the first half: a missing file is reported before any
    // confirmation is asked for.
    EXPECT_EQ(dialogs->confirmRequests.size(), 1);
}

TEST_F(BackupControllerTest, WhileABackupRunsTheControllerIsBusyAndDeletingAVanishedFileSaysSo)
{
    std::optional<test::DatabaseGate> gate;
    // The gate holds the database back, so the backup started below stays unfinished until open()
    // and its busy state can be observed.
    gate.emplace();
    // A QCoro task starts running when it is called and returns at its first wait, so the flags
    // are already set before anything awaits it.
    QCoro::Task<> running = controller->backupNow();
    EXPECT_TRUE(controller->backingUp.value());
    EXPECT_TRUE(controller->isBusy());
    gate->open();
    test::await(std::move(running));
    EXPECT_FALSE(controller->isBusy());
    ASSERT_EQ(controller->backups.value().size(), 1);
    EXPECT_TRUE(controller->lastBackupAt.value().has_value());
    EXPECT_TRUE(notifications->shown.last().message.startsWith(u"Backup created: pos_backup_"_s));

    const BackupFile listed = controller->backups.value().first();
    // The file vanishes behind the controller's back while its list still names it. The entry was
    // copied beforehand, so a reload of the list cannot change it.
    QFile::remove(listed.path);
    dialogs->confirmAnswers.enqueue(true);
    test::await(controller->deleteBackup(listed));
    EXPECT_EQ(notifications->shown.last().message, BackupException::fileMissing(listed.name).message());
    EXPECT_EQ(notifications->shown.last().title, u"Delete backup"_s);
    // The mark for the file being deleted must be cleared after a failure too, or the controller
    // would stay busy.
    EXPECT_FALSE(controller->deleting.value().has_value());
    EXPECT_FALSE(controller->isBusy());
}

TEST_F(BackupControllerTest, WithoutThePermissionEveryActionIsRefusedAndNothingIsWritten)
{
    // Made through the service while admin is still signed in, so that the restore and delete
    // actions have a real file to work on.
    const BackupFile made = test::await(registered->backupNow());
    for (const QString& who : {u"mona"_s, u"carl"_s}) {
        SCOPED_TRACE(who.toStdString());
        signIn(who);
        checkpoint();
        const QString dump = liveDumpCopy();
        const QStringList files = entriesOf(defaultBackupFolder());
        const std::pair<const char*, std::function<QCoro::Task<>()>> actions[] = {
            {"backup now", [this] { return controller->backupNow(); }},
            {"restore", [this, made] { return controller->restoreBackup(made); }},
            {"restore from the list", [this, made] { return controller->requestRestore(made); }},
            {"restore from a file", [this] { return controller->restoreFromPickedFile(); }},
            {"delete", [this, made] { return controller->deleteBackup(made); }},
            {"save schedule", [this] { return controller->saveSchedule(); }},
            {"choose folder", [this] { return controller->chooseFolder(); }},
        };
        for (const auto& [what, action] : actions) {
            SCOPED_TRACE(what);
            notifications->shown.clear();
            // Both queues are emptied and filled again for each action, so no answer is left over
            // from the one before. With consent and a file at hand, only the missing permission
            // can stop the action.
            dialogs->confirmAnswers.clear();
            dialogs->confirmAnswers.enqueue(true);
            dialogs->confirmAnswers.enqueue(true);
            dialogs->fileAnswers.clear();
            dialogs->fileAnswers.enqueue(made.path);
            test::await(action());
            // The recorded messages were cleared just before, so one entry means the refusal was
            // the only thing said.
            ASSERT_EQ(notifications->shown.size(), 1);
            EXPECT_EQ(notifications->shown[0].title, u"Permission"_s);
            EXPECT_EQ(notifications->shown[0].message, u"You do not have permission to manage backups"_s);
        }
        checkpoint();
        // Only the sign-in of the case itself was written.
        EXPECT_EQ(test::withoutLines(liveDumpCopy(), {u"INSERT INTO audit_logs"_s, u"INSERT INTO users"_s}),
            test::withoutLines(dump, {u"INSERT INTO audit_logs"_s, u"INSERT INTO users"_s}));
        EXPECT_EQ(entriesOf(defaultBackupFolder()), files);
        EXPECT_EQ(router->stack().size(), 0);
    }
    // Only the delete asks before it checks; no restore was confirmed and no file picked.
    EXPECT_EQ(dialogs->confirmRequests.size(), 2);
    EXPECT_TRUE(dialogs->fileRequests.isEmpty());
}

TEST_F(BackupControllerTest, ARestoreFromTheScreenReloadsEverythingAndSignsOut)
{
    writeShopFixture();
    // Two routes are visited first, so that a stack holding only /login at the end proves the
    // history was replaced and not merely added to.
    router->go(u"/dashboard"_s);
    router->go(u"/backup"_s);
    const BackupFile made = test::await(registered->backupNow());
    // Listening starts after the backup is made, which keeps the events of making it out of the
    // record.
    events.listen(bus());
    dialogs->confirmAnswers.clear();
    // A restore from the list asks twice, and each confirmation takes one answer from the queue.
    dialogs->confirmAnswers.enqueue(true);
    dialogs->confirmAnswers.enqueue(true);
    test::await(controller->requestRestore(made));

    ASSERT_EQ(dialogs->confirmRequests.size(), 2);
    EXPECT_EQ(dialogs->confirmRequests[1].confirmLabel, u"Restore & restart"_s);
    QList<DataDomain> restoreEvents;
    for (const DataChangeEvent& event : events.events()) {
        // The audit trail announces its own entries under their ids.
        if (event.action == u"backup.restore"_s && event.entityId == made.name) {
            restoreEvents << event.domain;
        }
    }
    // The service's own settings event, then the screen's one for every domain.
    ASSERT_FALSE(restoreEvents.isEmpty());
    // Taking the service's event off the front leaves only the screen's own, which can then be
    // compared with the eighteen domains, order included.
    EXPECT_EQ(restoreEvents.takeFirst(), DataDomain::settings);
    const QList<DataDomain> expected{DataDomain::products, DataDomain::categories, DataDomain::sales,
        DataDomain::returns, DataDomain::heldOrders, DataDomain::customers, DataDomain::suppliers,
        DataDomain::purchases, DataDomain::expenses, DataDomain::stock, DataDomain::shifts, DataDomain::users,
        DataDomain::settings, DataDomain::audit, DataDomain::tables, DataDomain::orders, DataDomain::waiters,
        DataDomain::calls};
    EXPECT_EQ(restoreEvents, expected);
    EXPECT_EQ(messages().last(), u"Database restored \u2014 signing out\u2026"_s);
    EXPECT_FALSE(session().isSignedIn());
    ASSERT_EQ(router->stack().size(), 1);
    EXPECT_EQ(router->currentPath(), u"/login"_s);
    // The inner query takes the two newest entries, with rowid deciding between equal times, and
    // the outer one joins them newest first. The expected text therefore means that the restore
    // was logged before the sign-out, and that both entries are in the restored database.
    const QString last = liveSql(
        u"SELECT group_concat(action, ' ') FROM (SELECT action FROM audit_logs ORDER BY created_at DESC, rowid DESC LIMIT 2)"_s);
    EXPECT_EQ(last, u"user.logout backup.restore"_s);
    expectRestored(made.path, {}, {});
}

} // namespace
} // namespace zavod
