/*
 * Signs in the owner, builds a customers controller and fills the database with the customers,
 * entries and sales it is to show. Test data goes in through the repository or straight into the
 * tables, not through the controller. A test therefore calls openAndLoad for the first page and
 * settle after later changes, before it looks at the controller's state. SetUp has to run first,
 * because addSale uses the admin it stores and the controller exists only from then on.
 */
#include "customers_screen_fixture.h"

#include "core/clock.h"
#include "core/money.h"
#include "data/database_service.h"
#include "data/seed.h"
#include "products/product_repository.h"
#include "sales/sale_item.h"
#include "support/test_accounts.h"

#include <gtest/gtest.h>

namespace zavod::test {

using namespace Qt::StringLiterals;

void CustomersScreenTest::SetUp()
{
    ScreensTest::SetUp();
    mona = createUser(u"mona"_s, UserRole::manager, kPassword);
    cathy = createUser(u"cathy"_s, UserRole::cashier, kPassword);
    admin = signInAsOwner();
    // Drops whatever creating the users and signing in has raised, so a test sees only its own
    // notifications.
    clearNotifications();
    m_controller = std::make_unique<CustomersController>();
}

void CustomersScreenTest::TearDown()
{
    // TearDown also runs when SetUp stopped early, so the controller may be null. It is closed and
    // destroyed before the base class tears down its own set-up.
    if (m_controller) {
        m_controller->close();
    }
    m_controller.reset();
    ScreensTest::TearDown();
}

User CustomersScreenTest::switchTo(const QString& username)
{
    await(session().logout());
    // Any name but admin must belong to a user created with kPassword, as mona and cathy are.
    const QString password = username == u"admin"_s ? initialOwnerPassword() : kPassword;
    return await(signInKnown(session(), username, password));
}

Customer CustomersScreenTest::addCustomer(
    const QString& name, const std::optional<QString>& phone, qint64 creditLimit)
{
    Customer customer;
    customer.id = newId();
    customer.name = name;
    customer.phone = phone;
    customer.creditLimit = creditLimit;
    return await(customers.create(customer));
}

void CustomersScreenTest::book(const QString& customerId, qint64 amount, const QString& type)
{
    await(customers.addTransaction({.customerId = customerId, .amount = amount, .type = type}));
}

Customer CustomersScreenTest::stored(const QString& id)
{
    // An unknown id yields a default Customer, so a test fails on its values instead of reading an
    // empty optional.
    return await(customers.getById(id)).value_or(Customer{});
}

QList<CustomerTransaction> CustomersScreenTest::entriesInWritingOrder(const QString& id)
{
    return await(DatabaseService::instance().run([id](Connection& c) {
        return c
            .selectFrom(u"customer_transactions"_s,
                {.where = u"customer_id = ?"_s, .args = {id}, .orderBy = u"rowid"_s})
            .all<CustomerTransaction, RecordReader<CustomerTransaction>>();
    }));
}

Sale CustomersScreenTest::addSale(const QString& customerId, const QDateTime& createdAt,
    const QString& status, const std::optional<QString>& orderType, const QList<SaleLine>& lines)
{
    Sale sale;
    sale.id = newId();
    sale.invoiceNo = u"INV-"_s + sale.id.left(8).toUpper();
    sale.customerId = customerId;
    sale.userId = admin.id;
    sale.status = status;
    sale.createdAt = createdAt.toUTC();
    sale.updatedAt = sale.createdAt;
    sale.orderType = orderType;
    QList<SaleItem> items;
    for (const SaleLine& line : lines) {
        SaleItem item;
        item.id = newId();
        item.saleId = sale.id;
        item.productName = line.product;
        if (!line.variant.isEmpty()) {
            item.variantName = line.variant;
        }
        item.qty = line.qty;
        item.unitPrice = line.unitPrice;
        // Quantities may be fractional, so the product is rounded to whole minor units: 0.5 of 250
        // gives 125.
        item.lineTotal = roundMinorUnits(line.qty * static_cast<double>(line.unitPrice));
        item.createdAt = sale.createdAt;
        for (const QString& name : line.addons) {
            item.addons.append(LineAddon{.name = name});
        }
        sale.total += item.lineTotal;
        items.append(item);
    }
    // With lines of 200 and 125, all three amounts are 325; without lines they stay 0.
    sale.subtotal = sale.paidAmount = sale.total;
    // All items point to one product created here, while each keeps the product name from its own
    // line. The sale row goes in before the items that carry its id.
    return await(DatabaseService::instance().transaction([sale, items](Connection& tx) {
        Product product;
        product.id = newId();
        product.name = u"History product "_s + product.id.left(6);
        product.barcode = u"H-"_s + product.id.left(10);
        product = ProductRepository::create(tx, product, Actor{}, nowIso());
        tx.insert(u"sales"_s, sale.toRow());
        for (SaleItem item : items) {
            item.productId = product.id;
            tx.insert(u"sale_items"_s, item.toRow());
        }
        return sale;
    }));
}

qsizetype CustomersScreenTest::rowCount(const QString& table)
{
    return await(DatabaseService::instance().run([table](Connection& c) {
        // SQL cannot bind a table name as a parameter, so it is joined into the text.
        return c.rawQuery(u"SELECT 1 FROM "_s + table);
    })).size();
}

void CustomersScreenTest::openAndLoad()
{
    controller().open();
    // A failed assertion leaves only this helper; the calling test carries on.
    ASSERT_TRUE(waitFor([this] { return !controller().listLoading.value(); }));
}

void CustomersScreenTest::settle()
{
    deliverEvents();
    // A reload reads the page, then the record, the entries and the sales one after another.
    for (int round = 0; round < 4; ++round) {
        // Each round waits for a database job, then lets the controller take up results and start
        // its next read.
        await(DatabaseService::instance().run([](Connection&) {}));
        drainEvents();
    }
    ASSERT_TRUE(
        waitFor([this] { return !controller().listLoading.value() && !controller().detailBusy.value(); }));
}

} // namespace zavod::test
