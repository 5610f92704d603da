/*
 * Runs the supplier statement dialog against the test database and checks how it chooses a period
 * and prints. The date picker and the printing go through the dialog service: a test queues an
 * answer, clicks, and then reads the recorded requests and jobs. One test follows the period
 * through a chosen and a cancelled picker, and the other holds the database to watch the dialog
 * while it is busy.
 */
#include "core/clock.h"
#include "core/formatting.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "data/settings_repository.h"
#include "purchases/supplier_repository.h"
#include "purchases/ui/supplier_statement_dialog.h"
#include "support/database_gate.h"
#include "users/ui/screens_ui_fixture.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class SupplierStatementDialogTest : public test::ScreensUiTest {
protected:
    void SetUp() override
    {
        ScreensUiTest::SetUp();
        Supplier draft;
        // The slash cannot stand in a file name, and the printing test expects an underscore in
        // its place.
        draft.name = u"Acme/Co"_s;
        // The lambda runs on the database thread and so takes its own copy of the draft.
        supplier = test::await(settings.db().transaction([draft](Connection& tx) {
            return SupplierRepository::createSupplier(tx, draft, Actor{}, nowIso());
        }));
    }

    QPointer<SupplierStatementDialog> openDialogOver()
    {
        SupplierStatementDialog::open(settings, supplier, window());
        test::drainEvents();
        return openDialog<SupplierStatementDialog>();
    }

    static QString periodText(const QDateTime& from, const QDateTime& to)
    {
        // The isolation keeps the start date before the end date when the surrounding text runs
        // right to left.
        return ltrIsolate(formatDate(from) + u"  \u2013  "_s + formatDate(to));
    }

    SettingsRepository settings;
    Supplier supplier;
};

TEST_F(SupplierStatementDialogTest, ThePeriodButtonPicksARangeAndACancelledPickerKeepsThePeriod)
{
    QPointer<SupplierStatementDialog> dialog = openDialogOver();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), trKey(u"suppliers.statementTitle"_s, {{u"name"_s, u"Acme/Co"_s}}));
    const QDateTime now = Clock::current().now();
    const QDate today = now.toLocalTime().date();
    const QDateTime monthStart = QDate(today.year(), today.month(), 1).startOfDay(Qt::LocalTime);
    EXPECT_EQ(dialog->state().from(), monthStart);
    // `now` was read after the dialog opened and may be later than the period's end, so the end
    // comes from the dialog itself.
    EXPECT_EQ(dialog->periodButton()->text(), periodText(monthStart, dialog->state().to()));

    dialogs().dateRangeAnswers.enqueue(DateRange{QDate(2025, 3, 1), QDate(2025, 3, 31)});
    dialog->periodButton()->click();
    test::drainEvents();
    ASSERT_EQ(dialogs().dateRangeRequests.size(), 1);
    // The picker reaches from 1 January ten years back to 1 January next year: for a day in 2025,
    // from 2015 to 2026.
    EXPECT_EQ(dialogs().dateRangeRequests.first().first, QDate(today.year() - 10, 1, 1));
    EXPECT_EQ(dialogs().dateRangeRequests.first().last, QDate(today.year() + 1, 1, 1));
    const QString march = periodText(QDate(2025, 3, 1).startOfDay(), QDate(2025, 3, 31).startOfDay());
    EXPECT_EQ(dialog->periodButton()->text(), march);

    // No value stands for a cancelled picker.
    dialogs().dateRangeAnswers.enqueue(std::nullopt);
    dialog->periodButton()->click();
    test::drainEvents();
    ASSERT_EQ(dialogs().dateRangeRequests.size(), 2);
    EXPECT_EQ(dialogs().dateRangeRequests.last().initial, (DateRange{QDate(2025, 3, 1), QDate(2025, 3, 31)}));
    EXPECT_EQ(dialog->periodButton()->text(), march) << "a cancelled picker keeps the period";

    dialog->cancelButton()->click();
    // Once closed the dialog may be hidden or already deleted, and the null check keeps a deleted
    // one from being used.
    ASSERT_TRUE(test::waitFor([&] { return !dialog || !dialog->isVisible(); }));
    EXPECT_TRUE(dialogs().printJobs.isEmpty());
}

TEST_F(SupplierStatementDialogTest, PrintingLoadsOnceThenClosesAndHandsOverTheStatement)
{
    QPointer<SupplierStatementDialog> dialog = openDialogOver();
    ASSERT_TRUE(dialog);
    dialogs().dateRangeAnswers.enqueue(DateRange{QDate(2025, 3, 1), QDate(2025, 3, 31)});
    dialog->periodButton()->click();
    test::drainEvents();
    dialogs().printAnswers.enqueue(true);
    {
        // The database thread is held, so the statement waits for its store and entries.
        test::DatabaseGate held;
        dialog->printButton()->click();
        EXPECT_TRUE(dialog->state().isBusy());
        EXPECT_TRUE(dialog->printButton()->isLoading());
        EXPECT_FALSE(dialog->periodButton()->isEnabled());
        // Neither click may have an effect while the statement loads. The single print job and the
        // single picker request below show that.
        dialog->printButton()->click();
        dialog->periodButton()->click();
        EXPECT_TRUE(dialog->isVisible());
        // The dialog closes after its data has loaded, so the database must be released before the
        // wait.
        held.open();
    }
    ASSERT_TRUE(test::waitFor([&] { return !dialog || !dialog->isVisible(); }));
    ASSERT_TRUE(test::waitFor([&] { return !dialogs().printJobs.isEmpty(); }));
    test::drainEvents();
    EXPECT_EQ(dialogs().printJobs, QList<QString>{u"statement_Acme_Co_20250301_20250331.pdf"_s});
    EXPECT_EQ(dialogs().dateRangeRequests.size(), 1) << "no picker while busy";
    EXPECT_TRUE(notifications().isEmpty());
}

} // namespace
} // namespace zavod
