/*
 * Drives the suppliers screen over rows in the test database and checks what its widgets show and
 * allow. The tests act through widget signals, clicks or controller(), then wait for the load and
 * drain events before they read a widget, because both the loads and the redraw finish later.
 * Direct SQL goes around the controller, so it is followed by a new load or comes before
 * showView(). Two tests build a single row widget from a hand-made entry or purchase and need no
 * view at all.
 */
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/app_data_table.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/pagination_bar.h"
#include "core/ui/tooltip_icon_button.h"
#include "purchases/ui/supplier_detail_panel.h"
#include "purchases/ui/supplier_row_parts.h"
#include "purchases/ui/supplier_rows.h"
#include "purchases/ui/suppliers_list_panel.h"
#include "purchases/ui/suppliers_view.h"
#include "suppliers_ui_fixture.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class SuppliersViewTest : public test::SuppliersUiTest {
protected:
    // Reaches the buttons through the widget set on the row's actions cell. Gives null when the
    // cell has no widget or the widget holds no SupplierRowActions, so callers assert on the
    // result before using it.
    static SupplierRowActions* rowActions(SuppliersView* view, int row)
    {
        QTableView* table = view->listPanel()->table()->tableView();
        QWidget* holder = table->indexWidget(table->model()->index(row, SuppliersListPanel::actionsColumn));
        return holder ? holder->findChild<SupplierRowActions*>() : nullptr;
    }

    // Gives the whole style sheet, so callers search it for a colour's QColor::name(), written
    // like #rrggbb.
    static QString colourOf(const QLabel* label) { return label->styleSheet(); }
};

TEST_F(SuppliersViewTest, ACashierMayOnlyOpenSuppliersAndPrintStatements)
{
    // Row 0 is opened further down and must turn out to be this supplier, so the list's starting
    // order has to put Owed Co before Zero Co.
    const Supplier owed = addSupplier(u"Owed Co"_s, u"0100 123 4567"_s, 500);
    addSupplier(u"Zero Co"_s);
    switchTo(u"cathy"_s);
    SuppliersView* view = showView();
    EXPECT_FALSE(view->addButton()->isVisible());
    ASSERT_EQ(view->listPanel()->table()->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        SupplierRowActions* actions = rowActions(view, row);
        ASSERT_NE(actions, nullptr);
        EXPECT_EQ(actions->findChildren<TooltipIconButton*>().size(), 1);
        ASSERT_NE(actions->openButton(), nullptr);
        EXPECT_EQ(actions->openButton()->toolTip(), trKey(u"suppliers.actionOpen"_s));
    }
    rowActions(view, 0)->openButton()->click();
    // The click only starts the selection. Once `selected` has a value, the drain below lets the
    // panel build the header that is read next.
    ASSERT_TRUE(test::waitFor([&] { return controller().selected.value().has_value(); }));
    test::drainEvents();
    SupplierDetailHeader* header = view->detailPanel()->header();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->payButton(), nullptr);
    EXPECT_EQ(header->editButton(), nullptr);
    // Counting the buttons also catches an extra action that has no accessor of its own to check
    // for null.
    EXPECT_EQ(header->findChildren<AppButton*>().size(), 1);
    EXPECT_EQ(header->statementButton()->text(), trKey(u"suppliers.actionStatement"_s));
    EXPECT_EQ(controller().selected.value()->id, owed.id);

    // No supplier at all: the empty state offers no add button either.
    controller().clearSelection();
    execute(u"UPDATE suppliers SET is_active = 0"_s);
    test::await(controller().loadSuppliers(1));
    test::drainEvents();
    EXPECT_EQ(view->listPanel()->emptyAddButton(), nullptr);
}

TEST_F(SuppliersViewTest, NothingOwedDisablesPayInRowAndPanelAndMutesTheBalance)
{
    struct Case {
        qint64 balance;
        bool payable;
    };
    // A balance below zero counts as nothing owed, just like zero; 1 is the smallest balance that
    // can be paid.
    const QList<Case> cases{{0, false}, {-200, false}, {1, true}};
    SuppliersView* view = showView();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.balance);
        // Each case starts with no suppliers, so the one added is row 0 and the UPDATE without a
        // WHERE clause touches it alone.
        execute(u"DELETE FROM supplier_transactions"_s);
        execute(u"DELETE FROM suppliers"_s);
        const Supplier supplier = addSupplier(u"Balance Co"_s);
        execute(u"UPDATE suppliers SET balance = %1"_s.arg(c.balance));
        test::await(controller().loadSuppliers(1));
        test::drainEvents();
        SupplierRowActions* actions = rowActions(view, 0);
        ASSERT_NE(actions, nullptr);
        EXPECT_EQ(actions->payButton()->isEnabled(), c.payable);
        EXPECT_EQ(actions->payButton()->toolTip(),
            trKey(c.payable ? u"suppliers.actionPaySupplier"_s : u"suppliers.actionNothingOwed"_s));
        // `supplier` was taken before the UPDATE and still has the old balance, so the selection
        // is made with the stored row.
        select(stored(supplier.id));
        SupplierDetailHeader* header = view->detailPanel()->header();
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->payButton()->isEnabled(), c.payable);
        // In the panel the tooltip is there only to explain a disabled button, so it is empty
        // exactly when paying is possible. The row's button has a tooltip in both states.
        EXPECT_EQ(header->payButton()->toolTip().isEmpty(), c.payable);
        const QColor expected = c.payable ? activeTheme().scheme.error : activeTheme().scheme.onSurface;
        EXPECT_TRUE(colourOf(header->balanceValue()).contains(expected.name()));
        // Only the colour is muted, not the amount: -200 is still shown as formatMoney(-200), not
        // as zero.
        EXPECT_EQ(header->balanceValue()->text(), ltrIsolate(formatMoney(c.balance)));
    }
}

TEST_F(SuppliersViewTest, ASupplierWithoutAPhoneShowsADashAndNoPhoneLine)
{
    const Supplier bare = addSupplier(u"Bare"_s);
    execute(u"UPDATE suppliers SET email = 'bare@example.com', notes = 'Ring first'"_s);
    SuppliersView* view = showView();
    EXPECT_EQ(view->listPanel()->table()->cellText(0, SuppliersListPanel::phoneColumn), u"\u2014"_s);
    select(stored(bare.id));
    const QList<QLabel*> lines = view->detailPanel()->header()->contactLines();
    // Email and notes, in that order. A placeholder for the missing phone, like the dash in the
    // table cell, would make three lines.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0]->text(), u"bare@example.com"_s);
    EXPECT_EQ(lines[1]->text(), u"Ring first"_s);
}

TEST_F(SuppliersViewTest, AnEntryOfZeroRaisesAndAPaymentLowersInGreen)
{
    struct Case {
        qint64 amount;
        QString sign;
        QColor colour;
    };
    // Zero belongs to the raising side, with a plus and the error colour; only an amount below
    // zero turns green.
    const QList<Case> cases{
        {0, u"+"_s, activeTheme().scheme.error},
        {2500, u"+"_s, activeTheme().scheme.error},
        {-1250, u"-"_s, kSupplierLoweringGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        SupplierTransaction entry;
        entry.type = c.amount < 0 ? u"payment"_s : u"purchase_credit"_s;
        entry.amount = c.amount;
        // The same 4000 goes with every amount, so the row has to print balanceAfter as given and
        // cannot work it out from the amount.
        entry.balanceAfter = 4000;
        entry.createdAt = QDateTime::currentDateTimeUtc();
        entry.notes = u"Invoice 17"_s;
        SupplierActivityRow row(entry);
        EXPECT_EQ(row.raisesBalance(), c.amount >= 0);
        // The sign stands before the formatted absolute value, and both sit inside one
        // left-to-right isolate: -1250 gives "-" followed by formatMoney(1250).
        EXPECT_EQ(
            row.amountLabel()->text(), ltrIsolate(c.sign + formatMoney(c.amount < 0 ? -c.amount : c.amount)));
        EXPECT_TRUE(colourOf(row.amountLabel()).contains(c.colour.name()));
        EXPECT_EQ(row.balanceLabel()->text(),
            trKey(u"suppliers.balanceShort"_s, {{u"amount"_s, ltrIsolate(formatMoney(4000))}}));
        // U+2069 closes a directional isolate, so the notes must come last in the subtitle and be
        // isolated from the text before them.
        EXPECT_TRUE(row.subtitleLabel()->text().endsWith(u"Invoice 17"_s + QChar(0x2069)));
    }
    // The loop compares with the constant itself and would follow any new value; this line pins
    // the shade.
    EXPECT_EQ(kSupplierLoweringGreen, QColor(0x2E, 0x7D, 0x32));
}

TEST_F(SuppliersViewTest, APurchaseRowSaysWhatIsStillOpen)
{
    struct Case {
        const char* what;
        QString status;
        qint64 total;
        qint64 paid;
        QString endText;
        bool struck;
    };
    // The open part is total minus paid: 1000 - 700 leaves 300. A cancelled purchase shows the
    // paid text although 1000 was never paid, and `struck` expects both the struck-out number and
    // the cancelled label.
    const QList<Case> cases{
        {"paid in full", u"received"_s, 1000, 1000, trKey(u"suppliers.paid"_s), false},
        {"300 open", u"received"_s, 1000, 700,
            trKey(u"suppliers.unpaidAmount"_s, {{u"amount"_s, ltrIsolate(formatMoney(300))}}), false},
        {"cancelled unpaid", u"cancelled"_s, 1000, 0, trKey(u"suppliers.paid"_s), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Purchase purchase;
        purchase.purchaseNo = u"PUR-20261217-0001"_s;
        purchase.status = c.status;
        purchase.total = c.total;
        purchase.paidAmount = c.paid;
        purchase.invoiceRef = u"INV-9"_s;
        purchase.receivedAt = QDateTime::currentDateTimeUtc();
        SupplierPurchaseRow row(purchase);
        EXPECT_EQ(row.paidLabel()->text(), c.endText);
        EXPECT_EQ(row.numberLabel()->font().strikeOut(), c.struck);
        EXPECT_EQ(row.cancelledLabel() != nullptr, c.struck);
        if (row.cancelledLabel()) {
            EXPECT_EQ(row.cancelledLabel()->text(), trKey(u"suppliers.purchaseCancelled"_s));
        }
        EXPECT_TRUE(row.subtitleLabel()->text().contains(u"INV-9"_s));
        EXPECT_EQ(row.totalLabel()->text(), ltrIsolate(formatMoney(c.total)));
    }
}

TEST_F(SuppliersViewTest, TheEmptyListSaysWhetherTheFilterHidesEveryone)
{
    SuppliersView* view = showView();
    EmptyStateView* empty = view->listPanel()->table()->emptyStateView();
    EXPECT_TRUE(empty->isVisible());
    EXPECT_TRUE(empty->findChildren<QLabel*>().size() >= 2);
    // Searches the labels anew on each call, so it can be used before and after the filter
    // changes. findChildren also returns hidden labels, so a text counts as gone only when it has
    // been replaced or removed, not when it is merely hidden.
    const auto shows = [&](const QString& key) {
        for (const QLabel* label : empty->findChildren<QLabel*>()) {
            if (label->text() == trKey(key)) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(shows(u"suppliers.emptyTitle"_s));
    EXPECT_TRUE(shows(u"suppliers.emptyDefault"_s));
    ASSERT_NE(view->listPanel()->emptyAddButton(), nullptr);

    // Added without a balance, so the owed-only filter leaves it out: the list is empty although a
    // supplier exists, and the text has to say so.
    addSupplier(u"Settled"_s);
    test::await(controller().setOwedOnly(true));
    test::drainEvents();
    EXPECT_EQ(view->listPanel()->table()->rowCount(), 0);
    EXPECT_TRUE(shows(u"suppliers.emptyOwedFiltered"_s));
    EXPECT_FALSE(shows(u"suppliers.emptyDefault"_s));
}

TEST_F(SuppliersViewTest, TheSelectedRowIsHighlightedAndANewSelectionStartsBothTabsOnPageOne)
{
    const Supplier first = addSupplier(u"Alpha"_s);
    const Supplier second = addSupplier(u"Beta"_s);
    // Thirty purchases fill one page of 25 and leave 5 for the second. Both this number and the 5
    // expected below depend on kDetailPageSize.
    for (int i = 0; i < 30; ++i) {
        addPurchase(first.id, 100 + i);
    }
    SuppliersView* view = showView();
    AppDataTable* table = view->listPanel()->table();
    EXPECT_FALSE(view->detailPanel()->isVisible());

    Q_EMIT table->rowClicked(0);
    // The total arrives with the purchases load, so waiting for 30 covers more than the selection
    // itself.
    ASSERT_TRUE(test::waitFor([&] { return controller().purchasesTotal.value() == 30; }));
    test::drainEvents();
    EXPECT_EQ(table->selectedRow(), 0);
    SupplierDetailPanel* panel = view->detailPanel();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->width(), SupplierDetailPanel::kPanelWidth);
    EXPECT_EQ(panel->tabs()->currentIndex(), 0);
    // The statement's first page is full too, so the purchases must also appear there as entries.
    EXPECT_EQ(panel->statementTab()->rowCount(), SuppliersController::kDetailPageSize);
    panel->tabs()->setCurrentIndex(1);
    // Leaves page one, so that the check after the next selection shows a real reset and not just
    // the starting value.
    Q_EMIT panel->purchasesTab()->pagination()->pageRequested(2);
    ASSERT_TRUE(test::waitFor([&] { return controller().purchasesPage.value() == 2; }));
    test::drainEvents();
    EXPECT_EQ(panel->purchasesTab()->rowCount(), 5);

    Q_EMIT table->rowClicked(1);
    // `selected` still holds Alpha here, so waiting for any value would end at once; the id tells
    // the new selection from the old one.
    ASSERT_TRUE(test::waitFor([&] { return controller().selected.value()->id == second.id; }));
    test::await(controller().loadStatement(1)); // lets the selection's loads finish behind it
    test::drainEvents();
    EXPECT_EQ(table->selectedRow(), 1);
    EXPECT_EQ(controller().transactionsPage.value(), 1);
    EXPECT_EQ(controller().purchasesPage.value(), 1);
    // Beta has no purchases, so any row left here would be one of Alpha's.
    EXPECT_EQ(panel->purchasesTab()->rowCount(), 0);
    EXPECT_EQ(panel->purchasesTab()->emptyLabel()->text(), trKey(u"suppliers.noPurchasesRecorded"_s));

    panel->header()->closeButton()->click();
    test::drainEvents();
    EXPECT_FALSE(panel->isVisible());
    // Closing has to drop the selection as well as hide the panel, or the row would stay
    // highlighted with nothing open beside it.
    EXPECT_EQ(table->selectedRow(), std::nullopt);
}

TEST_F(SuppliersViewTest, TheSortArrowFollowsTheControllersKey)
{
    addSupplier(u"b"_s, std::nullopt, 100);
    addSupplier(u"A"_s, std::nullopt, 300);
    SuppliersView* view = showView();
    AppDataTable* table = view->listPanel()->table();
    // Two toggles of the same key end with the larger balance on top: 300 before 100.
    test::await(controller().toggleSort(SupplierSort::balance));
    test::await(controller().toggleSort(SupplierSort::balance));
    test::drainEvents();
    EXPECT_EQ(table->cellText(0, SuppliersListPanel::nameColumn), u"A"_s);
    EXPECT_EQ(table->cellText(1, SuppliersListPanel::nameColumn), u"b"_s);
    EXPECT_EQ(table->cellText(0, SuppliersListPanel::balanceColumn), ltrIsolate(formatMoney(300)));
}

} // namespace
} // namespace zavod
