/*
 * Drives the adjustment, damage write-off and transfer forms through a real inventory page: a test
 * opens a tab, chooses an item, types, submits, and compares the form with the stock and movements
 * in the database. The first fixture keeps the page and the ids of its seeded products, and its
 * helpers wait for the controller to go idle, because loads and submits finish later on the event
 * loop. The second fixture opens no page, since its tests must seed products first and then enter
 * with the arguments that ask for an adjustment.
 */
#include "app/app_routes.h"
#include "core/router.h"
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "core/text_normalize.h"
#include "core/ui/app_button.h"
#include "core/ui/labeled_field.h"
#include "core/ui/search_field.h"
#include "inventory/stock_item_search.h"
#include "inventory/stock_selection.h"
#include "inventory/ui/damage_write_off_form.h"
#include "inventory/ui/inventory_page.h"
#include "inventory/ui/inventory_tab_button.h"
#include "inventory/ui/inventory_tab_strip.h"
#include "inventory/ui/product_picker_dialog.h"
#include "inventory/ui/quantity_field.h"
#include "inventory/ui/selected_product_card.h"
#include "inventory/ui/stock_adjustment_form.h"
#include "inventory/ui/stock_transfer_form.h"
#include "inventory_ui_fixture.h"
#include "products/product_repository.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Seeds one plain product with 10 in stock and one product whose single variant has 4, because an
// item is chosen by product id alone or by product and variant id.
class StockFormsTest : public test::InventoryUiTest {
protected:
    void SetUp() override
    {
        InventoryUiTest::SetUp();
        signInAsOwner();
        cola = addProduct(u"Cola"_s, 10, u"6221000000017"_s).id;
        tea = addProduct(u"Tea"_s).id;
        green = addVariant(tea, u"Green"_s, 4);
        page = showPage();
    }

    // Waits until the page shows the tab and the controller is idle, so that the body is the new
    // form and not the one being replaced. The cast gives null when the body has another class;
    // callers that accept whatever comes ask for QWidget.
    template <typename Form> Form* open(InventoryTab tab)
    {
        page->tabStrip()->button(tab)->click();
        test::waitFor([&] { return page->shownTab() == tab && !controller().busy.value(); });
        test::drainEvents();
        return qobject_cast<Form*>(page->body());
    }

    // Emptying the field first makes the new text replace the old one: 10 followed by x7 becomes
    // 7, not 107. An empty text leaves the field blank.
    static void type(LabeledField* field, const QString& text)
    {
        // As a user erases and types, so that every change is reported.
        field->lineEdit()->selectAll();
        QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(field->lineEdit(), text);
    }

    // The guarded pointer is taken by reference and tested first, because a form destroyed during
    // the wait turns it null and must end the wait rather than be read. A failed ASSERT here
    // returns from this helper, not from the test.
    template <typename Form> void waitIdle(QPointer<Form>& form)
    {
        ASSERT_TRUE(test::waitFor([&] { return !form || (!form->isBusy() && !controller().busy.value()); }));
        test::drainEvents();
    }

    // Cuts the details at their middle dots and takes the second part, index 1, which holds the
    // stock text.
    QString cardStock(SelectedProductCard* card) { return card->details().section(u" \u00B7 "_s, 1, 1); }

    QString cola;
    QString tea;
    QString green;
    InventoryPage* page = nullptr;
};

TEST_F(StockFormsTest, TheAdjustmentAppliesACountThatDiffersAndThenShowsTheNewStock)
{
    QPointer<StockAdjustmentForm> form = open<StockAdjustmentForm>(InventoryTab::adjustment);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->selectButton()->isVisibleTo(form));
    EXPECT_FALSE(form->card()->isVisibleTo(form));

    form->select(item(cola));
    test::drainEvents();
    EXPECT_EQ(form->card()->name(), u"Cola"_s);
    EXPECT_EQ(form->countedField()->text(), u"10"_s) << "counted starts at the stock shown";
    EXPECT_EQ(form->differenceText(), ltrIsolate(u"0"_s));
    EXPECT_FALSE(form->applyButton()->isEnabled());

    type(form->countedField(), u"x7"_s);
    EXPECT_EQ(form->countedField()->text(), u"7"_s) << "only digits and the point are taken";
    // The difference is the count minus the stock, 7 - 10 = -3. At 0 the button was disabled; now
    // there is something to apply.
    EXPECT_EQ(form->differenceText(), ltrIsolate(u"-3"_s));
    EXPECT_TRUE(form->applyButton()->isEnabled());
    type(form->reasonField(), u"Shelf count"_s);
    form->applyButton()->click();
    waitIdle(form);
    ASSERT_TRUE(form);

    // After a success the form starts over from the new stock: the count agrees with it at 7, so
    // the button is off again.
    EXPECT_EQ(stockOf(cola), 7);
    EXPECT_EQ(cardStock(form->card()), u"Current stock: "_s + ltrIsolate(u"7"_s) + u" pcs"_s);
    EXPECT_EQ(form->countedField()->text(), u"7"_s);
    EXPECT_EQ(form->reasonField()->text(), QString());
    EXPECT_FALSE(form->applyButton()->isEnabled());
    EXPECT_EQ(lastNotification().message, u"Stock of \"Cola\" set to 7"_s);
    EXPECT_EQ(scalar(u"SELECT reason FROM stock_movements ORDER BY created_at DESC LIMIT 1"_s).toString(),
        u"Shelf count"_s);
}

TEST_F(StockFormsTest, EnterInTheCountedFieldAppliesWithoutTheDifferenceCheck)
{
    QPointer<StockAdjustmentForm> form = open<StockAdjustmentForm>(InventoryTab::adjustment);
    form->select(item(cola));
    test::drainEvents();
    clearNotifications();
    // The count still equals the stock of 10, which keeps the button disabled, yet Enter submits
    // all the same. The answer is a notice, and no movement is written.
    QTest::keyClick(form->countedField()->lineEdit(), Qt::Key_Return);
    waitIdle(form);
    ASSERT_EQ(notifications().size(), 1);
    EXPECT_EQ(lastNotification().message,
        u"The counted quantity matches the current stock. Nothing was changed."_s);
    EXPECT_EQ(movementCount(), 0);

    // A blank count is not read as zero: the difference turns into a dash instead of -10, and
    // nothing can be applied.
    type(form->countedField(), u""_s);
    EXPECT_EQ(form->differenceText(), u"\u2014"_s);
    EXPECT_FALSE(form->applyButton()->isEnabled());
}

TEST_F(StockFormsTest, TheDamageWriteOffEmptiesItsEntriesAfterASuccessAndKeepsThemAfterAFailure)
{
    QPointer<DamageWriteOffForm> form = open<DamageWriteOffForm>(InventoryTab::damage);
    form->selection().choose(item(cola));
    test::drainEvents();
    EXPECT_FALSE(form->submitButton()->isEnabled());
    // 12 is more than the 10 in stock, yet the button becomes enabled: the refusal comes after the
    // click, not from the form's own check.
    type(form->quantityField(), u"12"_s);
    type(form->reasonField(), u"Broken in delivery"_s);
    EXPECT_TRUE(form->submitButton()->isEnabled());
    EXPECT_EQ(form->submitButton()->variant(), AppButtonVariant::danger);
    form->submitButton()->click();
    waitIdle(form);
    EXPECT_EQ(stockOf(cola), 10) << "more than the stock is refused";
    EXPECT_EQ(form->quantityField()->text(), u"12"_s);
    EXPECT_EQ(form->reasonField()->text(), u"Broken in delivery"_s);

    // The reason is still there from the refused attempt, so the quantity alone is retyped; 10 - 2
    // leaves 8.
    type(form->quantityField(), u"2"_s);
    form->submitButton()->click();
    waitIdle(form);
    EXPECT_EQ(stockOf(cola), 8);
    EXPECT_EQ(cardStock(form->card()), u"Current stock: "_s + ltrIsolate(u"8"_s) + u" pcs"_s);
    EXPECT_EQ(form->quantityField()->text(), QString());
    EXPECT_EQ(form->reasonField()->text(), QString());

    // Clearing the selection keeps the entries of the form.
    type(form->reasonField(), u"Expired"_s);
    form->card()->clearButton()->click();
    test::drainEvents();
    EXPECT_TRUE(form->selectButton()->isVisibleTo(form));
    EXPECT_EQ(form->reasonField()->text(), u"Expired"_s);
}

TEST_F(StockFormsTest, TheTransferEmptiesQuantityAndNotesAfterASuccessAndKeepsThePlaces)
{
    QPointer<StockTransferForm> form = open<StockTransferForm>(InventoryTab::transfer);
    form->selection().choose(item(tea, green));
    test::drainEvents();
    // The quantity 5 is above the variant's stock of 4 and is still accepted. The transfer writes
    // two movements that together leave the stock at 4.
    type(form->quantityField(), u"5"_s);
    type(form->fromField(), u"Shelf"_s);
    // The trailing space counts as little as the letter case when the two places are compared.
    type(form->toField(), u"shelf "_s);
    EXPECT_FALSE(form->submitButton()->isEnabled()) << "the same place in another letter case";
    type(form->toField(), u"Store room"_s);
    type(form->notesField(), u"Restock"_s);
    ASSERT_TRUE(form->submitButton()->isEnabled());
    form->submitButton()->click();
    waitIdle(form);
    EXPECT_EQ(movementCount(), 2);
    EXPECT_EQ(stockOf(tea, green), 4);
    EXPECT_EQ(form->quantityField()->text(), QString());
    EXPECT_EQ(form->notesField()->text(), QString());
    EXPECT_EQ(form->fromField()->text(), u"Shelf"_s);
    EXPECT_EQ(form->toField()->text(), u"Store room"_s);
    EXPECT_EQ(form->card()->name(), u"Tea \u2014 Green"_s);
}

TEST_F(StockFormsTest, AStockChangeElsewhereRefreshesTheShownItemWhileItIsStillChosen)
{
    QPointer<StockAdjustmentForm> form = open<StockAdjustmentForm>(InventoryTab::adjustment);
    form->select(item(cola));
    test::drainEvents();
    // Read before the sale, so that the wait below can tell the refresh it causes from earlier
    // ones.
    const int tick = controller().actions.refreshTick.value();
    StockChange sale;
    sale.type = u"sale"_s;
    sale.productId = cola;
    sale.qty = -3;
    test::await(ProductRepository(DatabaseService::instance()).changeStock(sale));
    ASSERT_TRUE(test::waitFor([&] { return controller().actions.refreshTick.value() > tick; }));
    // The tick may rise before the chosen item is replaced, so the test also waits for the item to
    // show 10 - 3 = 7.
    ASSERT_TRUE(test::waitFor([&] { return form->selection().item.value()->stockQty == 7; }));
    test::drainEvents();
    EXPECT_EQ(cardStock(form->card()), u"Current stock: "_s + ltrIsolate(u"7"_s) + u" pcs"_s);
    // The refresh updates the card but must not overwrite the count. With 10 counted against 7 in
    // stock the difference becomes +3.
    EXPECT_EQ(form->countedField()->text(), u"10"_s) << "the count typed stays";
    EXPECT_EQ(form->differenceText(), ltrIsolate(u"+3"_s));
}

TEST_F(StockFormsTest, LeavingAFormTabAndComingBackShowsTheSelectButtonAgain)
{
    const InventoryTab forms[] = {InventoryTab::adjustment, InventoryTab::transfer, InventoryTab::damage};
    for (InventoryTab tab : forms) {
        QWidget* form = open<QWidget>(tab);
        form->findChild<StockSelection*>()->choose(item(cola));
        test::drainEvents();
        open<QWidget>(InventoryTab::movements);
        // The form is fetched anew, because the pointer from before the tab change may no longer
        // be valid.
        QWidget* again = open<QWidget>(tab);
        EXPECT_FALSE(again->findChild<StockSelection*>()->item.value().has_value());
        auto* select = again->findChild<SelectedProductCard*>();
        ASSERT_TRUE(select);
        EXPECT_FALSE(select->isVisibleTo(again));
    }
}

TEST_F(StockFormsTest, ThePickerListsTheItemsPausesTheScannerAndATapChoosesOne)
{
    QPointer<DamageWriteOffForm> form = open<DamageWriteOffForm>(InventoryTab::damage);
    form->selectButton()->click();
    ProductPickerDialog* picker = settledPicker();
    ASSERT_TRUE(picker);
    // The pause has to end with the picker however it closes: by a choice here, by a click outside
    // or a rejection in the next two tests.
    EXPECT_TRUE(scanner().paused());
    // Tea has a variant, so it is listed through Green and gets no row of its own; with Cola that
    // makes two rows.
    ASSERT_EQ(picker->rowCount(), 2);
    EXPECT_EQ(picker->rowText(0), u"Cola\n6221000000017 \u00B7 Stock: "_s + ltrIsolate(u"10"_s) + u" pcs"_s);
    EXPECT_EQ(picker->rowText(1),
        u"Tea \u2014 Green\nNo barcode \u00B7 Stock: "_s + ltrIsolate(u"4"_s) + u" pcs"_s);

    QTest::keyClicks(picker->searchField(), u"zzz"_s);
    ASSERT_TRUE(test::waitFor([&] { return picker->showsNoResults(); }));
    EXPECT_EQ(picker->rowCount(), 0);
    picker->searchField()->clear();
    QTest::keyClicks(picker->searchField(), u"gre"_s);
    // Waiting for the load to end as well keeps the click from landing on a row that is about to
    // be replaced.
    ASSERT_TRUE(test::waitFor([&] { return picker->rowCount() == 1 && !picker->showsLoading(); }));
    QTest::mouseClick(picker->row(0), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return form->selection().item.value().has_value(); }));
    EXPECT_EQ(form->selection().item.value()->variantId, green);
    EXPECT_FALSE(scanner().paused());
}

TEST_F(StockFormsTest, AClickOutsideThePickerClosesItWithoutAChoice)
{
    QPointer<StockTransferForm> form = open<StockTransferForm>(InventoryTab::transfer);
    form->selectButton()->click();
    // A guarded pointer, because the dialog may be deleted on closing; the wait below accepts a
    // deleted picker as well as a hidden one.
    QPointer<ProductPickerDialog> picker = settledPicker();
    ASSERT_TRUE(picker && picker->scrim());
    QTest::mouseClick(picker->scrim(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(test::waitFor([&] { return !picker || !picker->isVisible(); }));
    test::drainEvents();
    EXPECT_FALSE(form->selection().item.value().has_value());
    EXPECT_FALSE(scanner().paused());
}

TEST_F(StockFormsTest, ClosingThePickerCancelsASearchStillWaiting)
{
    QPointer<StockTransferForm> form = open<StockTransferForm>(InventoryTab::transfer);
    form->selectButton()->click();
    QPointer<ProductPickerDialog> picker = settledPicker();
    ASSERT_TRUE(picker);
    QTest::keyClicks(picker->searchField(), u"co"_s);
    // The search must still be waiting at this point, or closing the picker would have nothing to
    // cancel.
    ASSERT_TRUE(picker->search()->isPending());
    picker->reject();
    // Checked straight after the rejection, with no wait between, because the cancellation must
    // happen at once.
    EXPECT_TRUE(!picker || !picker->search()->isPending());
    ASSERT_TRUE(test::waitFor([&] { return !picker; }));
    EXPECT_FALSE(scanner().paused());
}

class AdjustOpeningTest : public test::InventoryUiTest {
protected:
    void SetUp() override
    {
        InventoryUiTest::SetUp();
        signInAsOwner();
    }

    // The name matters beyond display: when a variant has to be picked, it becomes the search text
    // of the picker.
    static QVariantMap adjust(const Product& product)
    {
        return {{u"productId"_s, product.id}, {u"productName"_s, product.name}, {u"action"_s, u"adjust"_s}};
    }
};

TEST_F(AdjustOpeningTest, AProductWithoutVariantsOpensSelectedOnTheAdjustmentTab)
{
    const Product cola = addProduct(u"Cola"_s, 6);
    InventoryPage* page = showPage(adjust(cola));
    // The body is looked up again on each try, since the page may swap it while it loads.
    ASSERT_TRUE(test::waitFor([&] {
        auto* form = qobject_cast<StockAdjustmentForm*>(page->body());
        return form && form->selection().item.value().has_value();
    }));
    auto* form = qobject_cast<StockAdjustmentForm*>(page->body());
    EXPECT_TRUE(page->tabStrip()->button(InventoryTab::adjustment)->isChecked());
    EXPECT_EQ(form->selection().item.value()->productId, cola.id);
    EXPECT_EQ(form->countedField()->text(), u"6"_s);
    EXPECT_EQ(openDialog<ProductPickerDialog>(), nullptr);
}

TEST_F(AdjustOpeningTest, AProductWithVariantsOpensThePickerSearchedByItsName)
{
    const Product tea = addProduct(u"Tea"_s);
    addVariant(tea.id, u"Green"_s, 4);
    addVariant(tea.id, u"Black"_s, 1);
    addProduct(u"Cola"_s, 6);
    InventoryPage* page = showPage(adjust(tea));
    ProductPickerDialog* picker = settledPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->searchField()->text(), u"Tea"_s);
    ASSERT_EQ(picker->rowCount(), 2);
    // Black is listed before Green though it was added later, so the first row is the variant with
    // 1 in stock.
    QTest::mouseClick(picker->row(0), Qt::LeftButton);
    auto* form = qobject_cast<StockAdjustmentForm*>(page->body());
    ASSERT_TRUE(form);
    ASSERT_TRUE(test::waitFor([&] { return form->selection().item.value().has_value(); }));
    EXPECT_EQ(form->card()->name(), u"Tea \u2014 Black"_s);
    EXPECT_EQ(form->countedField()->text(), u"1"_s);
}

TEST_F(AdjustOpeningTest, TheRouteHandsTheAdjustArgumentsToTheControllerAndStartsAfreshWithout)
{
    const Product cola = addProduct(u"Cola"_s, 6);
    QList<RouteDefinition> definitions;
    for (const AppRoute& route : appRoutes()) {
        definitions.append(route.definition);
    }
    auto& router = services().registerPermanent(std::make_shared<Router>(definitions));
    router.go(u"/inventory"_s, adjust(cola));
    InventoryController* opened = services().find<InventoryController>();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->currentTab.value(), InventoryTab::adjustment);
    // The tab is already set when the route opens, but the product has to be looked up first, so
    // the pending adjustment is awaited.
    ASSERT_TRUE(test::waitFor([&] { return opened->actions.pendingAdjustment.value().has_value(); }));
    EXPECT_EQ(opened->actions.pendingAdjustment.value()->item->productId, cola.id);
    router.replace(u"/inventory"_s);
    // Looked up again, because entering the route anew may replace the controller and leave the
    // old pointer dangling.
    opened = services().find<InventoryController>();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->currentTab.value(), InventoryTab::movements);
    test::drainEvents();
    router.clearAndGo(u"/login"_s);
    EXPECT_EQ(services().find<InventoryController>(), nullptr);
    test::drainEvents();
}

} // namespace
} // namespace zavod
