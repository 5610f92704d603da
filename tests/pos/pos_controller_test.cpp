/*
 * Runs the till's controller against a fresh database and checks what it leaves in the cart, the
 * product page, the options requests and the notifications. Most tests write their rows first and
 * then call openPos(), whose first reload picks them up; what changes later is brought in by an
 * awaited reload or by settle(). Work the controller starts by itself is flushed with
 * drainEvents() before it is checked. The cart outlives the controller in
 * PosBinding::sessionState(), so loops that reopen the till clear that state after leavePos(), or
 * one case would leak into the next.
 */
#include "cafe/pos_open_request.h"
#include "cafe/pos_session_state.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/notification_sink.h"
#include "customer_accounts/customer_repository.h"
#include "data/database_service.h"
#include "pos/pos_binding.h"
#include "pos_fixture.h"
#include "products/expiry.h"
#include "products/product_repository.h"

#include <QProperty>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class PosControllerTest : public test::PosTest {
protected:
    // Goes through the repository's own awaited create(), not through a transaction like the
    // fixture's row helpers. The id is made here, before the write, and the caller gets the
    // customer that create() hands back.
    Customer addCustomer(const QString& name)
    {
        Customer customer;
        customer.id = newId();
        customer.name = name;
        return test::await(CustomerRepository().create(customer));
    }

    // Takes the message of every notification, whatever its kind, so comparing the whole list also
    // fails on an extra warning.
    QStringList infoMessages() const
    {
        QStringList messages;
        for (const Notification& n : notifications()) {
            messages << n.message;
        }
        return messages;
    }
};

TEST_F(PosControllerTest, TheCartCustomerAndDiscountSurviveLeavingAndReopeningTheTill)
{
    const Product tea = addProduct(u"Tea"_s, 150);
    const Product cake = addProduct(u"Cake"_s, 400);
    const Product milk = addProduct(u"Milk"_s, 90);
    const Customer mona = addCustomer(u"Mona"_s);
    openPos();
    // Tea comes first and last: the second tea must raise the quantity of the first line and keep
    // its place, so four adds give three lines.
    for (const Product& product : {tea, cake, milk, tea}) {
        pos().addProductQty1(product);
    }
    pos().customer = mona;
    pos().saleDiscount = 60;
    // A copy taken now, because leavePos() closes this controller and pos() returns a different
    // one after the next openPos().
    const QList<CartLine> lines = pos().cart.value();
    ASSERT_EQ(cartNames(), (QStringList{u"Tea x2"_s, u"Cake x1"_s, u"Milk x1"_s}));

    leavePos();
    openPos();
    EXPECT_EQ(pos().cart.value(), lines);
    ASSERT_TRUE(pos().customer.value());
    EXPECT_EQ(pos().customer.value()->id, mona.id);
    EXPECT_EQ(pos().saleDiscount.value(), 60);
    // 300 + 400 + 90 − 60 = 730, which proves that prices, quantities and the discount all came
    // back, not just the names.
    EXPECT_EQ(pos().totals().amountDue, 2 * 150 + 400 + 90 - 60);

    // A reset empties what the next visit finds too.
    pos().resetSale();
    leavePos();
    openPos();
    EXPECT_TRUE(pos().cart.value().isEmpty());
    EXPECT_FALSE(pos().customer.value());
    EXPECT_EQ(pos().saleDiscount.value(), 0);
}

TEST_F(PosControllerTest, AVariantBarcodeSearchShowsItsProductAloneUnlessAnotherCategoryIsSelected)
{
    const Category shirts = addCategory(u"Shirts"_s);
    const Category drinks = addCategory(u"Drinks"_s);
    const Product shirt = addProduct(u"Shirt"_s, 100, std::nullopt, shirts.id);
    // Only the variants carry barcodes; the product itself has none. A search for SH-M can
    // therefore find the shirt only through its second variant.
    addVariants(shirt.id, u"Size"_s, {u"S"_s, u"M"_s}, {u"SH-S"_s, u"SH-M"_s});
    // Shares both the category and the word "Shirt" with the match, so it would show up if the
    // search listed the category or matched by name.
    addProduct(u"Shirt bag"_s, 10, std::nullopt, shirts.id);
    addProduct(u"Cola"_s, 50, std::nullopt, drinks.id);
    openPos();
    struct Case {
        const char* name;
        std::optional<QString> category;
        QStringList shown;
    };
    const QList<Case> cases{
        {"no category", std::nullopt, {u"Shirt"_s}},
        {"its own category", shirts.id, {u"Shirt"_s}},
        {"another category", drinks.id, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The category is chosen before the search, so the code is looked up with that filter
        // already in force.
        test::await(pos().selectCategory(c.category));
        // The spaces around the code must be gone from searchText, as the next check shows.
        test::await(pos().search(u" SH-M "_s));
        EXPECT_EQ(pos().searchText.value(), u"SH-M"_s);
        EXPECT_EQ(productNames(), c.shown);
        // The total follows the rows shown: 1, 1 and 0. An empty result still counts as page 1.
        EXPECT_EQ(pos().productTotal.value(), c.shown.size());
        EXPECT_EQ(pos().page.value(), 1);
        // Ends the search, so that the next case changes its category without the old code still
        // applied.
        test::await(pos().search(QString()));
    }
}

TEST_F(PosControllerTest, APagePastTheEndShowsTheLastPage)
{
    QList<Product> products;
    // Fills exactly five pages. Three-digit numbers keep text order equal to creation order: "Item
    // 002" sorts before "Item 010".
    for (int i = 0; i < 5 * PosController::kPageSize; ++i) {
        products << addProduct(u"Item %1"_s.arg(i, 3, 10, QChar(u'0')));
    }
    openPos();
    test::await(pos().goToProductPage(5));
    ASSERT_EQ(pos().page.value(), 5);
    // Takes away two full pages and four more products. That leaves 3 × kPageSize − 4, which is
    // two full pages and a shorter third, so page 5 no longer exists.
    for (int i = 0; i < 2 * PosController::kPageSize + 4; ++i) {
        deactivate(products[i].id);
    }
    // Deactivating through the fixture sends no event, so the open till has to be told to read
    // again. It was on page 5 and must fall back to page 3.
    test::await(pos().reload());
    EXPECT_EQ(pos().page.value(), 3);
    EXPECT_EQ(pos().productTotal.value(), 3 * PosController::kPageSize - 4);
    EXPECT_EQ(pos().products.value().size(), PosController::kPageSize - 4);

    // The other end of the range: a page number below 1 gives the first page, which is full again.
    test::await(pos().goToProductPage(0));
    EXPECT_EQ(pos().page.value(), 1);
    EXPECT_EQ(pos().products.value().size(), PosController::kPageSize);
}

TEST_F(PosControllerTest, AScannedVariantOpensTheDialogOnlyWhenAGroupRequiresAChoice)
{
    struct Case {
        const char* name;
        int min; // of the product's one group
        bool dialog;
    };
    const QList<Case> cases{{"required group", 1, true}, {"optional group", 0, false}};
    // Numbers the codes, products and groups, because both cases write to the same database and a
    // repeated barcode would make the scan ambiguous.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString code = u"CUP-%1"_s.arg(++n);
        const Product cup = addProduct(u"Cup %1"_s.arg(n), 100);
        // The scanned code belongs to the second variant and the first has no barcode, so a
        // controller that simply took the first variant would fail the id check.
        const QList<ProductVariant> sizes
            = addVariants(cup.id, u"Size"_s, {u"S"_s, u"L"_s}, {QString(), code});
        const AddonGroup lids = addGroup(cup.id, u"Lid %1"_s.arg(n), c.min, 1, {u"Flat"_s, u"Dome"_s});
        // Answers with the preselected variant, the last add-on and quantity 2, all different from
        // a plain scan's single unit without add-ons. The line in the cart thus tells whether the
        // dialog was used. The search result is dereferenced directly, so preselectedVariantId has
        // to be among request.variants.
        answer = [](const ProductOptionsRequest& request) -> std::optional<ProductOptionsResult> {
            const ProductVariant chosen = *std::find_if(request.variants.cbegin(), request.variants.cend(),
                [&request](const ProductVariant& v) { return v.id == request.preselectedVariantId; });
            const Addon& dome = request.addonGroups.first().addons.last();
            return ProductOptionsResult{
                chosen, {{dome.id, request.addonGroups.first().name, dome.name, dome.price}}, 2};
        };
        // The fixture only appends to this list, so the first case's request would otherwise be
        // counted in the second.
        shownRequests.clear();
        openPos();

        test::await(pos().onScan(code));
        ASSERT_EQ(pos().cart.value().size(), 1);
        const CartLine line = pos().cart.value().first();
        EXPECT_EQ(line.variantId, sizes[1].id);
        EXPECT_EQ(line.barcode, code);
        if (c.dialog) {
            ASSERT_EQ(shownRequests.size(), 1);
            EXPECT_EQ(shownRequests[0].preselectedVariantId, sizes[1].id);
            EXPECT_EQ(shownRequests[0].addonGroups.first().id, lids.id);
            EXPECT_EQ(line.qty, 2);
            EXPECT_EQ(line.addons.size(), 1);
        } else {
            EXPECT_TRUE(shownRequests.isEmpty());
            EXPECT_EQ(line.qty, 1);
            EXPECT_TRUE(line.addons.isEmpty());
        }
        EXPECT_FALSE(pos().optionsDialogOpen());
        leavePos();
        // Without this the next openPos() would restore the cup already in the cart, and the check
        // for exactly one line would fail.
        PosBinding::sessionState().clear();
    }
}

TEST_F(PosControllerTest, AnUnknownCodeIsReportedAndStaysInTheSearchField)
{
    openPos();
    // No product is written in this test, so any code is unknown here.
    test::await(pos().onScan(u"4006381333931"_s));
    // The text typed in the field and the search applied to the grid are separate properties, and
    // the code has to reach both.
    EXPECT_EQ(pos().searchFieldText.value(), u"4006381333931"_s);
    EXPECT_EQ(pos().searchText.value(), u"4006381333931"_s);
    EXPECT_TRUE(pos().cart.value().isEmpty());
    ASSERT_EQ(notifications().size(), 1);
    EXPECT_EQ(notifications()[0].kind, NotificationKind::info);
    EXPECT_EQ(notifications()[0].title, u"Scan"_s);
    EXPECT_EQ(notifications()[0].message, u"No product found for barcode 4006381333931"_s);
}

TEST_F(PosControllerTest, AScannedProductIsAddedAtOnceOrThroughTheDialogWhenItHasAddOns)
{
    const Product tea = addProduct(u"Tea"_s, 150, u"TEA-1"_s);
    const Product burger = addProduct(u"Burger"_s, 900, u"BRG-1"_s);
    // A minimum of 0 makes the group optional, yet scanning the product itself still opens the
    // dialog. A scanned variant with an optional group goes straight to the cart, as the earlier
    // test shows.
    addGroup(burger.id, u"Sauce"_s, 0, 0, {u"Ketchup"_s});
    openPos();
    test::await(pos().onScan(u"TEA-1"_s));
    test::await(pos().onScan(u"TEA-1"_s));
    EXPECT_EQ(cartNames(), QStringList{u"Tea x2"_s});
    EXPECT_TRUE(shownRequests.isEmpty());
    EXPECT_EQ(pos().addonMarks().value(tea.id), false);

    // Dismissed: nothing is added.
    test::await(pos().onScan(u"BRG-1"_s));
    // No answer is set in this test, so the fixture records the request and returns nothing, which
    // the controller takes as a dismissal.
    ASSERT_EQ(shownRequests.size(), 1);
    EXPECT_EQ(shownRequests[0].product.id, burger.id);
    EXPECT_FALSE(shownRequests[0].needsVariant());
    EXPECT_EQ(cartNames(), QStringList{u"Tea x2"_s});
    EXPECT_TRUE(test::await(pos().productHasAddons(burger)));
    EXPECT_FALSE(test::await(pos().productHasAddons(tea)));
}

// The look-up goes to the database before the grid's search of the code, so the cart line
// never waits for the page.
TEST_F(PosControllerTest, AScannedLineReachesTheCartBeforeTheGridShowsTheCode)
{
    addProduct(u"Cake"_s, 400);
    addProduct(u"Tea"_s, 150, u"TEA-1"_s);
    openPos();
    // Both products must be on the page first, so that searching for the code really changes the
    // grid.
    ASSERT_EQ(pos().products.value().size(), 2);
    QStringList changes;
    // The notifiers have to stay in variables: a QPropertyNotifier unregisters its callback when
    // it is destroyed. Both append to one list, which therefore keeps the order in which the
    // properties changed.
    const QPropertyNotifier cartChanged = pos().cart.addNotifier([&changes] { changes << u"cart"_s; });
    const QPropertyNotifier gridChanged = pos().products.addNotifier([&changes] { changes << u"grid"_s; });
    test::await(pos().onScan(u"TEA-1"_s));
    // Comparing the whole list checks the order and also that each property notified exactly once.
    EXPECT_EQ(changes, (QStringList{u"cart"_s, u"grid"_s}));
    EXPECT_EQ(cartNames(), QStringList{u"Tea x1"_s});
    ASSERT_EQ(pos().products.value().size(), 1);
    EXPECT_EQ(pos().products.value().first().name, u"Tea"_s);
}

TEST_F(PosControllerTest, ASecondOptionsRequestWhileTheDialogIsOpenIsIgnored)
{
    const Product burger = addProduct(u"Burger"_s, 900);
    addGroup(burger.id, u"Sauce"_s, 0, 0, {u"Ketchup"_s});
    openPos();
    // Runs while the first request is still waiting for its result, which is the moment a second
    // tap could arrive. The second call is started detached because this callback is an ordinary
    // function and cannot await it.
    answer = [this, burger](const ProductOptionsRequest&) -> std::optional<ProductOptionsResult> {
        EXPECT_TRUE(pos().optionsDialogOpen());
        runDetached(u"test.openOptions"_s, pos().openOptions(burger));
        return ProductOptionsResult{std::nullopt, {}, 1};
    };
    test::await(pos().openOptions(burger));
    // Gives the detached call time to run to its end; a second request that came late would
    // otherwise be missed by the count.
    test::drainEvents();
    EXPECT_EQ(shownRequests.size(), 1);
    EXPECT_EQ(cartNames(), QStringList{u"Burger x1"_s});
    EXPECT_FALSE(pos().optionsDialogOpen());
}

TEST_F(PosControllerTest, AProductWithVariantsButNoneActiveIsRefusedBeforeTheDialog)
{
    const Product shirt = addProduct(u"Shirt"_s);
    addVariants(shirt.id, u"Size"_s, {u"S"_s});
    openPos();
    // Switches the variants off directly in the table, after the till has loaded. The shirt's are
    // the only ones in this database, so no condition is needed.
    test::await(DatabaseService::instance().run(
        [](Connection& c) { c.rawQuery(u"UPDATE product_variants SET is_active = 0"_s); }));
    // This copy was returned before the variants were written, so the flag is set by hand to send
    // the controller looking for variants.
    Product flagged = shirt;
    flagged.hasVariants = true;
    test::await(pos().openOptions(flagged));
    EXPECT_TRUE(shownRequests.isEmpty());
    EXPECT_TRUE(pos().cart.value().isEmpty());
    ASSERT_FALSE(notifications().isEmpty());
    EXPECT_EQ(notifications().last().message, u"\"Shirt\" has no variant available for sale"_s);
    EXPECT_FALSE(pos().optionsDialogOpen());
}

TEST_F(PosControllerTest, TheCheckoutModeIsReadTrimmedInAnyLetterCase)
{
    struct Case {
        QString stored;
        CheckoutMode mode;
    };
    // Only select_payment, once trimmed and lower-cased, selects the payment dialog. An unknown
    // word such as "card" and an empty value both give direct.
    const QList<Case> cases{
        {u" SELECT_PAYMENT "_s, CheckoutMode::selectPayment},
        {u"select_payment"_s, CheckoutMode::selectPayment},
        {u"direct"_s, CheckoutMode::direct},
        {u"card"_s, CheckoutMode::direct},
        {QString(), CheckoutMode::direct},
    };
    openPos();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        setSetting(u"checkout_mode"_s, c.stored);
        // The till stays open through all cases, so the changed setting is read by a reload and
        // not by a new controller.
        test::await(pos().reloadOnEvent());
        EXPECT_EQ(pos().checkoutMode.value(), c.mode);
    }
}

TEST_F(PosControllerTest, TheDefaultOrderTypeStartsNewCartsAndAnUnknownValueGivesTakeaway)
{
    struct Case {
        QString stored;
        QString orderType;
    };
    // Unlike the checkout mode, letter case counts here: "DINE_IN" is treated as unknown and gives
    // takeaway.
    const QList<Case> cases{
        {u"dine_in"_s, u"dine_in"_s},
        {u"delivery"_s, u"delivery"_s},
        {u"x"_s, u"takeaway"_s},
        {u"DINE_IN"_s, u"takeaway"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        setSetting(u"default_order_type"_s, c.stored);
        openPos();
        EXPECT_EQ(pos().defaultOrderType(), c.orderType);
        EXPECT_EQ(pos().orderType.value(), c.orderType);
        // A reset goes back to the configured default, not to a fixed type, and the default does
        // not count as a choice by the cashier.
        pos().resetSale();
        EXPECT_EQ(pos().orderType.value(), c.orderType);
        EXPECT_FALSE(pos().orderTypeChosen());
        leavePos();
        PosBinding::sessionState().clear();
    }
}

TEST_F(PosControllerTest, TheBusinessModeIsReadFromItsSetting)
{
    struct Case {
        QString stored;
        QString mode;
        bool cafe;
    };
    // The value is trimmed and lower-cased, and an unknown one such as "shop" falls back to cafe.
    // Restaurant counts as café mode too; of these cases only retail does not.
    const QList<Case> cases{
        {u" Retail "_s, u"retail"_s, false},
        {u"restaurant"_s, u"restaurant"_s, true},
        {u"shop"_s, u"cafe"_s, true},
    };
    openPos();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        setSetting(u"business_mode"_s, c.stored);
        test::await(pos().reloadOnEvent());
        EXPECT_EQ(pos().businessMode.value(), c.mode);
        EXPECT_EQ(pos().isCafeMode(), c.cafe);
    }
}

TEST_F(PosControllerTest, AHandOffInRetailIsRefusedAndChangesNothing)
{
    const Product tea = addProduct(u"Tea"_s);
    const Customer mona = addCustomer(u"Mona"_s);
    // Each field would leave a trace if the hand-off went through: an order type other than
    // takeaway, a customer, or a discarded cart. The checks at the end look for these.
    PosOpenRequest request;
    request.orderType = u"delivery"_s;
    request.customer = mona;
    request.draftAction = DraftAction::discard;
    // One waiting when the till opens, one handed over while it is open.
    setPendingPosOpenRequest(request);
    // The fixture stores retail as the business mode, so café mode is off when this request is
    // met.
    openPos();
    EXPECT_EQ(
        infoMessages(), QStringList{u"Café mode is off. Turn it on in Settings → Café & local network."_s});
    // A refused request is still consumed; if it stayed pending, the same message could come up
    // again at the next opening.
    EXPECT_FALSE(pendingPosOpenRequest().value());

    // Puts a line in the cart so that the requested discard would have something to remove.
    pos().addProductQty1(tea);
    clearNotifications();
    setPendingPosOpenRequest(request);
    test::drainEvents();
    EXPECT_FALSE(pendingPosOpenRequest().value());
    ASSERT_EQ(notifications().size(), 1);
    EXPECT_EQ(notifications()[0].title, u"Café order"_s);
    EXPECT_EQ(notifications()[0].kind, NotificationKind::info);
    EXPECT_EQ(cartNames(), QStringList{u"Tea x1"_s});
    EXPECT_FALSE(pos().customer.value());
    EXPECT_EQ(pos().orderType.value(), u"takeaway"_s);
    EXPECT_FALSE(pos().orderTypeChosen());
}

TEST_F(PosControllerTest, OnlyTheFirstLineOfAnExpiredProductWarns)
{
    Product yoghurt = addProduct(u"Yoghurt"_s, 120);
    // The date is set on the copy in memory only. That is enough, because the controller judges
    // the product it is handed and does not read the row again.
    yoghurt.expiryDate = dateOnly(Clock::current().now()).addDays(-1);
    Product bread = addProduct(u"Bread"_s, 80);
    bread.expiryDate = dateOnly(Clock::current().now());
    openPos();
    // The second yoghurt joins the existing line and must stay silent. Yesterday and today lie on
    // either side of the limit, so only yoghurt warns, and it is sold all the same.
    for (const Product& product : {yoghurt, yoghurt, bread}) {
        pos().addProductQty1(product);
    }
    EXPECT_EQ(cartNames(), (QStringList{u"Yoghurt x2"_s, u"Bread x1"_s}));
    ASSERT_EQ(notifications().size(), 1) << "bread expiring today is still sold without a warning";
    EXPECT_EQ(notifications()[0].kind, NotificationKind::warning);
    EXPECT_EQ(notifications()[0].message,
        u"\"Yoghurt\" expired on "_s + yoghurt.expiryDate->toString(u"dd/MM/yyyy"_s));
}

TEST_F(PosControllerTest, AChangeElsewhereReloadsTheGridAndTheNewestSearchWins)
{
    addProduct(u"Apple"_s);
    openPos();
    Product pear;
    pear.name = u"Pear"_s;
    // The repository's own create() announces the change, unlike the fixture's addProduct().
    // settle() delivers that event, and the grid reloads without an explicit reload().
    test::await(ProductRepository().create(pear));
    settle();
    EXPECT_EQ(productNames(), (QStringList{u"Apple"_s, u"Pear"_s}));

    // A QCoro task starts running when it is created, so both searches are under way before either
    // is awaited. The older one may finish at any point but must not overwrite the newer result.
    QCoro::Task<> older = pos().search(u"Ap"_s);
    QCoro::Task<> newer = pos().search(u"Pe"_s);
    test::await(std::move(older));
    test::await(std::move(newer));
    EXPECT_EQ(pos().searchText.value(), u"Pe"_s);
    EXPECT_EQ(productNames(), QStringList{u"Pear"_s});
    // The overtaken search must not leave the loading flag set either.
    EXPECT_FALSE(pos().loading.value());
}

TEST_F(PosControllerTest, TheKeysOfTheTillAskOnlyWhatTheCartAllows)
{
    const Product tea = addProduct(u"Tea"_s);
    openPos();
    int focus = 0;
    int pay = 0;
    int hold = 0;
    QObject::connect(&pos(), &PosController::searchFocusRequested, &pos(), [&focus] { ++focus; });
    // F4 pays; with the payment dialog chosen, that shows the dialog.
    pos().checkoutMode = CheckoutMode::selectPayment;
    // Stands in for the payment dialog: it counts the call and finishes at once, so no checkout
    // goes on.
    pos().setShowPaymentDialog([&pay](PosController&) -> QCoro::Task<> {
        ++pay;
        co_return;
    });
    QObject::connect(&pos(), &PosController::holdRequested, &pos(), [&hold] { ++hold; });
    for (PosShortcut key : {PosShortcut::focusSearch, PosShortcut::pay, PosShortcut::holdOrSave}) {
        pos().onShortcut(key);
    }
    // Focusing the search works without a cart, while paying and holding need at least one line.
    EXPECT_EQ((QList<int>{focus, pay, hold}), (QList<int>{1, 0, 0})) << "an empty cart";
    pos().addProductQty1(tea);
    // Set by hand to imitate a running checkout. The cart now has a line, so only this flag can
    // stop the two keys.
    pos().checkoutBusy = true;
    pos().onShortcut(PosShortcut::pay);
    pos().onShortcut(PosShortcut::holdOrSave);
    EXPECT_EQ((QList<int>{pay, hold}), (QList<int>{0, 0})) << "while a checkout runs";
    pos().checkoutBusy = false;
    pos().onShortcut(PosShortcut::pay);
    pos().onShortcut(PosShortcut::holdOrSave);
    // One each: the presses refused earlier were dropped, not saved up for later.
    EXPECT_EQ((QList<int>{pay, hold}), (QList<int>{1, 1}));
}

} // namespace
} // namespace zavod
