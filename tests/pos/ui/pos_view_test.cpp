/*
 * Checks the selling page from the outside: tests click its controls or change the controller, let
 * the page redraw, and read texts, states and rows back from the widgets. Data that the first load
 * must find is stored before showPage(), and render() or a wait stands between a change and the
 * check that reads it. Actions that would open dialogs are replaced by recordingActions(), which
 * notes each request in `calls`, so the page's side is tested without those dialogs. Money is
 * given in cents, so 1250 reads $12.50.
 */
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "core/text_normalize.h"
#include "core/ui/app_button.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/filter_chip.h"
#include "core/ui/search_field.h"
#include "navigation/ui/main_layout.h"
#include "pos/ui/cart_customer_block.h"
#include "pos/ui/cart_line_row.h"
#include "pos/ui/cart_panel.h"
#include "pos/ui/cart_qty_stepper.h"
#include "pos/ui/cart_totals_panel.h"
#include "pos/ui/category_bar.h"
#include "pos/ui/no_shift_banner.h"
#include "pos/ui/payment_dialog.h"
#include "pos/ui/payment_panel.h"
#include "pos/ui/pos_body.h"
#include "pos/ui/pos_view.h"
#include "pos/ui/product_grid.h"
#include "pos/ui/product_tile.h"
#include "pos/ui/product_tile_parts.h"
#include "pos_page_fixture.h"
#include "shifts/shift_repository.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class PosViewTest : public test::PosPageTest {
protected:
    // These three look the widgets up anew on each call and need a page, so they may only be used
    // after showPage().
    CartPanel& cart() { return *view().body()->cartPanel(); }
    PaymentPanel& payment() { return *cart().paymentPanel(); }
    ProductGrid& grid() { return *view().body()->grid(); }

    // What the page's controls asked for, by entry of the actions.
    QStringList calls;

    // Builds a full set of actions that only leave a note in `calls`. The bodies never suspend, so
    // the note is there as soon as the action has been called. They hold on to the fixture, which
    // therefore has to outlive the page.
    PosPageActions recordingActions()
    {
        PosPageActions actions;
        actions.openHoldOrderDialog = [this](PosController&, QWidget*) -> QCoro::Task<> {
            calls << u"hold"_s;
            co_return;
        };
        actions.openHeldOrdersDialog = [this](PosController&, QWidget*) -> QCoro::Task<> {
            calls << u"held"_s;
            co_return;
        };
        actions.pickCustomerForSale = [this](PosController&, QWidget*) -> QCoro::Task<> {
            calls << u"pickCustomer"_s;
            co_return;
        };
        actions.openCartLineEditor = [this](PosController&, int index, QWidget*) -> QCoro::Task<> {
            // The index is noted too, so a test can tell which row asked.
            calls << u"editLine %1"_s.arg(index);
            co_return;
        };
        actions.openSaleDiscountDialog = [this](PosController&, QWidget*) -> QCoro::Task<> {
            calls << u"saleDiscount"_s;
            co_return;
        };
        // Gives the page a simple button in place of the calculator. Clicking it runs the page's
        // own close callback, which lets a test close the panel the way the real one would.
        actions.makeCalculatorPanel = [this](std::function<void()> onClose, QWidget* parent) -> QWidget* {
            calls << u"calculator"_s;
            auto* panel = new QToolButton(parent);
            panel->setObjectName(u"fakeCalculator"_s);
            QObject::connect(panel, &QToolButton::clicked, panel, [onClose] { onClose(); });
            return panel;
        };
        // Also takes the customer off the sale, since the page leaves that to the action; the
        // customer block changes only because the controller does.
        actions.detachCustomer = [this](PosController& controller) {
            calls << u"detach"_s;
            controller.customer = std::nullopt;
        };
        return actions;
    }
};

TEST_F(PosViewTest, AnEmptyCartOffersNothingToPayHoldOrClearAndItsKeysDoNothing)
{
    openOwnerShift();
    showPage(recordingActions());
    EXPECT_EQ(view().frame()->title(), u"Point of Sale"_s);
    EXPECT_TRUE(cart().showsEmptyCart());
    EXPECT_EQ(payment().payButton()->text(), u"Cash"_s);
    for (AppButton* button : {payment().payButton(), payment().holdButton(), payment().clearButton(),
             payment().otherMethodsButton()}) {
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    }
    CartTotalsPanel& totals = *cart().totalsPanel();
    EXPECT_EQ(totals.subtotalText(), u"$0.00"_s);
    EXPECT_EQ(totals.totalText(), u"$0.00"_s);
    EXPECT_FALSE(totals.discountRow()->isVisible());
    EXPECT_EQ(totals.discountButton()->text(), u"Add discount"_s);
    // The discount button stays usable with an empty cart, unlike the four buttons above.
    EXPECT_TRUE(totals.discountButton()->isEnabled());
    EXPECT_EQ(totals.countText(), u"0 items · 0 units"_s);

    // F4 and F6 with nothing to sell: no sale, no hold dialog, no payment dialog.
    EXPECT_EQ(focusedWidget(), view().body());
    // The keys count as taken even though nothing comes of them, so they do not travel on to other
    // widgets.
    EXPECT_TRUE(pressKey(Qt::Key_F4));
    EXPECT_TRUE(pressKey(Qt::Key_F6));
    render();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(storedSales().isEmpty());
    EXPECT_EQ(window().openDialog<PaymentDialog>(), nullptr);
}

// Runs through both checkout modes, each without and with a line. The amount joins the label only
// when there is something to pay, and the separate button for other methods belongs to the direct
// mode.
TEST_F(PosViewTest, ThePayLabelFollowsTheCheckoutModeAndTheCart)
{
    struct Case {
        const char* mode;
        bool withLine;
        QString label;
        bool otherMethodsShown;
    };
    const Case cases[] = {
        {"direct", false, u"Cash"_s, true},
        {"direct", true, u"Cash "_s + ltrIsolate(u"$12.50"_s), true},
        {"select_payment", false, u"Pay"_s, false},
        {"select_payment", true, u"Pay "_s + ltrIsolate(u"$12.50"_s), false},
    };
    const Product tea = addProduct(u"Tea"_s, 1250);
    openOwnerShift();
    showPage();
    for (const Case& c : cases) {
        setSetting(u"checkout_mode"_s, QString::fromLatin1(c.mode));
        // The new mode has to reach the controller before the label is read.
        settle();
        // Drops the line of the case before, so each case starts from an empty cart.
        pos().resetSale();
        if (c.withLine) {
            pos().addProductQty1(tea);
        }
        render();
        EXPECT_EQ(payment().payButton()->text(), c.label) << c.mode;
        EXPECT_EQ(payment().payButton()->isEnabled(), c.withLine) << c.mode;
        EXPECT_EQ(payment().otherMethodsButton()->isVisibleTo(&view()), c.otherMethodsShown) << c.mode;
    }
}

TEST_F(PosViewTest, LinesShowTheirAmountsAndOnlyADiscountedLineHasAChip)
{
    const Product tea = addProduct(u"Tea"_s, 150);
    const Product cake = addProduct(u"Cake"_s, 400);
    openOwnerShift();
    showPage(recordingActions());
    pos().addProduct(tea, 2);
    pos().addProductQty1(cake);
    // The cart's value is copied, edited and assigned back as a whole; that assignment is what
    // updates the page.
    QList<CartLine> lines = pos().cart.value();
    lines[1].discountAmount = 50;
    // One add-on is free and one costs 25, so the line's amount shows whether add-on prices are
    // counted in.
    lines[1].addons
        = {LineAddon{u"a1"_s, u"Extras"_s, u"Cream"_s, 0}, LineAddon{u"a2"_s, u"Extras"_s, u"Nuts"_s, 25}};
    lines[1].notes = u"Cut in half"_s;
    pos().cart = lines;
    render();

    ASSERT_EQ(cart().rows().size(), 2);
    CartLineRow* plain = cart().rows()[0];
    CartLineRow* discounted = cart().rows()[1];
    EXPECT_EQ(plain->discountChip(), nullptr);
    EXPECT_EQ(plain->amountLabel()->text(), u"$3.00"_s);
    EXPECT_EQ(plain->stepper()->text(), CartQtyStepper::plainQtyText(2, u"pcs"_s));
    ASSERT_NE(discounted->discountChip(), nullptr);
    EXPECT_TRUE(discounted->discountChip()->text().contains(u"-$0.50"_s));
    // (400 + 25) × 1 − 50
    EXPECT_EQ(discounted->amountLabel()->text(), u"$3.75"_s);
    const QString addons = discounted->findChild<QWidget*>(u"lineAddons"_s) ? u"shown"_s : QString();
    EXPECT_EQ(addons, u"shown"_s);
    EXPECT_TRUE(cart().totalsPanel()->discountRow()->isVisibleTo(&view()));
    EXPECT_EQ(cart().totalsPanel()->discountText(), u"-$0.50"_s);
    // Items are lines and units are quantities: two lines, with 2 + 1 units.
    EXPECT_EQ(cart().totalsPanel()->countText(), u"2 items · 3 units"_s);

    // The stepper and the remove button act on their own line; the row itself opens the editor.
    QTest::mouseClick(plain->stepper()->minusButton(), Qt::LeftButton);
    render();
    EXPECT_EQ(cartNames(), (QStringList{u"Tea x1"_s, u"Cake x1"_s}));
    EXPECT_EQ(cart().totalsPanel()->countText(), u"2 items · 2 units"_s);
    QTest::mouseClick(cart().rows()[1]->stepper()->plusButton(), Qt::LeftButton);
    render();
    EXPECT_EQ(cartNames(), (QStringList{u"Tea x1"_s, u"Cake x2"_s}));
    // A click without a point lands in the middle of the row; this one is placed near its top left
    // corner.
    QTest::mouseClick(cart().rows()[1], Qt::LeftButton, {}, QPoint(20, 10));
    render();
    EXPECT_EQ(calls, QStringList{u"editLine 1"_s});
    QTest::mouseClick(cart().rows()[0]->removeButton(), Qt::LeftButton);
    render();
    EXPECT_EQ(cartNames(), QStringList{u"Cake x2"_s});
    // One line is said in the singular.
    EXPECT_EQ(cart().totalsPanel()->countText(), u"1 item · 2 units"_s);
    ASSERT_EQ(cart().rows().size(), 1);
    // The cake was row 1. The row has to learn its new place, or its buttons would act on a line
    // that no longer exists.
    EXPECT_EQ(cart().rows()[0]->index(), 0);
}

// A cart update keeps the rows that can show their new line and rewrites their texts; a kept row
// that moved up, or one kept from an emptied cart, shows and acts on the line now in its place.
TEST_F(PosViewTest, RowsKeptAcrossCartUpdatesShowAndActOnTheirNewLines)
{
    const Product tea = addProduct(u"Tea"_s, 150);
    const Product cake = addProduct(u"Cake"_s, 400);
    const Product water = addProduct(u"Water"_s, 100);
    openOwnerShift();
    showPage(recordingActions());
    for (const Product& product : {tea, cake, water}) {
        pos().addProductQty1(product);
        // The page draws after each product, so the rows come from three updates and not from one.
        render();
    }
    ASSERT_EQ(cart().rows().size(), 3);
    // The pointers are kept to tell a reused row from a rebuilt one: the same text in a new widget
    // would not pass the comparisons below.
    const QList<CartLineRow*> built = cart().rows();
    const auto unitPrice
        = [](CartLineRow* row) { return row->findChild<QLabel*>(u"lineUnitPrice"_s)->text(); };

    QList<CartLine> lines = pos().cart.value();
    // Quantity and price are only texts on the row, so no row needs to be built again. The amount
    // becomes 3 × 500 = 1500.
    lines[1].qty = 3;
    lines[1].unitPrice = 500;
    pos().cart = lines;
    render();
    EXPECT_EQ(cart().rows(), built);
    EXPECT_EQ(built[1]->amountLabel()->text(), u"$15.00"_s);
    EXPECT_EQ(built[1]->stepper()->text(), CartQtyStepper::plainQtyText(3, u"pcs"_s));
    EXPECT_TRUE(unitPrice(built[1]).contains(u"$5.00"_s)) << unitPrice(built[1]).toStdString();

    // A discount needs its chip: that row is built again, the others stay.
    lines = pos().cart.value();
    lines[2].discountAmount = 20;
    pos().cart = lines;
    render();
    ASSERT_EQ(cart().rows().size(), 3);
    EXPECT_EQ(cart().rows()[0], built[0]);
    EXPECT_EQ(cart().rows()[1], built[1]);
    // From here on built[2] is only a value to compare with and must not be used as a row, because
    // the page may have deleted it.
    EXPECT_NE(cart().rows()[2], built[2]);
    ASSERT_NE(cart().rows()[2]->discountChip(), nullptr);
    // One water at 100 less the discount of 20.
    EXPECT_EQ(cart().rows()[2]->amountLabel()->text(), u"$0.80"_s);

    // The first line goes: the first row now shows the cake and its stepper steps the cake.
    QTest::mouseClick(cart().rows()[0]->removeButton(), Qt::LeftButton);
    render();
    ASSERT_EQ(cart().rows().size(), 2);
    CartLineRow* first = cart().rows()[0];
    // The widget that showed the tea is the one that stays and takes over the cake's line.
    EXPECT_EQ(first, built[0]);
    EXPECT_EQ(first->nameText()->text(), u"Cake"_s);
    EXPECT_EQ(first->amountLabel()->text(), u"$15.00"_s);
    // Still wired to its old line, this button would leave the cake at 3. It has to make it 4, and
    // the amount 4 × 500 = 2000.
    QTest::mouseClick(first->stepper()->plusButton(), Qt::LeftButton);
    render();
    EXPECT_EQ(cartNames(), (QStringList{u"Cake x4"_s, u"Water x1"_s}));
    EXPECT_EQ(first->amountLabel()->text(), u"$20.00"_s);
    EXPECT_EQ(first->stepper()->text(), CartQtyStepper::plainQtyText(4, u"pcs"_s));
    // Each row is on the page once, the second below the first.
    EXPECT_TRUE(first->isVisibleTo(&view()));
    EXPECT_TRUE(cart().rows()[1]->isVisibleTo(&view()));
    EXPECT_LT(first->geometry().bottom(), cart().rows()[1]->geometry().top());
    // Counts the visible rows among all row widgets in the panel, not just those in rows(). A
    // replaced or spare row left on the page would raise the number.
    const auto shownRows = [this] {
        qsizetype shown = 0;
        for (const CartLineRow* row : cart().findChildren<CartLineRow*>()) {
            shown += row->isVisibleTo(&view()) ? 1 : 0;
        }
        return shown;
    };
    EXPECT_EQ(shownRows(), 2);

    // An emptied cart keeps its rows for the next sale's lines.
    pos().resetSale();
    render();
    EXPECT_TRUE(cart().showsEmptyCart());
    // Rows kept for later are not listed here, so the list always matches the lines of the cart.
    EXPECT_TRUE(cart().rows().isEmpty());
    pos().addProductQty1(tea);
    render();
    ASSERT_EQ(cart().rows().size(), 1);
    // The very same widget comes back for the new sale, and all it shows must now be the tea's: no
    // price, quantity or name of the cake may remain.
    EXPECT_EQ(cart().rows()[0], first);
    EXPECT_EQ(first->nameText()->text(), u"Tea"_s);
    EXPECT_EQ(first->amountLabel()->text(), u"$1.50"_s);
    EXPECT_EQ(first->stepper()->text(), CartQtyStepper::plainQtyText(1, u"pcs"_s));
    EXPECT_EQ(shownRows(), 1);
    // The reused row's remove button has to act on the tea as well.
    QTest::mouseClick(first->removeButton(), Qt::LeftButton);
    render();
    EXPECT_TRUE(pos().cart.value().isEmpty());
    EXPECT_TRUE(cart().showsEmptyCart());
}

TEST_F(PosViewTest, ThePagesControlsCallTheirActions)
{
    addProduct(u"Tea"_s, 150);
    openOwnerShift();
    showPage(recordingActions());
    // Takes the product from the list the page has loaded, so this also needs that load to have
    // found it.
    pos().addProductQty1(pos().products.value().first());
    render();

    QTest::mouseClick(view().ordersButton(), Qt::LeftButton);
    QTest::mouseClick(payment().holdButton(), Qt::LeftButton);
    // F6 asks for the same thing as the hold button, which is why "hold" is expected twice in a
    // row.
    EXPECT_TRUE(pressKey(Qt::Key_F6));
    QTest::mouseClick(cart().totalsPanel()->discountButton(), Qt::LeftButton);
    QTest::mouseClick(cart().customerBlock(), Qt::LeftButton, {}, QPoint(40, 12));
    render();
    EXPECT_EQ(calls, (QStringList{u"held"_s, u"hold"_s, u"hold"_s, u"saleDiscount"_s, u"pickCustomer"_s}));
    EXPECT_EQ(cart().customerBlock()->nameText(), u"Walk-in customer"_s);
    EXPECT_FALSE(cart().customerBlock()->detachButton()->isVisibleTo(&view()));

    Customer mona;
    mona.id = u"c1"_s;
    mona.name = u"Mona"_s;
    // Mona owes 2500 more than her limit: 10000 − 12500 would be negative.
    mona.creditLimit = 10000;
    mona.creditBalance = 12500;
    // Put straight on the controller, as the recorded pick action chooses no customer.
    pos().customer = mona;
    render();
    EXPECT_EQ(cart().customerBlock()->nameText(), u"Mona"_s);
    // A balance past the limit leaves nothing to spend, never a negative amount.
    EXPECT_EQ(cart().customerBlock()->creditLabel()->text(), u"Credit available: $0.00"_s);
    calls.clear();
    QTest::mouseClick(cart().customerBlock()->detachButton(), Qt::LeftButton);
    render();
    EXPECT_EQ(calls, QStringList{u"detach"_s});
    EXPECT_EQ(cart().customerBlock()->nameText(), u"Walk-in customer"_s);
    EXPECT_FALSE(cart().customerBlock()->creditLabel()->isVisibleTo(&view()));

    // The calculator lies over the body until its own close action clears the flag.
    calls.clear();
    // The flag and the panel are checked right after the click, without a render(), so the
    // calculator has to open at once.
    QTest::mouseClick(view().calculatorToggle(), Qt::LeftButton);
    ASSERT_TRUE(view().calculatorOpen());
    ASSERT_NE(view().calculatorPanel(), nullptr);
    EXPECT_TRUE(view().calculatorPanel()->isVisible());
    // This is the button from recordingActions(); its click runs the page's close callback.
    QTest::mouseClick(qobject_cast<QToolButton*>(view().calculatorPanel()), Qt::LeftButton);
    render();
    EXPECT_FALSE(view().calculatorOpen());
    EXPECT_EQ(view().calculatorPanel(), nullptr);
    EXPECT_EQ(calls, QStringList{u"calculator"_s});

    // Clear empties the sale.
    QTest::mouseClick(payment().clearButton(), Qt::LeftButton);
    render();
    EXPECT_TRUE(cart().showsEmptyCart());
}

TEST_F(PosViewTest, WithoutActionsTheirControlsAreInert)
{
    addProduct(u"Tea"_s, 150);
    openOwnerShift();
    // Shown with empty actions. A control whose action is missing is disabled, while paying and
    // clearing need no action and stay usable.
    showPage();
    pos().addProductQty1(pos().products.value().first());
    render();
    EXPECT_FALSE(view().ordersButton()->isEnabled());
    EXPECT_FALSE(payment().holdButton()->isEnabled());
    EXPECT_FALSE(view().calculatorToggle()->isEnabled());
    EXPECT_TRUE(payment().payButton()->isEnabled());
    EXPECT_TRUE(payment().clearButton()->isEnabled());
    // The key is still taken although there is nothing to call, just as with an empty cart.
    EXPECT_TRUE(pressKey(Qt::Key_F6));
    // The block can be clicked without its action; the sale has to stay as it was.
    QTest::mouseClick(cart().customerBlock(), Qt::LeftButton, {}, QPoint(40, 12));
    render();
    EXPECT_EQ(cartNames(), QStringList{u"Tea x1"_s});
}

TEST_F(PosViewTest, TheStockBadgeIsRedAtOrBelowTheThreshold)
{
    struct Case {
        const char* name;
        double stock;
        bool low;
    };
    // With a threshold of 5, 6 is fine and 5 is already low. A negative stock counts as low too.
    const Case cases[] = {{"Above", 6, false}, {"At", 5, true}, {"Below", 2, true}, {"Negative", -1, true}};
    for (const Case& c : cases) {
        Product product = addProduct(QString::fromLatin1(c.name), 100, std::nullopt, std::nullopt, c.stock);
        Q_UNUSED(product);
    }
    // Written before the page is shown, so the first load already has the threshold.
    test::await(DatabaseService::instance().run(
        [](Connection& c) { c.rawQuery(u"UPDATE products SET low_stock_threshold = 5"_s); }));
    openOwnerShift();
    showPage();
    ASSERT_EQ(tileNames().size(), 4);
    for (const ProductTile* tile : grid().tileGrid()->tiles()) {
        // The tile is matched to its case by name, so the order in the grid plays no part.
        const auto found = std::find_if(std::begin(cases), std::end(cases),
            [tile](const Case& c) { return tile->nameText() == QString::fromLatin1(c.name); });
        ASSERT_NE(found, std::end(cases));
        EXPECT_EQ(tile->stockBadge()->isLow(), found->low) << found->name;
        // None of these products has a picture or variants, so each tile shows the placeholder and
        // no options mark.
        EXPECT_TRUE(tile->image()->showsPlaceholder());
        EXPECT_EQ(tile->optionsMark(), nullptr);
    }
}

TEST_F(PosViewTest, TheGridShowsTilesByTheLayoutAndTheSelectedChipIsNoToggle)
{
    const Category drinks = addCategory(u"Drinks"_s);
    addProduct(u"Tea"_s, 150, std::nullopt, drinks.id);
    addProduct(u"Bread"_s, 200);
    const Product shirt = addProduct(u"Shirt"_s, 900);
    addVariants(shirt.id, u"Size"_s, {u"S"_s, u"M"_s});
    openOwnerShift();
    showPage();
    ASSERT_TRUE(grid().showsTiles());
    // Stored as Tea, Bread, Shirt but shown by name; the tile positions used below rely on this.
    EXPECT_EQ(tileNames(), (QStringList{u"Bread"_s, u"Shirt"_s, u"Tea"_s}));
    const ProductTile* first = grid().tileGrid()->tiles().first();
    // The expected layout is worked out from the grid's real width, so the test does not depend on
    // a fixed number of columns.
    const ProductGridLayout expected = ProductGridLayout::forWidth(grid().tileGrid()->width());
    EXPECT_EQ(grid().tileGrid()->gridLayout().columns, expected.columns);
    // Widgets have whole pixels, so a size may differ from the computed one by up to one.
    EXPECT_NEAR(first->width(), expected.tileWidth, 1.0);
    EXPECT_NEAR(first->height(), expected.tileHeight, 1.0);
    // Position 1 is the shirt, the only product with variants. Its tile is marked and gives a
    // "From" price.
    const ProductTile* variants = grid().tileGrid()->tiles()[1];
    EXPECT_NE(variants->optionsMark(), nullptr);
    EXPECT_EQ(variants->shownPrice(), ProductTile::priceText(variants->product()));
    EXPECT_TRUE(variants->shownPrice().contains(u"From"_s, Qt::CaseInsensitive));

    // Finds the chip of a category; no id means the chip for all products. It searches again on
    // each call, so no chip is held across a change of the bar.
    const auto chipOf = [this](const std::optional<QString>& id) -> CategoryChip* {
        for (CategoryChip* chip : grid().categoryBar()->chips()) {
            if (chip->categoryId() == id) {
                return chip;
            }
        }
        return nullptr;
    };
    ASSERT_NE(chipOf(drinks.id), nullptr);
    EXPECT_EQ(grid().categoryBar()->chips().first(), chipOf(std::nullopt));
    EXPECT_TRUE(chipOf(std::nullopt)->isSelected());
    QTest::mouseClick(chipOf(drinks.id), Qt::LeftButton);
    waitIdle();
    render();
    EXPECT_EQ(tileNames(), QStringList{u"Tea"_s});
    EXPECT_TRUE(chipOf(drinks.id)->isSelected());
    EXPECT_FALSE(chipOf(std::nullopt)->isSelected());

    // Written without an event: only a new load would bring it in.
    addProduct(u"Cola"_s, 90, std::nullopt, drinks.id);
    // A toggle would bring back Bread and Shirt, and a new load would add Cola. Seeing only Tea
    // rules out both.
    QTest::mouseClick(chipOf(drinks.id), Qt::LeftButton);
    waitIdle();
    render();
    EXPECT_EQ(tileNames(), QStringList{u"Tea"_s});
    EXPECT_TRUE(chipOf(drinks.id)->isSelected());

    // A search that finds nothing says so with its text; a tap on a tile adds it.
    test::await(pos().search(u"zzz"_s));
    render();
    EXPECT_EQ(grid().emptyState()->message(), u"No products match \"zzz\""_s);
    // An empty search lifts the filter and loads again, so Cola may be in the grid now. Tea is the
    // last name either way, which is why the last tile is clicked.
    test::await(pos().search(QString()));
    render();
    QTest::mouseClick(grid().tileGrid()->tiles().last(), Qt::LeftButton);
    // The product may reach the cart some time after the click, so the test waits for it.
    ASSERT_TRUE(test::waitFor([this] { return !pos().cart.value().isEmpty(); }));
    EXPECT_EQ(cartNames(), QStringList{u"Tea x1"_s});
}

TEST_F(PosViewTest, TheContinuousChipFlipsTheScannerModeInAShopOnly)
{
    openOwnerShift();
    showPage();
    FilterChip* chip = grid().continuousChip();
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->isVisibleTo(&view()));
    EXPECT_FALSE(chip->isChecked());
    QTest::mouseClick(chip, Qt::LeftButton);
    // The click has to change the service that the scanner uses and not only the look of the chip.
    EXPECT_TRUE(scanner().continuousMode.value());
    EXPECT_TRUE(chip->isChecked());
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_FALSE(scanner().continuousMode.value());

    setSetting(u"business_mode"_s, u"cafe"_s);
    // The mode is changed with the page open: the same chip has to vanish and the orders button
    // has to change its text without a new page.
    settle();
    render();
    EXPECT_FALSE(chip->isVisibleTo(&view()));
    EXPECT_TRUE(view().ordersButton()->text().startsWith(u"Takeaway & delivery"_s))
        << view().ordersButton()->text().toStdString();
}

TEST_F(PosViewTest, TheBannerAsksForAShiftUntilOneIsOpenedHereOrElsewhere)
{
    // Shown without a shift, so the banner is there from the start.
    showPage();
    NoShiftBanner* banner = view().body()->banner();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());

    // Opened on another screen: the "shifts" event reloads the till.
    openOwnerShift();
    settle();
    render();
    // The page is asked for its banner again each time; the earlier pointer is not used once a
    // shift is open.
    EXPECT_EQ(view().body()->banner(), nullptr);

    // Closed elsewhere, then opened from the banner's own prompt.
    test::await(DatabaseService::instance().run(
        [](Connection& c) { c.rawQuery(u"UPDATE shifts SET status = 'closed', closed_at = opened_at"_s); }));
    // A direct write to the table announces nothing, so the till has to be told to load again.
    test::await(pos().reload());
    render();
    ASSERT_NE(view().body()->banner(), nullptr);
    // Takes the place of the real prompt that showPage() had set, which would wait for a person.
    // This one opens a shift with no cash at once.
    pos().setAskOpenShift([](PosController& controller) { return controller.openShiftWithCash(0); });
    QTest::mouseClick(view().body()->banner()->openButton(), Qt::LeftButton);
    // Opening the shift goes on after the click has returned, so its result is waited for.
    ASSERT_TRUE(test::waitFor([this] { return pos().shift.value().has_value(); }));
    render();
    EXPECT_EQ(view().body()->banner(), nullptr);
}

} // namespace
} // namespace zavod
