/*
 * Walks the inventory page through its tabs and dialogs with seeded data and saves a picture at
 * each stop. The three tests cover the movement and form tabs, a stock count from start to
 * cancellation prompt, and the valuation and low stock tabs; each runs once per language and
 * window size. Steps work on one page and build on what came before, so their order matters.
 * Asserts mainly guard pointers that the next step needs; whether a picture looks right is left to
 * the viewer.
 */
#include "core/clock.h"
#include "core/ui/app_button.h"
#include "core/ui/app_data_table.h"
#include "core/ui/confirm_dialog.h"
#include "core/ui/labeled_field.h"
#include "inventory/inventory_audit_repository.h"
#include "inventory/stock_selection.h"
#include "inventory/ui/complete_count_dialog.h"
#include "inventory/ui/count_entry_dialog.h"
#include "inventory/ui/damage_write_off_form.h"
#include "inventory/ui/inventory_page.h"
#include "inventory/ui/inventory_tab_button.h"
#include "inventory/ui/inventory_tab_strip.h"
#include "inventory/ui/product_picker_dialog.h"
#include "inventory/ui/quantity_field.h"
#include "inventory/ui/selected_product_card.h"
#include "inventory/ui/stock_adjustment_form.h"
#include "inventory/ui/stock_count_in_progress_view.h"
#include "inventory/ui/stock_count_start_panel.h"
#include "inventory/ui/stock_count_tab.h"
#include "inventory/ui/stock_count_toolbar.h"
#include "inventory/ui/stock_transfer_form.h"
#include "inventory_ui_fixture.h"
#include "products/product_repository.h"

#include <QDir>
#include <QPointer>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

// Pictures of the inventory screen for a person to look at, written to /tmp/zavod_inventory/.
// A program of its own, built with the suites but not run by CTest:
// build/dev/tests/inventory/ui/inventory_gallery.
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QString kFolder = u"/tmp/zavod_inventory"_s;

// The parameter pairs a language code with a window size. Both also go into the file names, which
// keeps the runs from overwriting one another's pictures.
class InventoryGallery : public test::InventoryUiTest,
                         public ::testing::WithParamInterface<std::tuple<const char*, QSize>> {
public:
    void SetUp() override
    {
        InventoryUiTest::SetUp();
        // mkpath creates missing parent folders and also succeeds when the folder exists, so
        // repeated runs need no cleaning up.
        QDir().mkpath(kFolder);
        // Look and size are set before a test builds its page, so the widgets are laid out for
        // them from the start.
        test::useLook(ThemeBrightness::light, language());
        resizeWindow(std::get<1>(GetParam()));
    }

    QString language() const { return QString::fromLatin1(std::get<0>(GetParam())); }

    // Pending events are handled first, so that layout and repainting caused by the last step are
    // in the picture. A name becomes, for example, 01_movements_en_1280.png; it holds just the
    // width, so two sizes of equal width would share a file. A failed write ends this function,
    // not the test that called it.
    void save(const QString& name)
    {
        test::drainEvents();
        const QSize size = std::get<1>(GetParam());
        const QString path
            = kFolder + u'/' + name + u'_' + language() + u'_' + QString::number(size.width()) + u".png"_s;
        ASSERT_TRUE(grabWithDialogs().save(path)) << path.toStdString();
    }

    // One movement of every type, in both languages' product names.
    void addStock()
    {
        cola = addProduct(u"Cola 330 ml"_s, 48, u"6221000000017"_s).id;
        const QString rice
            = addProduct(u"\u0623\u0631\u0632 \u0645\u0635\u0631\u064A 1 \u0643\u062C\u0645"_s, 12).id;
        tea = addProduct(u"Green tea"_s).id;
        mint = addVariant(tea, u"Mint"_s, 9, true, u"6221000000024"_s);
        addVariant(tea, u"Lemon"_s, 3);
        // Types, reasons and quantities are parallel lists read with the same index, so a new type
        // needs an entry in all three.
        const QStringList types{u"in"_s, u"out"_s, u"transfer"_s, u"adjustment"_s, u"damage"_s, u"sale"_s,
            u"purchase"_s, u"return"_s};
        const QStringList reasons{u"Delivery from the wholesaler"_s, u"Sample for a customer"_s,
            u"Transfer out: Store room \u2192 Shelf"_s, u"\u062C\u0631\u062F \u0627\u0644\u0631\u0641"_s,
            u"Broken in delivery"_s, u""_s, u"Purchase PO-1042"_s, u"Return of sale INV-77"_s};
        const double quantities[] = {24, -2, -6, 3, -1, -4, 36, 1};
        const QDateTime start = Clock::current().now().addDays(-1);
        for (int i = 0; i < types.size(); ++i) {
            // Takes the products in turn: cola for movements 0, 3 and 6, rice for 1, 4 and 7, and
            // tea for 2 and 5. Tea has variants, so its movements name Mint. They start a day ago
            // and lie ten minutes apart, which gives the list a definite order.
            const QString product = i % 3 == 0 ? cola : (i % 3 == 1 ? rice : tea);
            const QString id = addMovement(product, types[i], start.addSecs(600 * i),
                product == tea ? std::optional(mint) : std::nullopt);
            test::await(DatabaseService::instance().run(
                [id, reason = reasons[i], qty = quantities[i]](Connection& c) {
                    // Fills in the columns that the addMovement call does not set. The stock
                    // afterwards is simply 20 plus the quantity, so 24 shows 44: it is there to be
                    // seen, and does not add up from row to row. An empty reason is stored as
                    // null.
                    c.update(u"stock_movements"_s,
                        {{u"qty"_s, qty}, {u"stock_after"_s, 20 + qty},
                            {u"reason"_s, reason.isEmpty() ? QVariant() : QVariant(reason)}},
                        u"id = ?"_s, {id});
                }));
        }
    }

    // Clicks the tab as a user would, then waits until it is shown and the controller is no longer
    // busy, so that a picture does not catch it half loaded. The result is null if the tab's body
    // is not a Form.
    template <typename Form> Form* open(InventoryPage* page, InventoryTab tab)
    {
        page->tabStrip()->button(tab)->click();
        test::waitFor([&] { return page->shownTab() == tab && !controller().busy.value(); });
        test::drainEvents();
        return qobject_cast<Form*>(page->body());
    }

    QString cola;
    QString tea;
    QString mint;
};

TEST_P(InventoryGallery, Screens)
{
    signInAsOwner();
    addStock();
    InventoryPage* page = showPage();
    save(u"01_movements"_s);

    // The three filters together leave one row, the delivery of cola from a day ago, which is the
    // single movement of type "in". They are cleared after the picture.
    test::await(controller().journal.setMovementTypeFilter(u"in"_s));
    test::await(controller().journal.setMovementProductFilter(item(cola)));
    const QDate today = Clock::current().now().toLocalTime().date();
    test::await(
        controller().journal.setMovementDateRange(MovementDateRange::ofDays(today.addDays(-7), today)));
    save(u"02_movements_filtered"_s);
    test::await(controller().journal.clearMovementFilters());

    auto* adjustment = open<StockAdjustmentForm>(page, InventoryTab::adjustment);
    save(u"03_adjustment_empty"_s);
    adjustment->select(item(cola));
    adjustment->countedField()->setText(u"45"_s);
    adjustment->reasonField()->setText(u"Shelf count"_s);
    // Qt sends textEdited for typing but not for setText, so it is sent by hand to make the form
    // react as if the user had typed. A count of 45 against a stock of 48 gives the form a
    // difference of 3 to show.
    adjustment->countedField()->lineEdit()->textEdited(u"45"_s);
    save(u"04_adjustment_selected"_s);

    auto* transfer = open<StockTransferForm>(page, InventoryTab::transfer);
    save(u"05_transfer_empty"_s);
    transfer->selection().choose(item(tea, mint));
    transfer->quantityField()->setText(u"4"_s);
    transfer->fromField()->setText(u"Store room"_s);
    transfer->toField()->setText(u"\u0627\u0644\u0631\u0641"_s);
    // Sent once, after the last field is filled, so the form reacts with all its values in place.
    transfer->toField()->lineEdit()->textEdited(transfer->toField()->text());
    save(u"06_transfer_selected"_s);

    auto* damage = open<DamageWriteOffForm>(page, InventoryTab::damage);
    save(u"07_damage_empty"_s);
    damage->selection().choose(item(cola));
    damage->quantityField()->setText(u"2"_s);
    damage->reasonField()->setText(u"Broken in delivery"_s);
    damage->reasonField()->lineEdit()->textEdited(damage->reasonField()->text());
    save(u"08_damage_selected"_s);

    // The change action opens the picker over the form.
    damage->card()->changeButton()->click();
    // QPointer turns null when the dialog is deleted, so the check below also catches a picker
    // that has already gone.
    QPointer<ProductPickerDialog> picker = settledPicker();
    ASSERT_TRUE(picker);
    save(u"09_picker"_s);
    // Closed before the user changes, so the dialog does not stay over the next picture.
    picker->reject();
    test::drainEvents();

    // The user changes while the page is open, so the picture shows how an existing page adapts to
    // a cashier, not how a new one is built.
    signInAsCashier();
    test::drainEvents();
    open<StockAdjustmentForm>(page, InventoryTab::adjustment);
    save(u"10_banner_cashier"_s);
}

TEST_P(InventoryGallery, StockCount)
{
    const User owner = signInAsOwner();
    addStock();
    addProduct(u"Flour 1 kg"_s, 30, u"6221000000031"_s);
    addProduct(u"\u0633\u0643\u0631 \u0623\u0628\u064A\u0636"_s, 25);
    // Two past counts for the history.
    InventoryAuditRepository audits;
    // One count is completed and the other cancelled, so the history shows both endings. Neither
    // stays open, which matters below: the tab has to come up with its start panel, not with a
    // running count.
    const InventoryAudit done = test::await(audits.startAudit(std::nullopt, u"Month end"_s, owner.id));
    test::await(audits.completeAudit(done.id, true));
    const InventoryAudit dropped = test::await(audits.startAudit(std::nullopt, std::nullopt, owner.id));
    test::await(audits.cancelInventoryAudit(dropped.id));

    InventoryPage* page = showPage();
    page->tabStrip()->button(InventoryTab::audit)->click();
    test::waitFor([&] { return page->shownTab() == InventoryTab::audit && !controller().busy.value(); });
    auto* tab = qobject_cast<StockCountTab*>(page->body());
    ASSERT_TRUE(tab);
    auto* panel = qobject_cast<StockCountStartPanel*>(tab->face());
    ASSERT_TRUE(panel);
    panel->notesField()->setText(u"Shelf A and the store room"_s);
    save(u"11_count_start"_s);

    panel->startButton()->click();
    // The lines arrive after the count itself.
    test::waitFor([&] {
        auto* shown = qobject_cast<StockCountInProgressView*>(tab->face());
        return shown && shown->table()->rowCount() > 0;
    });
    // Starting the count swaps the tab's face, so the view is fetched again and the panel pointer
    // from before is not used any more.
    auto* view = qobject_cast<StockCountInProgressView*>(tab->face());
    ASSERT_TRUE(view);
    // A copy of the lines taken before counting, so the loop goes through fixed expected
    // quantities while the controller updates its own list.
    const QList<InventoryAuditItem> lines = controller().counts.auditLines.value();
    // One line counted over, one under and one exactly.
    const double offsets[] = {2, -3, 0};
    for (int i = 0; i < lines.size() && i < 3; ++i) {
        // The lower bound keeps a count from going negative: with 12 expected, the second line
        // records 9, but with 2 expected it records 0 and not -1.
        test::await(
            controller().counts.recordCount(lines[i], std::max(0.0, lines[i].expectedQty + offsets[i])));
    }
    test::drainEvents();
    save(u"12_count_lines"_s);

    QTableView* table = view->table()->tableView();
    QWidget* entryCell = table->indexWidget(table->model()->index(3, 5));
    // The button may sit inside the cell's widget or be that widget itself. findChild looks just
    // at descendants, so the second form needs the cast below.
    auto* entry = entryCell ? entryCell->findChild<QToolButton*>() : nullptr;
    if (!entry) {
        entry = qobject_cast<QToolButton*>(entryCell);
    }
    ASSERT_TRUE(entry);
    entry->click();
    test::waitFor([&] { return openDialog<CountEntryDialog>() != nullptr; });
    openDialog<CountEntryDialog>()->quantityField()->setText(u"7"_s);
    save(u"13_count_dialog"_s);
    // Rejected, so the 7 is typed for the picture alone and the count goes on unchanged to the
    // next one.
    openDialog<CountEntryDialog>()->reject();
    test::waitFor([&] { return openDialog<CountEntryDialog>() == nullptr; });

    view->toolbar()->completeButton()->click();
    test::waitFor([&] { return openDialog<CompleteCountDialog>() != nullptr; });
    save(u"14_count_complete"_s);
    // Rejecting keeps the count running; completing it here would take away the cancel button that
    // the last picture needs.
    openDialog<CompleteCountDialog>()->reject();
    test::waitFor([&] { return openDialog<CompleteCountDialog>() == nullptr; });

    view->toolbar()->cancelButton()->click();
    test::waitFor([&] { return openDialog<ConfirmDialog>() != nullptr; });
    save(u"15_count_cancel"_s);
    openDialog<ConfirmDialog>()->reject();
    test::drainEvents();
}

TEST_P(InventoryGallery, ValuationAndLowStock)
{
    signInAsOwner();
    const QString drinks = addCategory(u"Drinks"_s);
    const QString dairy = addCategory(u"\u0623\u0644\u0628\u0627\u0646"_s);
    const QString seasonal = addCategory(u"Seasonal (retired)"_s, false);
    // The figures are cost, sale price, stock and low stock threshold. The mix is deliberate for
    // the two tabs: cola is well above its threshold, water is below it, milk is at zero, laban is
    // negative and the lantern has a fractional stock.
    const QString cola = addPriced(u"Cola 330 ml"_s, 150, 250, 48, 12);
    setCategory(cola, drinks);
    setCategory(addPriced(u"Water 1.5 l"_s, 60, 100, 3, 10), drinks);
    const QString milk = addPriced(
        u"\u062D\u0644\u064A\u0628 \u0637\u0627\u0632\u062C 1 \u0644\u062A\u0631"_s, 420, 650, 0, 6);
    setCategory(milk, dairy);
    const QString laban = addPriced(u"Laban 200 ml"_s, 90, 150, -2, 0);
    setCategory(laban, dairy);
    setCategory(addPriced(u"Lantern"_s, 3500, 6000, 4.5, 1), seasonal);
    // Tea's own cost, price and stock are zero because its variants carry the figures, set below:
    // Mint with 2 at 500 is worth 1000 at retail.
    const QString tea = addPriced(u"Green tea"_s, 0, 0, 0, 5);
    const QString mint = addVariant(tea, u"Mint"_s, 2, true, u"6221000000024"_s);
    const QString lemon = addVariant(tea, u"Lemon"_s, 9);
    setVariantColumns(mint, {{u"cost_price"_s, 300}, {u"sale_price"_s, 500}});
    setVariantColumns(lemon, {{u"cost_price"_s, 300}, {u"sale_price"_s, 500}});
    addPriced(u"Paper bags"_s, 5, 0, 1.5, 20);
    const QString watania = addSupplier(u"Al Watania Trading"_s);
    const QString local = addSupplier(u"\u0645\u0624\u0633\u0633\u0629 \u0627\u0644\u0646\u0648\u0631"_s);
    const QDateTime now = Clock::current().now();
    // Two suppliers cover Mint, milk and laban; water and paper bags are never bought, so low rows
    // appear with a supplier and without one.
    addPurchase(watania, now.addDays(-20), {{tea, mint}, {milk, std::nullopt}});
    addPurchase(local, now.addDays(-4), {{laban, std::nullopt}});

    InventoryPage* page = showPage();
    // Opened as a plain QWidget because nothing in the tab is used afterwards; the call serves to
    // switch and wait.
    open<QWidget>(page, InventoryTab::valuation);
    save(u"12_valuation"_s);

    open<QWidget>(page, InventoryTab::lowStock);
    // Suppliers are looked up after the items are listed. Equal sizes mean that each item has an
    // entry, since an item without a supplier is stored too, with an empty value.
    test::waitFor([&] {
        return controller().lowStock.lastSuppliers.value().size()
            == controller().lowStock.lowStockItems.value().size();
    });
    // One row as it looks while its supplier is still being looked up.
    QHash<QString, std::optional<QString>> known = controller().lowStock.lastSuppliers.value();
    // A missing entry means not looked up yet, unlike an entry with an empty value, which means no
    // supplier was found. Removing the last item's key puts that row back into the waiting state,
    // which would otherwise pass too quickly to capture.
    known.remove(controller().lowStock.lowStockItems.value().last().key());
    controller().lowStock.lastSuppliers = known;
    save(u"13_low_stock"_s);
}

// Two languages times two sizes give four runs of each test.
INSTANTIATE_TEST_SUITE_P(Looks, InventoryGallery,
    ::testing::Combine(::testing::Values("en", "ar"), ::testing::Values(QSize(1280, 800), QSize(1024, 700))));

} // namespace
} // namespace zavod
