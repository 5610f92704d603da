/*
 * Takes a stock count through the audit tab as a user would, from the start panel to the lines,
 * the dialogs that enter, complete or cancel, and back to the history. The tab's face is either
 * the start panel or the in-progress view; startPanel() and countView() answer null for the wrong
 * one, and that is how the tests tell the stages apart. Four products with 10 in stock each are
 * stored before the page opens. Writes finish later than the click that starts them, so tests poll
 * for the notice, the dialog or the stored row before checking the result.
 */
#include "core/formatting.h"
#include "core/scanner_input_service.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/app_data_table.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/confirm_dialog.h"
#include "core/ui/filter_chip.h"
#include "core/ui/labeled_field.h"
#include "core/ui/search_field.h"
#include "core/ui/theme.h"
#include "inventory/ui/complete_count_dialog.h"
#include "inventory/ui/count_entry_dialog.h"
#include "inventory/ui/inventory_page.h"
#include "inventory/ui/inventory_tab_button.h"
#include "inventory/ui/inventory_tab_strip.h"
#include "inventory/ui/quantity_field.h"
#include "inventory/ui/signed_qty_text.h"
#include "inventory/ui/stock_count_history_table.h"
#include "inventory/ui/stock_count_in_progress_view.h"
#include "inventory/ui/stock_count_start_panel.h"
#include "inventory/ui/stock_count_status_chip.h"
#include "inventory/ui/stock_count_tab.h"
#include "inventory/ui/stock_count_toolbar.h"
#include "inventory_ui_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Column positions in the table of count lines. The history table has a different layout and is
// read with plain numbers.
enum LineColumn { productColumn, barcodeColumn, expectedColumn, countedColumn, deltaColumn, entryColumn };

class StockCountTabTest : public test::InventoryUiTest {
protected:
    void SetUp() override
    {
        InventoryUiTest::SetUp();
        signInAsOwner();
        // Only Cola gets a barcode, so the barcode column can be checked both filled and empty.
        cola = addProduct(u"Cola"_s, 10, u"6221000000017"_s).id;
        rice = addProduct(u"Rice"_s, 10).id;
        salt = addProduct(u"Salt"_s, 10).id;
        tea = addProduct(u"Tea"_s, 10).id;
    }

    StockCountTab* openTab()
    {
        InventoryPage* page = showPage();
        page->tabStrip()->button(InventoryTab::audit)->click();
        // An EXPECT and not an ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value. If the tab is not reached, the cast below gives null and the caller has
        // to check for it.
        EXPECT_TRUE(test::waitFor(
            [&] { return page->shownTab() == InventoryTab::audit && !controller().busy.value(); }));
        test::drainEvents();
        return qobject_cast<StockCountTab*>(page->body());
    }

    StockCountStartPanel* startPanel(StockCountTab* tab)
    {
        return qobject_cast<StockCountStartPanel*>(tab->face());
    }
    StockCountInProgressView* countView(StockCountTab* tab)
    {
        return qobject_cast<StockCountInProgressView*>(tab->face());
    }

    // A write's change event is heard after the bus's quiet time, and the reload it brings can
    // supersede the lists a write reloads itself, so they show only after that reload answers.
    // Hear the events now, and let a reload of our own run behind them.
    void settleReloads()
    {
        bus().flush();
        test::await(controller().reloadOnChange());
        test::drainEvents();
    }

    // Needs the start panel to be showing, and whatever a test has typed into it, such as notes,
    // goes into the new count. Answers null if the panel is missing. The view is fetched once more
    // after the reloads rather than kept from the wait.
    StockCountInProgressView* startFromPanel(StockCountTab* tab)
    {
        StockCountStartPanel* panel = startPanel(tab);
        EXPECT_TRUE(panel);
        if (!panel) {
            return nullptr;
        }
        panel->startButton()->click();
        // The lines arrive after the count itself, and the start ends with its notice.
        EXPECT_TRUE(test::waitFor([&] {
            return countView(tab) && countView(tab)->table()->rowCount() > 0
                && lastNotification().message == trKey(u"inventory.msg.auditStarted"_s);
        }));
        settleReloads();
        return countView(tab);
    }

    // Null for a cell that holds only text, as indexWidget() knows only widgets set on the index.
    static QWidget* cellWidget(AppDataTable* table, int row, int column)
    {
        return table->tableView()->indexWidget(table->tableView()->model()->index(row, column));
    }

    // The widget a cell was built with, inside the table's cell frame.
    template <typename T> static T* cellPart(AppDataTable* table, int row, int column)
    {
        QWidget* cell = cellWidget(table, row, column);
        if (!cell) {
            return nullptr;
        }
        // The cell widget is tried first because findChild() looks only at descendants. Null means
        // the cell has no T at all.
        if (auto* direct = qobject_cast<T*>(cell)) {
            return direct;
        }
        return cell->findChild<T*>();
    }

    // Finds a line by its product's name, so tests need not know the order of the table. A missing
    // name records a failure at once and answers 0, a row the caller can still index while the
    // table has lines. In a polled condition the name must therefore be present from the first
    // poll on.
    int rowOf(AppDataTable* table, const QString& name)
    {
        for (int row = 0; row < table->rowCount(); ++row) {
            const auto* text = cellPart<AutoDirectionText>(table, row, productColumn);
            if (text && text->toolTip() == name) {
                return row;
            }
        }
        ADD_FAILURE() << "no row " << name.toStdString();
        return 0;
    }

    CountEntryDialog* openEntry(StockCountInProgressView* view, int row)
    {
        auto* button = cellPart<QToolButton>(view->table(), row, entryColumn);
        EXPECT_TRUE(button);
        if (!button) {
            return nullptr;
        }
        EXPECT_EQ(button->toolTip(), trKey(u"inventory.audit.enterCount"_s));
        button->click();
        CountEntryDialog* dialog = nullptr;
        // The condition also stores the dialog, so the pointer returned is the one found by the
        // poll that succeeded.
        EXPECT_TRUE(test::waitFor([&] { return (dialog = openDialog<CountEntryDialog>()) != nullptr; }));
        return dialog;
    }

    // Reads the status from the database, so the answer does not depend on what the controller or
    // the widgets hold.
    QString auditRowStatus(const QString& id)
    {
        return scalar(u"SELECT status FROM inventory_audits WHERE id = ?"_s, {id}).toString();
    }

    QString cola;
    QString rice;
    QString salt;
    QString tea;
};

TEST_F(StockCountTabTest, TheHistoryGivesWayToTheCountAndComesBackWithItFirst)
{
    StockCountTab* tab = openTab();
    ASSERT_TRUE(tab);
    StockCountStartPanel* panel = startPanel(tab);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->scopeBox()->itemText(0), trKey(u"inventory.audit.allProducts"_s));
    // One entry for all products, at index 0, and one for each category.
    EXPECT_EQ(panel->scopeBox()->count(), 1 + controller().categories.value().size());
    EXPECT_TRUE(panel->history()->isVisible());
    EXPECT_EQ(panel->history()->table()->rowCount(), 0);

    panel->notesField()->setText(u"Shelf A"_s);
    StockCountInProgressView* view = startFromPanel(tab);
    ASSERT_TRUE(view);
    // The history must be gone from the tab's widget tree and not merely hidden, as findChild()
    // would find a hidden table too.
    EXPECT_EQ(tab->findChild<StockCountHistoryTable*>(), nullptr);
    EXPECT_EQ(view->table()->rowCount(), 4);
    EXPECT_EQ(controller().counts.currentAudit.value()->notes, u"Shelf A"_s);

    view->toolbar()->completeButton()->click();
    CompleteCountDialog* complete = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return (complete = openDialog<CompleteCountDialog>()) != nullptr; }));
    // Ends the count without changing stock, which the notice and the "applied" column of the
    // history both have to say.
    complete->countsOnlyButton()->click();
    // The panel alone is not enough to wait for: the notice shows that the completion itself has
    // run to its end.
    ASSERT_TRUE(test::waitFor([&] {
        return startPanel(tab)
            && lastNotification().message == trKey(u"inventory.msg.auditCompletedNoAdjust"_s);
    }));
    settleReloads();
    // The panel is asked for again, because the one used to start the count gave way to the
    // in-progress view.
    StockCountHistoryTable* history = startPanel(tab)->history();
    ASSERT_TRUE(history->isVisible());
    ASSERT_EQ(history->table()->rowCount(), 1);
    const InventoryAudit done = controller().counts.auditHistory.value().first();
    EXPECT_EQ(history->table()->cellText(0, 0), formatDateTime(done.startedAt));
    EXPECT_EQ(history->table()->cellText(0, 1), formatDateTime(*done.completedAt));
    EXPECT_EQ(history->table()->cellText(0, 3), trKey(u"inventory.audit.appliedNo"_s));
    // Column 2 holds the status as a chip widget, so it is read through cellPart() and not as cell
    // text.
    auto* chip = cellPart<StockCountStatusChip>(history->table(), 0, 2);
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->label(), trKey(u"inventory.audit.statusCompleted"_s));
    // A fresh panel: all products and empty notes.
    EXPECT_EQ(startPanel(tab)->notesField()->text(), QString());
    EXPECT_EQ(startPanel(tab)->scopeBox()->currentIndex(), 0);
}

TEST_F(StockCountTabTest, TheLineCountInTheToolbarFollowsTheSearch)
{
    StockCountInProgressView* view = startFromPanel(openTab());
    ASSERT_TRUE(view);
    const QString started = formatDateTime(controller().counts.currentAudit.value()->startedAt);
    // Only the number of lines varies between the checks; the date is that of the running count.
    auto summary = [&](int count) {
        return trKey(
            u"inventory.audit.startedLines"_s, {{u"date"_s, started}, {u"count"_s, QString::number(count)}});
    };
    EXPECT_EQ(view->toolbar()->summaryLabel()->text(), summary(4));
    // Of the four names only Salt contains "sa", whatever the case, so the total drops from 4 to
    // 1. The search answers later, which is why the total is awaited before the label is read.
    QTest::keyClicks(view->table()->searchField(), u"sa"_s);
    ASSERT_TRUE(test::waitFor([&] { return controller().counts.linesTotal.value() == 1; }));
    test::drainEvents();
    EXPECT_EQ(view->toolbar()->summaryLabel()->text(), summary(1));
    EXPECT_EQ(view->table()->rowCount(), 1);
    view->table()->searchField()->clearAction()->trigger();
    ASSERT_TRUE(test::waitFor([&] { return controller().counts.linesTotal.value() == 4; }));
    test::drainEvents();
    EXPECT_EQ(view->toolbar()->summaryLabel()->text(), summary(4));

    // Nothing has been counted yet, so this filter would keep all four lines. The test therefore
    // looks at the flag and the chip and not at the number of rows.
    view->uncountedChip()->click();
    ASSERT_TRUE(test::waitFor([&] { return controller().counts.uncountedOnly.value(); }));
    EXPECT_TRUE(view->uncountedChip()->isChecked());
}

TEST_F(StockCountTabTest, TheCountDialogSavesOnlyANumberAndNeverOnEnter)
{
    StockCountInProgressView* view = startFromPanel(openTab());
    ASSERT_TRUE(view);
    // A QPointer, because the dialog may be deleted once it closes; the pointer then turns null
    // instead of dangling, and the checks below accept either a null or a hidden dialog.
    QPointer<CountEntryDialog> dialog = openEntry(view, rowOf(view->table(), u"Rice"_s));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title(), trKey(u"inventory.audit.countDialogTitle"_s, {{u"name"_s, u"Rice"_s}}));
    EXPECT_EQ(
        dialog->expectedLabel()->text(), trKey(u"inventory.audit.expectedLabel"_s, {{u"qty"_s, u"10"_s}}));
    EXPECT_EQ(dialog->quantityField()->text(), QString());
    // The scanner is paused for as long as the dialog is open, and the test later waits for it to
    // resume after the save.
    EXPECT_TRUE(scanner().paused());
    // Earlier notices, such as the one for starting the count, would make the check for no
    // notifications fail.
    clearNotifications();

    // Neither an empty text nor a lone decimal point is a number, so the save button must leave
    // the dialog open for both.
    for (const QString& text : {QString(), u"."_s}) {
        dialog->quantityField()->setText(text);
        dialog->saveButton()->click();
        test::drainEvents();
        EXPECT_TRUE(dialog && dialog->isVisible()) << text.toStdString();
    }
    // Enter in the field is the save button: nothing for a text that is no quantity, the line
    // saved for one.
    dialog->quantityField()->setText(u"."_s);
    QTest::keyClick(dialog->quantityField()->lineEdit(), Qt::Key_Return);
    test::drainEvents();
    EXPECT_TRUE(dialog && dialog->isVisible());
    EXPECT_TRUE(notifications().isEmpty());
    // A line that has not been counted holds NULL, so any other value would mean that a refused
    // text was saved.
    EXPECT_EQ(
        scalar(u"SELECT COUNT(*) FROM inventory_audit_items WHERE counted_qty IS NOT NULL"_s).toInt(), 0);

    // Zero is a valid count and differs from not counted.
    dialog->quantityField()->setText(u"0"_s);
    QTest::keyClick(dialog->quantityField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(test::waitFor([&] { return !dialog || !dialog->isVisible(); }));
    ASSERT_TRUE(test::waitFor([&] {
        const QVariant counted
            = scalar(u"SELECT counted_qty FROM inventory_audit_items WHERE product_id = ?"_s, {rice});
        // The NULL check is needed because a null QVariant also converts to 0.0 and would pass as
        // a saved zero.
        return !counted.isNull() && counted.toDouble() == 0.0;
    }));
    ASSERT_TRUE(test::waitFor([&] { return !scanner().paused(); }));

    // Opened again, the field holds the stored count.
    ASSERT_TRUE(test::waitFor(
        [&] { return view->table()->cellText(rowOf(view->table(), u"Rice"_s), countedColumn) == u"0"_s; }));
    CountEntryDialog* again = openEntry(view, rowOf(view->table(), u"Rice"_s));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->quantityField()->text(), u"0"_s);
    // Closes the dialog without saving, so nothing is left open over the page.
    again->reject();
}

TEST_F(StockCountTabTest, CountedCellsShowTheCountAndTheSignedDifference)
{
    StockCountInProgressView* view = startFromPanel(openTab());
    ASSERT_TRUE(view);
    const ColorScheme& scheme = activeTheme().scheme;
    struct Case {
        QString product;
        std::optional<double> counted;
        QString countedText;
        QString deltaText;
        // Without a colour the difference is expected as plain cell text; with one, as a
        // SignedQtyText widget.
        std::optional<QColor> deltaColor;
    };
    // Each line expects 10, so counts of 12, 8 and 10 give +2, -2 and 0. Cola is left uncounted
    // and shows dashes, which sets it apart from a difference of zero.
    const Case cases[] = {
        {u"Cola"_s, std::nullopt, u"\u2014"_s, u"\u2014"_s, std::nullopt},
        {u"Rice"_s, 12, u"12"_s, u"+2"_s, QColor(0x2E, 0x7D, 0x32)},
        {u"Salt"_s, 8, u"8"_s, u"-2"_s, scheme.error},
        {u"Tea"_s, 10, u"10"_s, u"0"_s, scheme.onSurfaceVariant},
    };
    for (const Case& c : cases) {
        if (c.counted) {
            // The line is looked up by name in the controller's current list for each case, not
            // kept from before the earlier saves. A name that is not found gives an empty item.
            const InventoryAuditItem line = [&] {
                for (const InventoryAuditItem& l : controller().counts.auditLines.value()) {
                    if (l.productName == c.product) {
                        return l;
                    }
                }
                return InventoryAuditItem{};
            }();
            ASSERT_TRUE(test::await(controller().counts.recordCount(line, *c.counted)));
        }
    }
    // The rows are read only after the reloads that the three saves bring have answered; before
    // that the table may still show older lines.
    settleReloads();
    AppDataTable* table = view->table();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product.toStdString());
        const int row = rowOf(table, c.product);
        EXPECT_EQ(table->cellText(row, expectedColumn), u"10"_s);
        EXPECT_EQ(table->cellText(row, countedColumn), c.countedText);
        if (c.deltaColor) {
            auto* delta = cellPart<SignedQtyText>(table, row, deltaColumn);
            ASSERT_TRUE(delta);
            EXPECT_EQ(delta->text(), ltrIsolate(c.deltaText));
            EXPECT_EQ(delta->color(), *c.deltaColor);
        } else {
            EXPECT_EQ(table->cellText(row, deltaColumn), c.deltaText);
        }
    }
    EXPECT_EQ(table->cellText(rowOf(table, u"Cola"_s), barcodeColumn), u"6221000000017"_s);
    EXPECT_EQ(table->cellText(rowOf(table, u"Rice"_s), barcodeColumn), u"\u2014"_s);
}

// Only the choices end a count: the complete dialog's cancel, a dismissal and keeping the count
// in the confirmation leave it running.
TEST_F(StockCountTabTest, DialogsClosedWithoutAChoiceLeaveTheCountRunning)
{
    StockCountTab* tab = openTab();
    StockCountInProgressView* view = startFromPanel(tab);
    ASSERT_TRUE(view);
    const QString running = controller().counts.currentAudit.value()->id;

    struct Case {
        const char* name;
        std::function<void()> close;
    };
    // Each action looks up the open dialog when it runs, because every round opens another one.
    const Case completeCases[] = {
        {"cancel button", [this] { openDialog<CompleteCountDialog>()->cancelButton()->click(); }},
        {"escape", [this] { QTest::keyClick(openDialog<CompleteCountDialog>(), Qt::Key_Escape); }},
    };
    for (const Case& c : completeCases) {
        SCOPED_TRACE(c.name);
        view->toolbar()->completeButton()->click();
        ASSERT_TRUE(test::waitFor([&] { return openDialog<CompleteCountDialog>() != nullptr; }));
        c.close();
        // The dialog must be gone before the next round, or the wait for a new one could be met by
        // the old one.
        ASSERT_TRUE(test::waitFor([&] { return openDialog<CompleteCountDialog>() == nullptr; }));
        test::drainEvents();
        // The same view object is still the tab's face, so closing the dialog did not replace it.
        EXPECT_EQ(countView(tab), view);
        EXPECT_EQ(auditRowStatus(running), u"in_progress"_s);
    }

    view->toolbar()->cancelButton()->click();
    ConfirmDialog* confirm = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return (confirm = openDialog<ConfirmDialog>()) != nullptr; }));
    EXPECT_EQ(confirm->windowTitle(), trKey(u"inventory.audit.cancelDialogTitle"_s));
    EXPECT_EQ(confirm->confirmButton()->text(), trKey(u"inventory.audit.cancelConfirm"_s));
    EXPECT_EQ(confirm->cancelButton()->text(), trKey(u"inventory.audit.cancelKeep"_s));
    EXPECT_EQ(confirm->confirmButton()->variant(), AppButtonVariant::danger);
    // In this dialog the cancel button means keeping the count, so the stored status must stay in
    // progress.
    confirm->cancelButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return openDialog<ConfirmDialog>() == nullptr; }));
    test::drainEvents();
    EXPECT_EQ(auditRowStatus(running), u"in_progress"_s);

    view->toolbar()->cancelButton()->click();
    // The pointer is set anew, since the first confirmation has closed. This time the count is
    // really cancelled.
    ASSERT_TRUE(test::waitFor([&] { return (confirm = openDialog<ConfirmDialog>()) != nullptr; }));
    confirm->confirmButton()->click();
    // The start panel shows as soon as the count has ended; the notice follows the reloaded lists.
    ASSERT_TRUE(test::waitFor([&] {
        return startPanel(tab) != nullptr
            && lastNotification().message == trKey(u"inventory.msg.auditCancelled"_s);
    }));
    EXPECT_EQ(auditRowStatus(running), u"cancelled"_s);
}

TEST_F(StockCountTabTest, EachStatusChipHasItsLabelAndColours)
{
    const ColorScheme& scheme = activeTheme().scheme;
    struct Case {
        QString status;
        QString label;
        StockCountStatusChip::Colors colors;
    };
    // The first two statuses have fixed colours, while cancelled takes its muted pair from the
    // theme. "paused" is a status the chip does not know: it shows the raw text in the same muted
    // colours.
    const Case cases[] = {
        {u"in_progress"_s, trKey(u"inventory.audit.statusInProgress"_s),
            {QColor(0x9A, 0x5B, 0x00), QColor(0xFF, 0xF3, 0xE0)}},
        {u"completed"_s, trKey(u"inventory.audit.statusCompleted"_s),
            {QColor(0x2E, 0x7D, 0x32), QColor(0xE8, 0xF5, 0xE9)}},
        {u"cancelled"_s, trKey(u"inventory.audit.statusCancelled"_s),
            {scheme.onSurfaceVariant, scheme.surfaceContainerHighest}},
        {u"paused"_s, u"paused"_s, {scheme.onSurfaceVariant, scheme.surfaceContainerHighest}},
    };
    for (const Case& c : cases) {
        StockCountStatusChip chip(c.status);
        EXPECT_EQ(chip.label(), c.label) << c.status.toStdString();
        EXPECT_EQ(chip.colors(), c.colors) << c.status.toStdString();
    }
}

} // namespace
} // namespace zavod
