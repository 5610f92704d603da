/*
 * Tests the café part of the cart panel by changing the controller or clicking widgets and then
 * reading what the header shows. Orders, tables and waiters are written through the repositories,
 * and load() brings an order into the till. The header follows the controller's order type,
 * current order, delivery details and pending call, and rebuilds its body when they change. Child
 * widgets therefore have to be fetched again after such a change, and a render has to come before
 * they are read. Checks on what was saved go back to the database.
 */
#include "cafe/cafe_table_repository.h"
#include "cafe/order_repository.h"
#include "cafe/periodic_rebuild.h"
#include "cafe/waiter_repository.h"
#include "core/actor.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/formatting.h"
#include "core/notification_sink.h"
#include "core/scanner_input_service.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/labeled_field.h"
#include "core/ui/tooltip_icon_button.h"
#include "data/database_service.h"
#include "pos/pos_controller.h"
#include "pos/ui/cafe_order_header.h"
#include "pos/ui/call_link_banner.h"
#include "pos/ui/cart_customer_block.h"
#include "pos/ui/cart_panel.h"
#include "pos/ui/customer_details_field.h"
#include "pos/ui/empty_cart_view.h"
#include "pos/ui/guests_field.h"
#include "pos/ui/order_actions_menu.h"
#include "pos/ui/order_type_selector.h"
#include "pos/ui/pos_cancel_order_dialog.h"
#include "pos/ui/pos_view.h"
#include "pos/ui/table_field.h"
#include "pos/ui/waiter_field.h"
#include "pos_page_fixture.h"
#include "support/manual_rebuild_timer.h"
#include "support/test_environment.h"
#include "support/wait_for.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

using test::ManualRebuildTimer;

// The café header as the till shows it, over a real database.
class CafeOrderHeaderTest : public test::PosPageTest {
protected:
    // Café mode is the default for these tests. It is written before any page exists, so a test
    // can still set another mode before it calls showPage().
    void SetUp() override
    {
        PosPageTest::SetUp();
        setSetting(u"business_mode"_s, u"cafe"_s);
        tea = addProduct(u"Tea"_s, 300, std::nullopt, std::nullopt, 20);
    }

    void showCafePage()
    {
        openOwnerShift();
        showPage();
        settle();
        // The two hooks through which the controller asks for a table or for details are replaced
        // by ones that note their flag and finish at once. A test can see how they were called
        // without having a dialog to close.
        pos().setShowTableChooser([this](PosController&, bool move) -> QCoro::Task<> {
            chooserShown.append(move);
            co_return;
        });
        pos().setShowDeliveryDetails([this](PosController&, bool requirePhone) -> QCoro::Task<bool> {
            detailsShown.append(requirePhone);
            co_return false;
        });
        render();
    }

    // Looked up on every call, so it needs a page that is already shown.
    CafeOrderHeader* header() { return view().findChild<CartPanel*>()->cafeOrderHeader(); }

    CartLine teaLine() const
    {
        CartLine line;
        line.productId = tea.id;
        line.name = tea.name;
        line.unitPrice = tea.salePrice;
        line.qty = 1;
        return line;
    }

    // Writes through the repositories without touching the controller. A waiter is assigned in a
    // second write and the order from that write is returned, so its waiterId is the current one.
    Order openTableOrder(std::optional<QString> waiterId = std::nullopt)
    {
        CafeTable table;
        // The first table is T5; names are unique.
        table.name = u"T"_s + QString::number(5 + m_tables++);
        // The stored copy replaces the local one, because the order is opened by the id read from
        // it.
        table = test::await(CafeTableRepository().create(table));
        Order order = test::await(orders.openTableOrder(currentActor(), table.id, {teaLine()}));
        if (waiterId) {
            order = test::await(orders.assignWaiter(order.id, waiterId, currentActor()));
        }
        return order;
    }

    // For types that need nothing more in the draft; the delivery case below builds its own draft
    // so that it can add a phone.
    Order saveOrder(const QString& type)
    {
        return test::await(orders.createOrder(currentActor(), OrderDraft{.orderType = type}, {teaLine()}));
    }

    // Fields fetched from the header before this call may belong to the previous order, so fetch
    // them again afterwards.
    void load(const Order& order)
    {
        test::await(pos().openOrder(order.id));
        settle();
        render();
    }

    Waiter addWaiter(const QString& username, const QString& fullName)
    {
        Waiter waiter;
        waiter.username = username;
        waiter.fullName = fullName;
        return test::await(WaiterRepository().create(waiter, u"secret"_s));
    }

    Product tea;
    OrderRepository orders;
    // The flags the hooks received, in call order. For the chooser, false means choosing a table
    // and true means moving the order.
    QList<bool> chooserShown;
    QList<bool> detailsShown;

private:
    // Counts within one test. The waiter test opens three orders in the same database and so uses
    // T5, T6 and T7.
    int m_tables = 0;
};

TEST_F(CafeOrderHeaderTest, InRetailModeTheHeaderTakesNoRoom)
{
    setSetting(u"business_mode"_s, u"retail"_s);
    openOwnerShift();
    showPage();
    settle();
    render();
    auto* panel = view().findChild<CartPanel*>();
    ASSERT_NE(panel, nullptr);
    // A hidden header alone would not prove the point; the customer block at y 0 shows that no gap
    // is left above it.
    EXPECT_TRUE(panel->cafeOrderHeader()->isHidden());
    EXPECT_EQ(panel->customerBlock()->y(), 0);

    // The same till in café mode shows it above the customer.
    setSetting(u"business_mode"_s, u"cafe"_s);
    settle();
    render();
    // The mode changed while the page was up, and the panel is the same object as before, so the
    // header has to appear without the page being opened again.
    EXPECT_TRUE(panel->cafeOrderHeader()->isVisible());
    EXPECT_GE(panel->customerBlock()->y(), panel->cafeOrderHeader()->height());
}

TEST_F(CafeOrderHeaderTest, TheTypeTilesFollowTheSavedOrder)
{
    showCafePage();
    // arrange runs on a fresh sale and leaves the till in the state under test. enabled lists the
    // tiles from first to last, since it is compared as an ordered list.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString selected;
        QStringList enabled;
    };
    const QList<Case> cases{
        {"no saved order: any type", [] {}, u"takeaway"_s, {u"dine_in"_s, u"takeaway"_s, u"delivery"_s}},
        {"a saved dine-in order keeps its type", [&] { load(openTableOrder()); }, u"dine_in"_s,
            {u"dine_in"_s}},
        {"a saved takeaway order may become a delivery", [&] { load(saveOrder(u"takeaway"_s)); },
            u"takeaway"_s, {u"takeaway"_s, u"delivery"_s}},
        {"a saved delivery order may become takeaway",
            [&] {
                OrderDraft draft{.orderType = u"delivery"_s};
                draft.customerPhone = u"0100 555 1234"_s;
                load(test::await(orders.createOrder(currentActor(), draft, {teaLine()})));
            },
            u"delivery"_s, {u"takeaway"_s, u"delivery"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the order loaded by the previous case. The first case arranges nothing, so it also
        // checks that a fresh sale is a takeaway.
        pos().resetSale();
        render();
        c.arrange();
        OrderTypeSelector* selector = header()->typeSelector();
        QStringList enabled;
        for (OrderTypeOption* option : selector->options()) {
            // Checked on every tile, so a second tile left selected fails as well as a wrong one.
            EXPECT_EQ(option->isSelected(), option->type() == c.selected) << option->type().toStdString();
            if (option->isEnabled()) {
                enabled << option->type();
            }
        }
        EXPECT_EQ(enabled, c.enabled);
        // A tap on a dimmed tile does nothing.
        for (OrderTypeOption* option : selector->options()) {
            if (!option->isEnabled()) {
                QTest::mouseClick(option, Qt::LeftButton);
            }
        }
        render();
        // The type must be unchanged after the taps, and no message may appear: a dimmed tile is
        // silent and does not explain itself.
        EXPECT_EQ(pos().orderType.value(), c.selected);
        EXPECT_TRUE(notifications().isEmpty());
    }
}

TEST_F(CafeOrderHeaderTest, ATapOnATileSetsTheCartTypeAndTheBodyFollows)
{
    showCafePage();
    // A fresh cart is a takeaway, whose body is the details field. The tap on dine-in must swap it
    // for the table field, not add one below it.
    ASSERT_NE(header()->detailsField(), nullptr);
    QTest::mouseClick(header()->typeSelector()->option(u"dine_in"_s), Qt::LeftButton);
    settle();
    render();
    EXPECT_EQ(pos().orderType.value(), u"dine_in"_s);
    EXPECT_TRUE(header()->typeSelector()->option(u"dine_in"_s)->isSelected());
    ASSERT_NE(header()->tableField(), nullptr);
    EXPECT_EQ(header()->detailsField(), nullptr);
    // Without a saved order the table field is the chooser button.
    EXPECT_EQ(header()->tableField()->chooseButton()->text(), u"Choose a table"_s);
    // There is no waiter to choose before an order is saved, even though the table field is
    // already there.
    EXPECT_EQ(header()->tableField()->waiterField(), nullptr);
    header()->tableField()->chooseButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return !chooserShown.isEmpty(); }));
    EXPECT_EQ(chooserShown, QList<bool>{false});
}

TEST_F(CafeOrderHeaderTest, TheWaiterShownIsTheOrdersWhileHeIsActive)
{
    const Waiter sami = addWaiter(u"sami"_s, u"Sami Adel"_s);
    const Waiter nour = addWaiter(u"nour"_s, u"Nour Hany"_s);
    showCafePage();
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString shown;
    };
    const QList<Case> cases{
        {"no waiter", [&] { load(openTableOrder()); }, u"No waiter"_s},
        {"an active waiter", [&] { load(openTableOrder(sami.id)); }, u"Sami Adel"_s},
        {"a waiter deactivated while assigned",
            [&] {
                // The waiter has to be active when assigned and is disabled only afterwards. The
                // order object is older than that change, but load() uses just its id and reads
                // the rest anew.
                const Order order = openTableOrder(nour.id);
                test::await(WaiterRepository().disable(nour.id));
                settle();
                load(order);
            },
            u"No waiter"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pos().resetSale();
        render();
        c.arrange();
        ASSERT_NE(header()->tableField(), nullptr);
        ASSERT_NE(header()->tableField()->waiterField(), nullptr);
        EXPECT_EQ(header()->tableField()->waiterField()->choice()->currentText(), c.shown);
    }
    // The order still names the deactivated waiter.
    ASSERT_TRUE(pos().currentOrder.value());
    // The last case's order is still loaded here. Showing "No waiter" is a matter of display only
    // and must not clear the id on the order.
    EXPECT_EQ(pos().currentOrder.value()->waiterId, nour.id);

    // Choosing an entry writes it to the order, and the rebuilt field shows it.
    QComboBox* choice = header()->tableField()->waiterField()->choice();
    const int samiEntry = choice->findText(u"Sami Adel"_s);
    // findText() gives -1 when the entry is missing, and going on with that would select nothing.
    ASSERT_GE(samiEntry, 0);
    choice->setCurrentIndex(samiEntry);
    // QComboBox emits activated only when a user picks an entry, not for setCurrentIndex(), so the
    // test emits it to act as the user.
    Q_EMIT choice->activated(samiEntry);
    // The write runs in the background and the field is rebuilt after it. Each round renders,
    // fetches the field again and allows for there being no table field for a moment.
    ASSERT_TRUE(test::waitFor([&] {
        render();
        return pos().currentOrder.value()->waiterId == sami.id && header()->tableField()
            && header()->tableField()->waiterField()->choice()->currentText() == u"Sami Adel"_s;
    }));
    // Read from the database, since the controller and the field could agree with each other while
    // nothing was stored.
    EXPECT_EQ(test::await(orders.getOrder(pos().currentOrder.value()->id))->waiterId, sami.id);
}

TEST_F(CafeOrderHeaderTest, GuestsStartAtZeroWithMinusDisabledAndPlusWritesOne)
{
    showCafePage();
    const Order order = openTableOrder();
    load(order);
    GuestsField* guests = header()->tableField()->guestsField();
    ASSERT_NE(guests, nullptr);
    EXPECT_EQ(guests->countText(), u"0"_s);
    // Zero is the lower end of the count, so minus is off until plus has raised it to 1.
    EXPECT_FALSE(guests->minusButton()->isEnabled());
    guests->plusButton()->click();
    // The guests pointer taken above belongs to the field before the write, so the new count is
    // read through the header again.
    ASSERT_TRUE(test::waitFor([&] {
        render();
        return header()->tableField() && header()->tableField()->guestsField()
            && header()->tableField()->guestsField()->countText() == u"1"_s;
    }));
    EXPECT_EQ(test::await(orders.getOrder(order.id))->guests, 1);
    EXPECT_TRUE(header()->tableField()->guestsField()->minusButton()->isEnabled());
}

TEST_F(CafeOrderHeaderTest, ASavedTableOrderShowsItsTableNumberStatusAndTimeOpen)
{
    // The time is fixed before the order is opened, so the order starts at 12:00 and the time open
    // depends only on the advances below.
    test::ScopedFakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC));
    ManualRebuildTimer timer;
    showCafePage();
    // The timer fires only when the test says so, which keeps the label from changing between two
    // checks.
    header()->setRebuildTimer(&timer);
    const Order order = openTableOrder();
    // Five minutes pass between opening the order and loading it: the label must count from the
    // opening, not from the moment the till shows it.
    clock->advanceMs(5 * 60'000);
    load(order);
    TableField* table = header()->tableField();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->chooseButton()->text(), u"T5"_s);
    EXPECT_EQ(table->findChild<QLabel*>(u"orderNumber"_s)->text(), shortOrderNumber(order.orderNo));
    EXPECT_EQ(table->openForLabel()->text(), u"Open for 5 min"_s);
    // Every tick of the 30 s rebuild reads the time again.
    clock->advanceMs(30'000);
    // At 5 min 30 s the label still says 5, so part of a minute is cut off and not rounded up; the
    // next 30 s make it 6.
    timer.fire();
    EXPECT_EQ(table->openForLabel()->text(), u"Open for 5 min"_s);
    clock->advanceMs(30'000);
    timer.fire();
    EXPECT_EQ(table->openForLabel()->text(), u"Open for 6 min"_s);

    // The tile opens the chooser to choose, the menu's move entry to move.
    table->chooseButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return chooserShown.size() == 1; }));
    // The move entry exists because this is a table order; a takeaway order's menu has none, as a
    // later test checks.
    ASSERT_NE(table->actionsMenu()->moveAction(), nullptr);
    table->actionsMenu()->moveAction()->trigger();
    ASSERT_TRUE(test::waitFor([&] { return chooserShown.size() == 2; }));
    EXPECT_EQ(chooserShown, (QList<bool>{false, true}));
}

TEST_F(CafeOrderHeaderTest, TheCallBannerNamesTheCallerOnceOneIsPickedAndHidingLetsTheCallGo)
{
    showCafePage();
    EXPECT_TRUE(header()->callerSlot()->isHidden());
    IncomingCall call;
    call.id = u"call-1"_s;
    call.phone = u"07701234567"_s;
    // The call already has a count of 7, yet without a customer the banner says "New caller" and
    // offers no history.
    call.salesCount = 7;
    pos().pendingCall = call;
    settle();
    render();
    ASSERT_FALSE(header()->callerSlot()->isHidden());
    CallLinkBanner* banner = header()->callBanner();
    EXPECT_EQ(banner->summary(), u"New caller"_s);
    EXPECT_FALSE(banner->findChild<AppButton*>(u"callLinkHistory"_s));
    EXPECT_EQ(banner->findChild<QLabel*>(u"callLinkNumber"_s)->text(), ltrIsolate(formatPhone(call.phone)));

    Customer sara;
    sara.id = u"c-sara"_s;
    sara.name = u"Sara"_s;
    // Only the controller's customer changes. The banner fetched earlier is used again below, so
    // it has to update in place; the 7 in its text comes from the call and the name from the
    // customer.
    pos().customer = sara;
    settle();
    render();
    test::drainEvents(); // the banner's first lines go later
    EXPECT_EQ(banner->summary(), u"Sara · 7 previous orders"_s);
    EXPECT_EQ(banner->findChild<QLabel*>(u"callLinkSummary"_s)->text(), u"Sara · 7 previous orders"_s);
    EXPECT_TRUE(banner->findChild<AppButton*>(u"callLinkHistory"_s));

    banner->hideCall();
    settle();
    render();
    // Hiding does more than close the banner: the pending call is dropped from the controller,
    // which is what keeps a later order from being linked to it.
    EXPECT_FALSE(pos().pendingCall.value());
    EXPECT_TRUE(header()->callerSlot()->isHidden());
}

TEST_F(CafeOrderHeaderTest, AnOrderSavedAfterTheCallWasHiddenIsNotLinkedToIt)
{
    showCafePage();
    const QString callId = newId();
    const QString at = nowIso();
    // The call gets a real row in the log with the same id as the pending call. Without it, the
    // check that the row stays unlinked would have nothing to read.
    test::await(DatabaseService::instance().run([callId, at](Connection& c) {
        c.insert(u"call_logs"_s,
            {{u"id"_s, callId}, {u"phone"_s, u"0770 123 4567"_s},
                {u"phone_key"_s, *phoneKey(u"0770 123 4567"_s)}, {u"status"_s, u"ringing"_s},
                {u"created_at"_s, at}, {u"updated_at"_s, at}});
    }));
    IncomingCall call;
    call.id = callId;
    call.phone = u"0770 123 4567"_s;
    pos().pendingCall = call;
    settle();
    render();
    auto* hide = header()->callBanner()->findChild<TooltipIconButton*>(u"callLinkHide"_s);
    ASSERT_TRUE(hide);
    EXPECT_EQ(hide->toolTip(), u"Hide call"_s);
    // Clicks the button itself, where the test before calls hideCall(), so the button's connection
    // is covered too.
    hide->click();
    settle();
    render();
    EXPECT_TRUE(header()->callerSlot()->isHidden());

    pos().addProductQty1(tea);
    const std::optional<Order> saved = test::await(pos().saveCartToOrder());
    ASSERT_TRUE(saved);
    // value(0) gives an empty map if the row is gone, and the status check then fails instead of
    // reading past the end.
    const QVariantMap row = test::await(DatabaseService::instance().run([callId](Connection& c) {
        return c.rawQuery(u"SELECT status, order_id FROM call_logs WHERE id = ?"_s, {callId});
    })).value(0);
    // A save linked to the call would show in three places: the row's status, its order id and the
    // order's source. All three are checked.
    EXPECT_EQ(row.value(u"status"_s), u"ringing"_s);
    EXPECT_TRUE(row.value(u"order_id"_s).isNull());
    EXPECT_NE(test::await(orders.getOrder(saved->id))->source, u"phone"_s);
}

TEST_F(CafeOrderHeaderTest, TheCallBannerTakesRoomOfItsOwnAndLeavesTheDetailsCardItsHeight)
{
    showCafePage();
    Customer sara;
    sara.id = u"c-sara"_s;
    sara.name = u"Sara Ahmed"_s;
    IncomingCall call;
    call.id = u"call-1"_s;
    call.phone = u"+964 770 123 4567"_s;
    call.salesCount = 7;
    call.customer = sara;
    // The run without a banner comes first as the baseline; the card must pass the same height
    // checks in both, so the banner may not take its room from the card.
    for (const bool withCall : {false, true}) {
        SCOPED_TRACE(withCall ? "with the banner" : "without the banner");
        pos().orderType = u"delivery"_s;
        pos().deliveryDetails = DeliveryDetails{.customerName = u"Sara Ahmed"_s,
            .phone = u"0770 123 4567"_s,
            .address = u"Palestine St. 12, Karrada"_s};
        pos().pendingCall = withCall ? std::optional(call) : std::nullopt;
        settle();
        render();
        test::drainEvents(); // the banner's lines go later
        EXPECT_EQ(header()->callerSlot()->isVisible(), withCall);
        QWidget* card = header()->detailsField()->card();
        ASSERT_NE(card, nullptr);
        // The card wraps its text, so the height it needs depends on its width. Each line is also
        // checked on its own, as a tall enough card could still squeeze one of them.
        EXPECT_GE(card->height(), card->heightForWidth(card->width()));
        for (const char* line : {"detailsName", "detailsPhoneText", "detailsAddressText"}) {
            auto* text = card->findChild<QWidget*>(QString::fromLatin1(line));
            ASSERT_NE(text, nullptr) << line;
            EXPECT_GE(text->height(), text->minimumSizeHint().height()) << line;
        }
        if (withCall) {
            CallLinkBanner* banner = header()->callBanner();
            EXPECT_GE(banner->height(), banner->heightForWidth(banner->width()));
            // Both points are mapped into the header so that they can be compared. The banner's
            // bottom edge may touch the card's top but not pass it.
            EXPECT_LE(banner->mapTo(header(), QPoint(0, banner->height())).y(),
                header()->detailsField()->mapTo(header(), QPoint(0, 0)).y());
            // What gives way is the empty cart, cut off rather than piled up.
            EmptyCartView* empty = view().findChild<CartPanel*>()->emptyView();
            EXPECT_GE(empty->height(), empty->minimumSizeHint().height());
        }
    }
}

TEST_F(CafeOrderHeaderTest, TheDetailsFieldTellsWhatIsMissing)
{
    showCafePage();
    struct Case {
        const char* what;
        QString type;
        DeliveryDetails details;
        QString button; // the add button's label; empty when a card is shown
        bool needsPhone;
    };
    // Keep a case that shows a card at the end: the click after the loop goes to the card the last
    // case leaves behind, and a case with an add button would leave none.
    const QList<Case> cases{
        {"a takeaway cart without details", u"takeaway"_s, {}, u"Add customer details"_s, false},
        {"a delivery cart without details", u"delivery"_s, {}, u"Add delivery details"_s, true},
        {"a delivery cart with a name and no phone", u"delivery"_s, {.customerName = u"Mona"_s}, {}, true},
        {"a delivery cart with a phone", u"delivery"_s,
            {.customerName = u"Mona"_s, .phone = u"0100 555 1234"_s}, {}, false},
        {"a takeaway cart with a name only", u"takeaway"_s, {.customerName = u"Mona"_s}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pos().resetSale();
        pos().orderType = c.type;
        pos().deliveryDetails = c.details;
        render();
        CustomerDetailsField* field = header()->detailsField();
        ASSERT_NE(field, nullptr);
        // phoneMissing() must hold for the delivery cart with no details at all as well as for the
        // one with just a name, though the two look different.
        EXPECT_EQ(field->phoneMissing(), c.needsPhone);
        if (!c.button.isEmpty()) {
            ASSERT_NE(field->addButton(), nullptr);
            EXPECT_EQ(field->card(), nullptr);
            EXPECT_EQ(field->addButton()->text(), c.button);
            // The add button and the card exclude each other, so the card checks below are skipped
            // for this case.
            continue;
        }
        ASSERT_NE(field->card(), nullptr);
        EXPECT_EQ(field->addButton(), nullptr);
        // The same fact is read in three ways: from the field, from the card's dynamic property
        // and from the label, which exists only when the phone is needed.
        EXPECT_EQ(field->card()->property("phoneMissing").toBool(), c.needsPhone);
        EXPECT_EQ(field->needsPhoneLabel() != nullptr, c.needsPhone);
        if (c.needsPhone) {
            EXPECT_EQ(field->needsPhoneLabel()->text(), u"Add the customer's phone number for delivery."_s);
        }
    }
    // The card opens the details dialog without forcing the phone.
    QTest::mouseClick(header()->detailsField()->card(), Qt::LeftButton);
    render();
    EXPECT_EQ(detailsShown, QList<bool>{false});
}

TEST_F(CafeOrderHeaderTest, TheActionsMenuOffersMovingOnlyForATableOrder)
{
    showCafePage();
    load(saveOrder(u"takeaway"_s));
    OrderActionsMenu* menu = header()->detailsField()->actionsMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->moveAction(), nullptr);
    EXPECT_EQ(menu->cancelAction()->text(), u"Cancel order"_s);
    EXPECT_EQ(menu->toolTip(), u"Order actions"_s);

    int asked = 0;
    // Answers the question for a reason at once and counts how often it is asked, so a cancel that
    // skips the question or repeats it is noticed.
    pos().setAskCancelOrderReason([&asked]() -> QCoro::Task<std::optional<QString>> {
        ++asked;
        co_return u"wrong order"_s;
    });
    // The id is kept beforehand because a successful cancel empties currentOrder.
    const QString id = pos().currentOrder.value()->id;
    menu->cancelAction()->trigger();
    ASSERT_TRUE(test::waitFor([&] { return !pos().currentOrder.value(); }));
    EXPECT_EQ(asked, 1);
    // Cancelling keeps the order in the database with a new status; it is not deleted.
    EXPECT_EQ(test::await(orders.getOrder(id))->status, u"cancelled"_s);
}

TEST_F(CafeOrderHeaderTest, TheCancelDialogRefusesBlanksAndLeavesTheScannerAlone)
{
    showCafePage();
    // The outer optional stays empty while the dialog is open and is filled when its task ends;
    // the inner one is the dialog's own answer. This lets the test tell "still open" from "closed
    // without a reason".
    std::optional<std::optional<QString>> answer;
    // The lambda takes its pointers as parameters because those are copied into the coroutine.
    // Captures would be lost with the temporary lambda once the dialog suspends the task.
    runDetached(u"test"_s, [](auto* out, QWidget* parent) -> QCoro::Task<> {
        *out = co_await askPosCancelReason(parent);
    }(&answer, window().widget()));
    render();
    auto* dialog = window().widget()->findChild<PosCancelOrderDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    // Unlike the details dialog and the line editor, this one leaves the scanner running, both now
    // and after it has closed.
    EXPECT_FALSE(scanner().paused());
    EXPECT_EQ(dialog->reasonField()->width(), PosCancelOrderDialog::kWidth);
    EXPECT_EQ(dialog->cancelOrderButton()->text(), u"Cancel order"_s);

    // A reason of three blanks counts as empty. Neither the button nor a click outside may close
    // the dialog with it, so answer must still be unset.
    dialog->reasonField()->setText(u"   "_s);
    dialog->cancelOrderButton()->click();
    clickOutside(dialog);
    render();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(answer);
    bool errorShown = false;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        errorShown = errorShown || (label->isVisible() && label->text() == u"Enter a reason."_s);
    }
    EXPECT_TRUE(errorShown);

    // The keys go into a field that still holds the three blanks, and Return submits it. The
    // blanks at both ends are trimmed, which leaves "Guest left".
    QTest::keyClicks(dialog->reasonField()->lineEdit(), u"  Guest left  "_s);
    QTest::keyClick(dialog->reasonField()->lineEdit(), Qt::Key_Return);
    render();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, u"Guest left"_s);
    EXPECT_FALSE(scanner().paused());
}

} // namespace
} // namespace zavod
