/*
 * Checks the backup page by changing the controller's state and reading what the widgets show.
 * Layout, the disabling of buttons during a run, the view of a user without access, and the
 * binding of status and form to the controller each have a test. Backups come either from the
 * fixture's backup() before the page opens or from the controller while it is shown. After a run
 * through the controller the tests call settle(), because the list loads again asynchronously.
 */
#include "backup/ui/backup_cards.h"
#include "backup_ui_fixture.h"
#include "core/ui/app_button.h"
#include "core/ui/filter_chip.h"
#include "core/ui/tooltip_icon_button.h"
#include "support/database_gate.h"

#include <gtest/gtest.h>

#include <optional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class BackupPageTest : public test::BackupUiTest { };

TEST_F(BackupPageTest, TheBodySwitchesToOneColumnBelowItsWideWidth)
{
    backup();
    openPage(QSize(1600, 900));
    EXPECT_TRUE(page->isWide());
    EXPECT_FALSE(page->listCard()->isHidden());
    EXPECT_EQ(page->listCard()->countText(), u"1 file"_s);
    openPage(QSize(1100, 800));
    EXPECT_FALSE(page->isWide());
    // In one column the list has a fixed height, while at 1600 pixels only the layout flag and the
    // card's presence are checked.
    EXPECT_EQ(page->listCard()->height(), BackupPage::kNarrowListHeight);
    EXPECT_EQ(page->listCard()->rowCount(), 1);
}

TEST_F(BackupPageTest, WhileABackupRunsEveryButtonThatStartsWorkIsDisabled)
{
    backup();
    openPage();
    // An ASSERT, because the row buttons for index 0 are dereferenced below.
    ASSERT_EQ(page->listCard()->rowCount(), 1);
    std::optional<test::DatabaseGate> gate;
    // Keeps the backup unfinished while the disabled state is read. Without the gate it could end
    // before the first check.
    gate.emplace();
    QCoro::Task<> running = controller->backupNow();
    test::drainEvents();
    EXPECT_FALSE(page->backupNowButton()->isEnabled());
    EXPECT_FALSE(page->restoreFromFileButton()->isEnabled());
    EXPECT_FALSE(page->listCard()->restoreButton(0)->isEnabled());
    EXPECT_FALSE(page->listCard()->deleteButton(0)->isEnabled());
    EXPECT_FALSE(page->scheduleCard()->saveButton()->isEnabled());
    // The form itself stays open to change.
    EXPECT_TRUE(page->scheduleCard()->chips()[0]->isEnabled());
    EXPECT_TRUE(page->scheduleCard()->browseButton()->isEnabled());
    gate->open();
    test::await(std::move(running));
    // The list reloads after the backup, so the row count is read only once that load is done.
    settle();
    EXPECT_TRUE(page->backupNowButton()->isEnabled());
    // One row from backup() and one from the controller's run, so index 1 is valid below.
    ASSERT_EQ(page->listCard()->rowCount(), 2);
    EXPECT_TRUE(page->listCard()->restoreButton(1)->isEnabled());
}

TEST_F(BackupPageTest, AManagerSeesOnlyTheNotice)
{
    signIn(u"mona"_s);
    openPage();
    EXPECT_TRUE(page->backupNowButton()->isHidden());
    EXPECT_TRUE(page->restoreFromFileButton()->isHidden());
    // In Qt isVisible() is also false when a parent is hidden, so the check holds whether the card
    // itself or something around it is hidden. The isHidden() checks above look at the buttons'
    // own state.
    EXPECT_FALSE(page->listCard()->isVisible());
}

TEST_F(BackupPageTest, TheStatusAndFormFollowTheController)
{
    openPage();
    EXPECT_TRUE(page->listCard()->isEmptyStateShown());
    auto* status = page->findChild<BackupStatusCard*>();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->lastBackupText(), u"No backup has run yet"_s);
    EXPECT_FALSE(status->tileShowsSuccess());
    // The click goes from the form to the controller and back out to the status summary, so both
    // directions of the binding are covered.
    page->scheduleCard()->chips()[2]->click();
    EXPECT_EQ(controller->schedule.value(), BackupSchedule::weekly);
    EXPECT_EQ(status->summaryText(), u"Automatic backup: weekly  \u00b7  saved to default folder"_s);
    controller->setRetention(365);
    // 365 is the top of the range, so the form offers no further step up.
    EXPECT_FALSE(page->scheduleCard()->increaseButton()->isEnabled());
    EXPECT_EQ(page->scheduleCard()->retentionText(), u"365"_s);
    EXPECT_TRUE(page->scheduleCard()->useDefaultButton()->isHidden());
    // Set directly on the controller, so the form has to follow a change it did not make itself.
    // The button for the default folder appears only once another folder is chosen.
    controller->folder = u"/media/usb/backups"_s;
    EXPECT_FALSE(page->scheduleCard()->useDefaultButton()->isHidden());
    EXPECT_EQ(page->scheduleCard()->folderText(), u"/media/usb/backups"_s);
    test::await(controller->backupNow());
    settle();
    EXPECT_TRUE(status->tileShowsSuccess());
    EXPECT_TRUE(status->lastBackupText().endsWith(u"just now"_s)) << status->lastBackupText().toStdString();
}

} // namespace
} // namespace zavod
