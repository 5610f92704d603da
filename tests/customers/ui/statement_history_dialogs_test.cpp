/*
 * Tests the statement dialog and the purchase history dialog from opening to closing. The
 * statement is opened with the button of the detail panel, the history by its own call, which runs
 * in the background until its first page is loaded. Questions to the user go to the fixture's
 * dialogs: a test queues the answers beforehand and reads the recorded requests afterwards.
 * Dialogs are held in a QPointer, which turns null when the dialog is deleted, so a test can see
 * it go.
 */
#include "core/async.h"
#include "core/formatting.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/order_type_chip.h"
#include "core/ui/pagination_bar.h"
#include "customers/customer_history_controller.h"
#include "customers/ui/customer_detail_panel.h"
#include "customers/ui/customer_history_dialog.h"
#include "customers/ui/customer_sale_row.h"
#include "customers/ui/customer_statement_dialog.h"
#include "customers/ui/customers_view.h"
#include "customers/ui/statement_date_field.h"
#include "customers_ui_fixture.h"
#include "data/database_service.h"
#include "support/database_gate.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class StatementHistoryDialogsTest : public test::CustomersUiTest {
protected:
    QPointer<CustomerStatementDialog> openStatementFromPanel(const Customer& customer)
    {
        auto* view = new CustomersView(controller());
        show(view);
        openAndLoad();
        test::await(controller().selectCustomer(customer));
        test::drainEvents();
        auto* panel = view->findChild<CustomerDetailPanel*>();
        // ASSERT macros return without a value, so a helper that returns a pointer has to use
        // EXPECT and carries on after a failure.
        EXPECT_TRUE(panel && panel->statementButton() && panel->statementButton()->isEnabled());
        panel->statementButton()->click();
        test::drainEvents();
        // Null when no such dialog came up, which is why the tests assert the pointer first.
        return openDialog<CustomerStatementDialog>();
    }

    // Opens the history of `customer` and waits for its first page.
    QPointer<CustomerHistoryDialog> openHistory(const Customer& customer)
    {
        runDetached(u"test.showCustomerHistory"_s, showCustomerHistory(customer, window()));
        // The call above returns before the controller is registered or its page loaded, so all
        // three conditions are polled. The controller is looked up afresh on each try.
        EXPECT_TRUE(test::waitFor([this] {
            auto* history = services().find<CustomerHistoryController>();
            return history && !history->loading.value() && openDialog<CustomerHistoryDialog>();
        }));
        test::drainEvents();
        return openDialog<CustomerHistoryDialog>();
    }
};

TEST_F(StatementHistoryDialogsTest, TheStatementDialogKeepsItsDatesInOrderWithinTheRange)
{
    const Customer ali = addCustomer(u"Ali Hassan"_s);
    QPointer<CustomerStatementDialog> dialog = openStatementFromPanel(ali);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), trKey(u"customers.generateStatement"_s));
    EXPECT_EQ(dialog->fromField()->labelText(), trKey(u"customers.from"_s));
    EXPECT_EQ(dialog->fromField()->dateText(), formatDate(dialog->state().from()));

    // Queued before the click, because the field asks for its date as soon as it is pressed.
    dialogs().dateAnswers.enqueue(QDate(2099, 5, 1));
    QTest::mouseClick(dialog->fromField(), Qt::LeftButton);
    test::drainEvents();
    ASSERT_EQ(dialogs().dateRequests.size(), 1);
    EXPECT_EQ(dialogs().dateRequests.first().first, QDate(2000, 1, 1));
    EXPECT_EQ(dialogs().dateRequests.first().last, QDate(2100, 1, 1));
    EXPECT_EQ(dialog->fromField()->dateText(), u"01/05/2099"_s);
    // The chosen start lies after the old end, so the end is moved to the same day to keep the
    // dates in order.
    EXPECT_EQ(dialog->toField()->dateText(), u"01/05/2099"_s);

    dialogs().dateAnswers.enqueue(QDate(2024, 2, 29));
    QTest::mouseClick(dialog->toField(), Qt::LeftButton);
    test::drainEvents();
    // The picker starts from the date the field now holds, the one moved by the step before.
    EXPECT_EQ(dialogs().dateRequests.last().initial, QDate(2099, 5, 1));
    // The same rule the other way round: an end before the start pulls the start back with it.
    EXPECT_EQ(dialog->fromField()->dateText(), u"29/02/2024"_s);
    EXPECT_EQ(dialog->toField()->dateText(), u"29/02/2024"_s);

    // A cancelled picker changes nothing.
    QTest::mouseClick(dialog->toField(), Qt::LeftButton);
    // No answer was queued for this click, which the test's dialogs treat as a cancelled picker.
    test::drainEvents();
    EXPECT_EQ(dialog->toField()->dateText(), u"29/02/2024"_s);

    dialog->cancelButton()->click();
    // The dialog may be hidden first and deleted later, so either counts as closed.
    ASSERT_TRUE(test::waitFor([&] { return !dialog || !dialog->isVisible(); }));
}

TEST_F(StatementHistoryDialogsTest, WhileTheJobRunsTheButtonsLoadAndTheDatesRest)
{
    const Customer ali = addCustomer(u"Ali Hassan"_s);
    book(ali.id, 700, u"adjustment"_s);
    QPointer<CustomerStatementDialog> dialog = openStatementFromPanel(ali);
    ASSERT_TRUE(dialog);
    // Lets the print go through once the job gets that far.
    dialogs().printAnswers.enqueue(true);
    // The database thread is held, so the job waits for its entries.
    test::DatabaseGate held;
    dialog->printButton()->click();
    // These checks can follow the click directly, since the job cannot finish while the gate is
    // held.
    EXPECT_TRUE(dialog->state().isBusy());
    EXPECT_TRUE(dialog->printButton()->isLoading());
    EXPECT_TRUE(dialog->saveButton()->isLoading());
    EXPECT_FALSE(dialog->cancelButton()->isEnabled());
    EXPECT_FALSE(dialog->fromField()->isEnabled());
    // The field is disabled, so this click must not ask for a date; the empty dateRequests at the
    // end proves it.
    QTest::mouseClick(dialog->fromField(), Qt::LeftButton);
    // A busy dialog refuses to close, so that the job does not lose it halfway.
    dialog->reject();
    EXPECT_TRUE(dialog && dialog->isVisible());
    // Lets the database go on. The job then ends and the dialog closes by itself, with no further
    // click.
    held.open();

    ASSERT_TRUE(test::waitFor([&] { return !dialog || !dialog->isVisible(); }));
    EXPECT_TRUE(dialogs().dateRequests.isEmpty());
    // The job is named after the customer, with the space turned into an underscore.
    EXPECT_EQ(dialogs().printJobs, QList<QString>{u"Statement-Ali_Hassan"_s});
    EXPECT_EQ(lastNotification().message, trKey(u"customers.sentToPrinter"_s));
}

TEST_F(StatementHistoryDialogsTest, TheHistoryControllerLivesUnderItsTagWhileTheDialogIsOpen)
{
    const Customer sara = addCustomer(u"Sara Nasser"_s, u"07901234567"_s);
    addSale(sara.id, QDateTime::currentDateTimeUtc());
    QPointer<CustomerHistoryDialog> dialog = openHistory(sara);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(services().find<CustomerHistoryController>());
    EXPECT_EQ(services().find<CustomerHistoryController>()->customer().id, sara.id);
    // The eleven digits are shown in groups of 4, 3 and 4. U+2066 and U+2069 isolate them as
    // left-to-right text, so the groups keep their order inside an Arabic line.
    EXPECT_EQ(dialog->phoneLabel()->text(),
        u"\u2066"
        "0790 123 4567"
        "\u2069"_s);
    EXPECT_EQ(dialog->closeButton()->toolTip(), trKey(u"customers.history.close"_s));

    // A press on the dimmed window closes it.
    ASSERT_TRUE(dialog->scrim());
    // Pressed near the corner of the scrim, away from the content of the dialog.
    QTest::mousePress(dialog->scrim(), Qt::LeftButton, {}, QPoint(5, 5));
    // Here the pointer has to become null: the dialog must be deleted, not just hidden.
    ASSERT_TRUE(test::waitFor([&] { return !dialog; }));
    test::drainEvents();
    // The controller is dropped with the dialog, so the next history opens with a new one.
    EXPECT_EQ(services().find<CustomerHistoryController>(), nullptr);
}

TEST_F(StatementHistoryDialogsTest, ThePaginationBarShowsOnlyPastOnePage)
{
    const Customer sara = addCustomer(u"Sara Nasser"_s);
    struct Case {
        int sales;
        bool bar;
    };
    // Counts on across the cases, so they add 0, 20 and 1 sales. The sales of an earlier case stay
    // in the history.
    int made = 0;
    // 20 sales fill exactly one page and need no bar; the 21st is the first to need one.
    for (const Case c : {Case{0, false}, Case{20, false}, Case{21, true}}) {
        for (; made < c.sales; ++made) {
            addSale(sara.id, QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC).addSecs(made * 60));
        }
        QPointer<CustomerHistoryDialog> dialog = openHistory(sara);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->pagination()->isVisible(), c.bar) << c.sales;
        // With 21 sales the first page still has 20 rows, while the count label gives the full 21.
        EXPECT_EQ(dialog->rows().size(), std::min(c.sales, 20)) << c.sales;
        EXPECT_EQ(dialog->countLabel()->text(),
            trKey(u"customers.history.count"_s, {{u"n"_s, QString::number(c.sales)}}));
        if (c.sales == 0) {
            ASSERT_TRUE(dialog->emptyLabel());
            EXPECT_EQ(dialog->emptyLabel()->text(), trKey(u"customers.history.empty"_s));
        }
        // Closed and gone before the next round, or openHistory could find this dialog in place of
        // the new one.
        dialog->closeButton()->click();
        ASSERT_TRUE(test::waitFor([&] { return !dialog; }));
        test::drainEvents();
    }
}

TEST_F(StatementHistoryDialogsTest, ARowShowsItsSaleAndUnfoldsItsLines)
{
    const Customer sara = addCustomer(u"Sara Nasser"_s);
    // A day older than the delivery, so it comes second in the list, which shows the newest sale
    // first.
    addSale(sara.id, QDateTime(QDate(2026, 2, 1), QTime(9, 0), Qt::UTC), u"cancelled"_s);
    addSale(sara.id, QDateTime(QDate(2026, 2, 2), QTime(9, 0), Qt::UTC), u"completed"_s, u"delivery"_s,
        {{u"Latte"_s, u"Large"_s, 2, 350, {u"Oat milk"_s, u"Extra shot"_s}},
            {u"Flour"_s, QString(), 1234.5, 10}});
    QPointer<CustomerHistoryDialog> dialog = openHistory(sara);
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->rows().size(), 2u);
    CustomerSaleRow* delivery = dialog->rows()[0];
    CustomerSaleRow* voided = dialog->rows()[1];
    ASSERT_TRUE(delivery->chip());
    EXPECT_EQ(delivery->chip()->orderType(), u"delivery"_s);
    // This sale was made without an order type, so its row has no chip.
    EXPECT_EQ(voided->chip(), nullptr);
    EXPECT_TRUE(voided->subtitle().endsWith(trKey(u"salesHistory.statusVoided"_s)));

    QTest::mouseClick(delivery, Qt::LeftButton);
    // Checked right after the click, before events run again, while the lines are still on their
    // way.
    EXPECT_TRUE(delivery->showsProgress());
    ASSERT_TRUE(
        test::waitFor([&] { return !dialog->rows().empty() && !dialog->rows()[0]->lineTitles().isEmpty(); }));
    // The rows may have been built anew during the wait, so the old pointer is not used again.
    delivery = dialog->rows()[0];
    EXPECT_TRUE(delivery->isUnfolded());
    // The size follows the name after a dash; a line without a size shows the name alone.
    EXPECT_EQ(delivery->lineTitles(), (QStringList{u"Latte \u2014 Large"_s, u"Flour"_s}));
    // One entry for two lines: the add-ons of the latte are joined into one text, and the flour
    // has none to list.
    EXPECT_EQ(delivery->lineAddons(), QStringList{u"Oat milk \u00B7 Extra shot"_s});
    ASSERT_EQ(delivery->lineQuantities().size(), 2);
    // 1234.5 gets a thousands separator and keeps its fraction, and is isolated as left-to-right
    // text before the multiplication sign.
    EXPECT_TRUE(delivery->lineQuantities()[1].startsWith(u"\u2066"
                                                         "1,234.5"
                                                         "\u2069 \u00D7 "_s));
}

} // namespace
} // namespace zavod
