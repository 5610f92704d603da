/*
 * Puts the checkout fixture into café mode and gives tests a till whose dialogs answer from
 * fixture fields. openCafePos replaces the table chooser and the delivery form with coroutines
 * that log each request and then act on tableToPick or detailsToSave. Both fields are read when
 * the dialog is asked for, so a test may change them after opening the till. The other helpers
 * write through the repositories or read stored rows back, and wait for the result.
 */
#include "cafe_pos_fixture.h"

#include "cafe/cafe_table_repository.h"
#include "core/actor.h"
#include "core/notification_sink.h"
#include "customer_accounts/customer_repository.h"
#include "data/database_service.h"
#include "shifts/shift_repository.h"
#include "support/wait_for.h"

namespace zavod::test {

using namespace Qt::StringLiterals;

void CafePosTest::SetUp()
{
    CheckoutTest::SetUp();
    setSetting(u"business_mode"_s, u"cafe"_s);
}

PosController& CafePosTest::openCafePos()
{
    // A shift the test has already opened is kept, so the owner does not get a second one.
    if (!await(ShiftRepository().findOpenShift(owner().id))) {
        openOwnerShift();
    }
    PosController& till = openPos();
    till.setShowTableChooser([this](PosController& controller, bool move) -> QCoro::Task<> {
        chooserShown.append(move);
        // No table set plays a chooser closed without a choice.
        if (!tableToPick) {
            co_return;
        }
        const std::optional<TableWithOrder> picked
            = co_await CafeTableRepository().getTableWithOrder(*tableToPick);
        if (picked) {
            co_await controller.openTable(*picked);
        }
    });
    till.setShowDeliveryDetails([this](PosController& controller, bool requirePhone) -> QCoro::Task<bool> {
        detailsShown.append(requirePhone);
        if (!detailsToSave) {
            co_return false;
        }
        // The details are in the controller before true tells it that the form was saved.
        controller.deliveryDetails = *detailsToSave;
        co_return true;
    });
    return till;
}

void CafePosTest::waitIdleTill()
{
    // Finished work can queue more work, so one pass is not enough; the busy flag is checked after
    // ten.
    for (int round = 0; round < 10; ++round) {
        drainEvents();
        waitIdle();
    }
    ASSERT_TRUE(waitFor([this] { return !pos().checkoutBusy.value(); }));
}

CafeTable CafePosTest::addTable(const QString& name)
{
    CafeTable table;
    table.name = name;
    return await(CafeTableRepository().create(table));
}

Customer CafePosTest::addCustomer(const QString& name, std::optional<QString> phone)
{
    Customer customer;
    customer.id = newId();
    customer.name = name;
    customer.phone = std::move(phone);
    customer.address = u"Nile St. 4"_s;
    return await(CustomerRepository().create(customer));
}

Order CafePosTest::saveTakeaway(const QList<CartLine>& lines)
{
    return await(orders.createOrder(currentActor(), OrderDraft{.orderType = u"takeaway"_s}, lines));
}

CartLine CafePosTest::lineOf(const Product& product, double qty, qint64 discount)
{
    // Price and cost are copied from the product as passed in, and orderItemId stays unset because
    // the line is not stored yet.
    CartLine line;
    line.productId = product.id;
    line.name = product.name;
    line.barcode = product.barcode;
    line.unitPrice = product.salePrice;
    line.costPrice = product.costPrice;
    line.qty = qty;
    line.discountAmount = discount;
    line.unit = product.unit;
    return line;
}

std::optional<Order> CafePosTest::storedOrder(const QString& id)
{
    return await(orders.getOrder(id, true));
}

QString CafePosTest::orderStatusOf(const QString& id)
{
    return rows(u"SELECT status FROM orders WHERE id = ?"_s, {id}).value(0).value(u"status"_s).toString();
}

ValueRows CafePosTest::rows(const QString& sql, const SqlArgs& args)
{
    // The query and its arguments are captured by value, so the job has its own copies.
    return await(
        DatabaseService::instance().run([sql, args](Connection& c) { return c.rawQuery(sql, args); }));
}

QStringList CafePosTest::messagesOf(NotificationKind kind) const
{
    QStringList messages;
    for (const Notification& n : notifications()) {
        if (n.kind == kind) {
            messages << n.message;
        }
    }
    return messages;
}

} // namespace zavod::test
