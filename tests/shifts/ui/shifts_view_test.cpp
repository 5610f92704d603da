/*
 * Tests the shifts screen through its widgets, against a real database and a loopback printer. A
 * test usually writes shifts or sales through the fixture, shows the screen, then clicks or sends
 * a change event and reads the panel, the history table or the details dialog. Changes reach the
 * widgets through the controller's asynchronous reloads, so `settle` or a wait must come between a
 * change and the check of it. The signed-in user decides what is offered; tests that switch nobody
 * run as the owner.
 */
#include "core/formatting.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/ui/app_button.h"
#include "core/ui/app_data_table.h"
#include "core/ui/labeled_field.h"
#include "core/ui/search_field.h"
#include "core/ui/segmented_choice.h"
#include "core/ui/settings_blocks.h"
#include "core/ui/stat_card.h"
#include "shifts/ui/close_shift_dialog.h"
#include "shifts/ui/current_shift_panel.h"
#include "shifts/ui/no_open_shift_panel.h"
#include "shifts/ui/open_shift_panel.h"
#include "shifts/ui/opening_cash_dialog.h"
#include "shifts/ui/shift_details_dialog.h"
#include "shifts/ui/shift_history_table.h"
#include "shifts/ui/shift_stat_grid.h"
#include "shifts/ui/shifts_view.h"
#include "shifts_ui_fixture.h"
#include "support/loopback_printer.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class ShiftsViewTest : public test::ShiftsUiTest {
protected:
    static void type(QLineEdit* field, const QString& text)
    {
        // Ends only this helper when the field is null; the test itself carries on.
        ASSERT_TRUE(field);
        field->setFocus();
        QTest::keyClicks(field, text);
    }

    // The details dialog of `shift`, shown over the window once its summary has loaded.
    ShiftDetailsDialog* details(const Shift& shift)
    {
        auto* dialog = new ShiftDetailsDialog(&controller(), shift, window());
        // The dialog frees itself after `close` once events are drained, so callers must not use
        // the pointer past that point.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns
        // nothing.
        EXPECT_TRUE(test::waitFor([dialog] { return !dialog->isLoading(); }));
        return dialog;
    }
};

TEST_F(ShiftsViewTest, OnlyThoseWhoSeeEveryonesShiftsGetTheSearchAndTheAllUsersSwitch)
{
    struct Case {
        QString user;
        bool offered;
    };
    for (const Case& c : QList<Case>{{u"cara"_s, false}, {u"mona"_s, true}, {u"admin"_s, true}}) {
        SCOPED_TRACE(c.user.toStdString());
        // The user is switched before the screen is shown, because `showScreen` makes its
        // controller for whoever is signed in.
        switchTo(c.user);
        ShiftsView* view = showScreen();
        ShiftHistoryTable* history = view->history();
        EXPECT_EQ(history->table()->searchField()->isVisible(), c.offered);
        EXPECT_EQ(history->allUsersRow()->isVisible(), c.offered);
        // For the cashier the hidden switch must also be off, so one flag gives the expected value
        // of both its visibility and its state.
        EXPECT_EQ(history->allUsersSwitch()->isChecked(), c.offered) << "switched on at the start";
        EXPECT_EQ(history->statusChoice()->currentIndex(), 0);
        EXPECT_TRUE(history->statusChoice()->isVisible());
    }
}

TEST_F(ShiftsViewTest, TheOpenAndCloseButtonsFollowTheShiftAndThePermissions)
{
    ShiftsView* view = showScreen();
    // This panel, and the open one fetched below, are read again after later changes, so the test
    // also relies on the screen keeping both alive while it swaps them.
    NoOpenShiftPanel* none = view->currentShiftPanel()->noOpenShiftPanel();
    EXPECT_FALSE(view->currentShiftPanel()->showsOpenShift());
    EXPECT_TRUE(view->openButton()->isEnabled());
    EXPECT_TRUE(none->openButton()->isEnabled());
    EXPECT_TRUE(none->openButton()->toolTip().isEmpty());

    // Opened through the repository instead of the button, so the screen learns of it only from
    // the change event that `settle` delivers.
    test::await(shifts.openShift(1000, admin.id));
    settle();
    ASSERT_TRUE(view->currentShiftPanel()->showsOpenShift());
    OpenShiftPanel* open = view->currentShiftPanel()->openShiftPanel();
    EXPECT_FALSE(view->openButton()->isEnabled());
    EXPECT_EQ(view->openButton()->toolTip(), u"You already have an open shift"_s);
    EXPECT_TRUE(open->closeButton()->isEnabled());
    EXPECT_TRUE(open->xReportButton()->isEnabled());
    EXPECT_EQ(open->xReportButton()->toolTip(), u"Print a reading of this shift without closing it"_s);

    // Signed out, the account holds no permission: nothing can be opened or closed.
    switchTo(std::nullopt);
    // Checked before `settle`: the close button has to go dead on sign-out itself, while the panel
    // still shows the shift. Only the reload afterwards takes the shift away.
    EXPECT_FALSE(open->closeButton()->isEnabled());
    EXPECT_EQ(open->closeButton()->toolTip(), u"You don't have permission to close a shift"_s);
    settle();
    EXPECT_FALSE(view->currentShiftPanel()->showsOpenShift());
    EXPECT_FALSE(view->openButton()->isEnabled());
    EXPECT_FALSE(none->openButton()->isEnabled());
    EXPECT_EQ(none->openButton()->toolTip(), u"You don't have permission to open a shift"_s);
}

TEST_F(ShiftsViewTest, TheOpenPanelShowsItsFiguresAndPaymentsInTheSummarysOrder)
{
    setCurrentMoneySettings(MoneySettings());
    const Shift open = test::await(shifts.openShift(5000, admin.id));
    ShiftsView* view = showScreen();
    OpenShiftPanel* panel = view->currentShiftPanel()->openShiftPanel();
    // Without sales the panel shows a text in place of the chips; once there are payments the text
    // must be empty.
    EXPECT_EQ(panel->noPaymentsText(), u"No payments yet"_s);
    EXPECT_TRUE(panel->paymentChips().isEmpty());

    addSale(open.id, admin.id, 1200, u"card"_s);
    addSale(open.id, admin.id, 3000, u"cash"_s);
    addSale(open.id, admin.id, 450, u"other"_s);
    // `addSale` writes rows without telling the screen, so the event is sent by hand; without it
    // the panel would keep its old figures.
    emitDataChange(DataDomain::sales, u"sale.create"_s);
    settle();
    EXPECT_TRUE(panel->noPaymentsText().isEmpty());
    // The expected chips are built from the controller's own summary, so the test pins the panel
    // to the summary's order without fixing what that order is.
    QStringList expected;
    for (const auto& [method, amount] : controller().currentSummary.value()->paymentsByMethod) {
        const QString label = method == u"cash"_s ? u"Cash"_s : method == u"card"_s ? u"Card"_s : u"Other"_s;
        expected << label + u' ' + formatMoney(amount);
    }
    EXPECT_EQ(panel->paymentChips(), expected);
    // Guards the comparison above, which would also pass if the summary and the panel were both
    // empty.
    EXPECT_EQ(expected.size(), 3);
    EXPECT_TRUE(expected.contains(u"Other $4.50"_s));
    EXPECT_TRUE(panel->openedByText().startsWith(u"Opened by "_s + admin.fullName));
    const QList<StatCard*>& cards = panel->statGrid()->cards();
    ASSERT_EQ(cards.size(), 5);
    // Three sales: 12.00 + 30.00 + 4.50 = 46.50. The drawer holds the 50.00 float plus only the
    // 30.00 paid in cash, so 80.00.
    EXPECT_EQ(cards[0]->value(), u"3"_s);
    EXPECT_EQ(cards[1]->value(), u"$46.50"_s);
    EXPECT_EQ(cards[4]->value(), u"$80.00"_s) << "the float and the cash taken";
}

TEST_F(ShiftsViewTest, StatCardsSitFiveThreeOrTwoARowByWidth)
{
    struct Case {
        int width;
        int columns;
        int rows;
    };
    // The widths sit on both sides of each limit: 1100 still fits five columns and 1099 drops to
    // three, 760 keeps three and 759 drops to two. Five cards then need one, two or three rows.
    const QList<Case> cases{{1400, 5, 1}, {1100, 5, 1}, {1099, 3, 2}, {760, 3, 2}, {759, 2, 3}, {400, 2, 3}};
    // A shown child of the window: a hidden widget is only told of its size when it is shown.
    auto* grid = new ShiftStatGrid(window());
    grid->show();
    grid->setCards(
        {new StatCard(u"a"_s, u"1"_s, IconGlyph::receipt), new StatCard(u"b"_s, u"2"_s, IconGlyph::chart),
            new StatCard(u"c"_s, u"3"_s, IconGlyph::restore), new StatCard(u"d"_s, u"4"_s, IconGlyph::wallet),
            new StatCard(u"e"_s, u"5"_s, IconGlyph::pointOfSale)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // The height is asked for the new width first, as a layout would do, since the number of
        // rows depends on it.
        grid->resize(c.width, grid->heightForWidth(c.width));
        // The gaps lie only between cards, so five columns lose four gaps before the rest is
        // shared out. The division drops any remainder, and the cards are expected to do the same.
        const int cardWidth = (c.width - (c.columns - 1) * ShiftStatGrid::kGap) / c.columns;
        EXPECT_EQ(ShiftStatGrid::columnsFor(c.width), c.columns);
        // Cards in one row share a top edge, so the number of different tops is the number of
        // rows.
        QSet<int> tops;
        for (StatCard* card : grid->cards()) {
            EXPECT_EQ(card->width(), cardWidth);
            tops.insert(card->y());
        }
        EXPECT_EQ(tops.size(), c.rows);
        // The first two cards are side by side at every width tested, so their distance is one
        // card plus one gap.
        EXPECT_EQ(grid->cards()[1]->x() - grid->cards()[0]->x(), cardWidth + ShiftStatGrid::kGap);
        const int cardHeight = grid->cards()[0]->height();
        EXPECT_EQ(grid->heightForWidth(c.width), c.rows * cardHeight + (c.rows - 1) * ShiftStatGrid::kGap);
    }
}

TEST_F(ShiftsViewTest, OpeningThroughTheDialogSwitchesThePanelAndACancelledCloseChangesNothing)
{
    test::LoopbackPrinter printer;
    usePrinter(printer.port());
    ShiftsView* view = showScreen();
    view->openButton()->click();
    auto* opening = waitForDialog<OpeningCashDialog>();
    ASSERT_TRUE(opening);
    // The opening dialog starts on the typed amount, so no mode switch is needed; "50" is stored
    // as 5000.
    type(opening->amountField()->lineEdit(), u"50"_s);
    opening->primaryButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return view->currentShiftPanel()->showsOpenShift(); }));
    // The panel may switch before the remaining loads are done, so the test waits for them before
    // it reads the controller.
    waitForLoads();
    // Copied, because the controller's current shift changes once this one is closed and the id is
    // still needed then.
    const Shift open = *controller().currentShift.value();
    EXPECT_EQ(open.openingCash, 5000);

    // A cancelled close writes and prints nothing.
    OpenShiftPanel* panel = view->currentShiftPanel()->openShiftPanel();
    // Taken after the opening, whose own audit entries would otherwise hide whether the cancelled
    // close added any.
    const int audits = auditCount();
    panel->closeButton()->click();
    auto* cancelled = waitForDialog<CloseShiftDialog>();
    ASSERT_TRUE(cancelled);
    cancelled->reject();
    test::drainEvents();
    // Gives a wrongly started close the chance to write or print before the checks that nothing
    // happened.
    settle();
    EXPECT_TRUE(test::await(shifts.findOpenShift(admin.id)).has_value());
    EXPECT_EQ(auditCount(), audits);
    EXPECT_EQ(printer.finishedJobs(), 0);

    // A close prints its Z report at once, and the panel goes back.
    panel->closeButton()->click();
    auto* closing = waitForDialog<CloseShiftDialog>();
    ASSERT_TRUE(closing);
    // The closing dialog starts on the count, so the typed amount is its second segment.
    closing->modeChoice()->segment(1)->click();
    // No sales were made, so the expected cash is the 50.00 float: 47.00 - 50.00 gives the
    // difference of -300 checked below.
    type(closing->amountField()->lineEdit(), u"47"_s);
    closing->primaryButton()->click();
    ASSERT_TRUE(printer.waitForJobs(1));
    // ESC @ is the ESC/POS command that initialises the printer, so the job must begin with it.
    EXPECT_TRUE(printer.received().startsWith("\x1b@"));
    ASSERT_TRUE(test::waitFor([&] { return !view->currentShiftPanel()->showsOpenShift(); }));
    // Read back from the table, so the figures are checked as stored and not as the screen shows
    // them.
    const std::optional<Shift> closed = test::await(shifts.findById<Shift>(u"shifts"_s, open.id));
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->closingCash, 4700);
    EXPECT_EQ(closed->cashDifference, -300);
}

TEST_F(ShiftsViewTest, TheHistoryShowsEveryVarianceInItsColourAndARowOpensItsDetails)
{
    // Inserted oldest first, at 30, 20, 10 and 5 minutes ago. The history lists the newest first,
    // so the expected rows below run the other way round.
    const Shift balanced = insertShift(mona.id, 30, ShiftStatus::closed, 0);
    const Shift over = insertShift(mona.id, 20, ShiftStatus::closed, 250);
    const Shift shortOne = insertShift(mona.id, 10, ShiftStatus::closed, -300);
    const Shift open = insertShift(cara.id, 5, ShiftStatus::open);
    ShiftsView* view = showScreen();
    ShiftHistoryTable* history = view->history();
    ASSERT_EQ(history->table()->rowCount(), 4);
    struct Case {
        Shift shift;
        QString variance;
        // None means that the cell has no variance colour, as for a shift that is still open.
        std::optional<QColor> colour;
        // Empty for the closed shifts, which skips the check of the closed and counted columns;
        // only the open one must show dashes there.
        QString closed;
    };
    const QList<Case> cases{
        {open, u"\u2014"_s, std::nullopt, u"\u2014"_s},
        {shortOne, ltrIsolate(u"-$3.00"_s), QColor(0xB7, 0x1C, 0x1C), {}},
        {over, ltrIsolate(u"+$2.50"_s), QColor(0x9A, 0x5B, 0x00), {}},
        {balanced, ltrIsolate(u"$0.00"_s), QColor(0x1B, 0x5E, 0x20), {}},
    };
    for (int row = 0; row < cases.size(); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(row);
        EXPECT_EQ(controller().historyItems.value()[row].id, c.shift.id);
        EXPECT_EQ(history->table()->cellText(row, ShiftHistoryTable::varianceColumn), c.variance);
        EXPECT_EQ(history->varianceColor(row), c.colour);
        if (!c.closed.isEmpty()) {
            EXPECT_EQ(history->table()->cellText(row, ShiftHistoryTable::closedColumn), c.closed);
            EXPECT_EQ(history->table()->cellText(row, ShiftHistoryTable::countedColumn), u"\u2014"_s);
        }
    }
    // Row 1 is the short shift, which is mona's; cara's open shift is above it.
    EXPECT_EQ(history->table()->cellText(1, ShiftHistoryTable::operatorColumn), mona.fullName);

    QTableView* table = history->table()->tableView();
    // `visualRect` is in viewport coordinates, so the click has to go to the viewport and not to
    // the table view.
    const QRect cell = table->visualRect(table->model()->index(1, ShiftHistoryTable::operatorColumn));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    ShiftDetailsDialog* dialog = waitForDialog<ShiftDetailsDialog>();
    ASSERT_TRUE(dialog);
    // Named by when it opened, not by its record id.
    EXPECT_EQ(dialog->titleText(), u"Closed shift "_s + ltrIsolate(formatDateTime(shortOne.openedAt)));
    // A click outside closes it.
    QTest::mouseClick(dialog->scrim(), Qt::LeftButton, {}, QPoint(5, 5));
    // The dialog goes away through the event loop, so its absence is waited for.
    EXPECT_TRUE(test::waitFor([&] { return openDialog<ShiftDetailsDialog>() == nullptr; }));
}

TEST_F(ShiftsViewTest, TheDetailsDialogShowsWhatEachShiftHas)
{
    const QString timing = u"Timing"_s;
    const QString drawer = u"Cash drawer"_s;
    struct Case {
        const char* what;
        Shift shift;
        QString title;
        QString button;
        std::optional<QString> variance; // none: no variance row
        std::optional<QColor> colour;
        bool notes;
    };
    // The rows are written while this list is built, before the screen opens and loads them. Notes
    // of nothing but spaces count as no notes, and an open shift has neither a counted amount nor
    // a variance.
    const QList<Case> cases{
        {"open", insertShift(mona.id, 40, ShiftStatus::open), u"Open shift "_s, u"Print X report"_s,
            std::nullopt, std::nullopt, false},
        {"3.00 short", insertShift(mona.id, 30, ShiftStatus::closed, -300, u"Till short"_s),
            u"Closed shift "_s, u"Reprint Z report"_s, ltrIsolate(u"-$3.00"_s), QColor(0xB7, 0x1C, 0x1C),
            true},
        {"balanced, notes of spaces", insertShift(mona.id, 20, ShiftStatus::closed, 0, u"   "_s),
            u"Closed shift "_s, u"Reprint Z report"_s, ltrIsolate(u"$0.00"_s), QColor(0x1B, 0x5E, 0x20),
            false},
        {"2.50 over", insertShift(mona.id, 10, ShiftStatus::closed, 250), u"Closed shift "_s,
            u"Reprint Z report"_s, ltrIsolate(u"+$2.50"_s), QColor(0x9A, 0x5B, 0x00), false},
    };
    // The screen's history has named mona by the time a row is opened.
    openScreen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShiftDetailsDialog* dialog = details(c.shift);
        const bool closed = c.shift.status == ShiftStatus::closed;
        EXPECT_EQ(dialog->titleText(), c.title + ltrIsolate(formatDateTime(c.shift.openedAt)));
        // Catches a title that shows even a shortened form of the record id.
        EXPECT_FALSE(dialog->titleText().contains(c.shift.id.left(8)));
        EXPECT_EQ(dialog->printButton()->text(), c.button);
        EXPECT_TRUE(dialog->printButton()->isEnabled());
        EXPECT_EQ(dialog->sectionTitles().contains(u"Notes"_s), c.notes);
        EXPECT_EQ(dialog->rowValue(timing, u"Closed"_s).has_value(), closed);
        EXPECT_EQ(dialog->rowValue(drawer, u"Counted cash"_s).has_value(), closed);
        EXPECT_EQ(dialog->rowValue(drawer, u"Variance"_s), c.variance);
        // A shift without payments keeps the section, with one row labelled by a dash.
        EXPECT_EQ(dialog->rowValue(u"Payments by method"_s, u"\u2014"_s), u"No payments"_s);
        EXPECT_EQ(dialog->rowValue(timing, u"Operator"_s), mona.fullName);
        // The open shift has no variance row and so no label to ask for a colour; the guard avoids
        // reading one.
        if (c.colour) {
            QLabel* variance = dialog->rowValueLabel(drawer, u"Variance"_s);
            EXPECT_EQ(variance->palette().color(QPalette::WindowText), *c.colour);
            EXPECT_TRUE(variance->font().bold());
        }
        // Closing and draining destroys this dialog before the next case opens its own over the
        // same window.
        dialog->close();
        test::drainEvents();
    }

    // A summary that cannot be read: the guard's notice, then the dialog's own word.
    Shift missing = cases[0].shift;
    // No row has this id, so the summary load fails although the dialog was given a complete
    // shift. A failed load must still end the loading state, or `details` would time out.
    missing.id = u"not-stored"_s;
    ShiftDetailsDialog* dialog = details(missing);
    EXPECT_EQ(dialog->failureText(), u"The shift summary could not be loaded."_s);
    EXPECT_FALSE(dialog->printButton()->isEnabled());
    EXPECT_EQ(lastNotification().title, u"Shift summary"_s);
    dialog->close();
}

TEST_F(ShiftsViewTest, ReprintingFromTheDetailsWorksAndClosingTheDialogDuringAPrintIsSafe)
{
    test::LoopbackPrinter printer;
    usePrinter(printer.port());
    openScreen();
    // Inserted after the screen has opened: the dialog works from the shift it is given, so the
    // history need not list it.
    const Shift closed = insertShift(mona.id, 30, ShiftStatus::closed, -300);

    // A guarded pointer, since the dialog is destroyed twice in this test; it turns null by itself
    // each time.
    QPointer<ShiftDetailsDialog> dialog = details(closed);
    dialog->printButton()->click();
    // No event has run since the click, so the printing state has to be set within the click. That
    // blocks a second press while the job runs.
    EXPECT_TRUE(dialog->isPrinting());
    EXPECT_TRUE(dialog->printButton()->isLoading());
    ASSERT_TRUE(printer.waitForJobs(1));
    ASSERT_TRUE(test::waitFor([&] { return !dialog->isPrinting(); }));
    EXPECT_TRUE(dialog->printButton()->isEnabled());
    dialog->close();
    test::drainEvents();

    // The printer is gone and the dialog is closed while the job still runs.
    movePrinter(test::closedPort());
    // Cleared so that the wait below can only be ended by a notice from the second print.
    clearNotifications();
    dialog = details(closed);
    dialog->printButton()->click();
    ASSERT_TRUE(dialog->isPrinting());
    // Deleted outright instead of closed, so the dialog is gone at once while its print is
    // pending. The job has to end without using the dialog, and its failure must still be
    // announced.
    delete dialog.data();
    ASSERT_TRUE(test::waitFor([&] { return !notifications().isEmpty(); }));
    EXPECT_EQ(lastNotification().title, u"Print shift report"_s);
    // Runs whatever the ended job left queued, with the dialog already gone. The count then stays
    // at 1: only the first report reached the printer.
    test::drainEvents();
    EXPECT_EQ(printer.finishedJobs(), 1);
}

} // namespace
} // namespace zavod
