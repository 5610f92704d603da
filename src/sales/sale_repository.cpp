#include "sales/sale_repository.h"

#include "core/clock.h"
#include "core/errors.h"
#include "customers/customer_repository.h"
#include "customers/loyalty.h"
#include "products/product_repository.h"

#include <QDateTime>

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kSales = u"sales"_s;
const QString kItems = u"sale_items"_s;
const QString kPayments = u"sale_payments"_s;
const QString kDefaultPrefix = u"INV"_s;
constexpr int kCounterDigits = 4;

QString number(qint64 value)
{
    return QString::number(value);
}

bool isKnownOrderType(const std::optional<QString>& type)
{
    return !type || *type == u"dine_in"_s || *type == u"takeaway"_s || *type == u"delivery"_s;
}

qint64 sumOfPayments(const QList<SalePayment>& payments)
{
    qint64 sum = 0;
    for (const SalePayment& payment : payments) {
        sum += payment.amount;
    }
    return sum;
}

qint64 creditPartOf(const QList<SalePayment>& payments)
{
    qint64 sum = 0;
    for (const SalePayment& payment : payments) {
        if (payment.isCredit()) {
            sum += payment.amount;
        }
    }
    return sum;
}

void checkItem(const SaleItem& item)
{
    const QString head = u"Item \""_s + item.productName + u"\": "_s;
    // Written so that a quantity that is not a number is refused too.
    if (!(item.qty > 0.0)) {
        throw ValidationException(head + u"quantity must be greater than zero"_s);
    }
    if (item.unitPrice < 0) {
        throw ValidationException(head + u"unit price cannot be negative"_s);
    }
    const qint64 gross = item.grossAmount();
    if (item.discountAmount < 0 || item.discountAmount > gross) {
        throw ValidationException(
            head + u"discount must be between 0 and the line subtotal ("_s + number(gross) + u')');
    }
    if (item.lineTotal < 0) {
        throw ValidationException(head + u"line total cannot be negative"_s);
    }
}

std::optional<QString> invoicePrefix(Connection& tx)
{
    Result result = tx.selectFrom(u"app_settings"_s,
        {.columns = {u"value"_s}, .where = u"key = ?"_s, .args = {u"invoice_prefix"_s}, .limit = 1});
    const int value = result.column(u"value");
    if (!result.next()) {
        return std::nullopt;
    }
    return result.row().optionalText(value);
}

} // namespace

TaxFreeSale stripTax(const Sale& sale, const QList<SaleItem>& items)
{
    TaxFreeSale out{sale, items};
    if (sale.taxAmount != 0) {
        out.sale.total = sale.total - sale.taxAmount;
        out.sale.taxAmount = 0;
    }
    for (SaleItem& item : out.items) {
        if (item.taxAmount != 0 || item.taxRate != 0.0) {
            item.lineTotal -= item.taxAmount;
            item.taxRate = 0.0;
            item.taxAmount = 0;
        }
    }
    return out;
}

TaxFreeSale SaleRepository::validateSale(
    const QList<SaleItem>& items, const QList<SalePayment>& payments, const Sale& sale)
{
    if (items.isEmpty()) {
        throw ValidationException(u"A sale must contain at least one item"_s);
    }
    if (payments.isEmpty()) {
        throw ValidationException(u"A sale must have at least one payment"_s);
    }
    if (sale.status == u"held"_s) {
        throw ValidationException(u"Status \"held\" is reserved — use held_orders for carts on hold"_s);
    }
    if (!isKnownOrderType(sale.orderType)) {
        throw ValidationException(u"Unknown order type \""_s + *sale.orderType + u'"');
    }
    bool negativeTax = sale.taxAmount < 0;
    for (const SaleItem& item : items) {
        negativeTax = negativeTax || item.taxAmount < 0;
    }
    if (negativeTax) {
        throw ValidationException(u"Tax cannot be negative"_s);
    }

    TaxFreeSale stripped = stripTax(sale, items);
    for (const SaleItem& item : std::as_const(stripped.items)) {
        checkItem(item);
    }
    const Sale& header = stripped.sale;
    if (header.discountAmount < 0) {
        throw ValidationException(u"Sale discount cannot be negative"_s);
    }
    if (header.discountAmount > header.subtotal) {
        throw ValidationException(u"Sale discount ("_s + number(header.discountAmount)
            + u") cannot exceed the subtotal ("_s + number(header.subtotal) + u')');
    }
    if (header.changeAmount < 0) {
        throw ValidationException(u"Change amount cannot be negative"_s);
    }
    const qint64 expectedTotal = header.subtotal - header.discountAmount;
    if (header.total != expectedTotal) {
        throw ValidationException(u"Sale total ("_s + number(header.total)
            + u") must equal subtotal - discount ("_s + number(expectedTotal) + u')');
    }
    for (const SalePayment& payment : payments) {
        if (payment.amount < 0) {
            throw ValidationException(u"Payment amounts cannot be negative"_s);
        }
    }
    const qint64 credit = creditPartOf(payments);
    if (credit > 0 && !header.customerId) {
        throw ValidationException(u"Credit payment requires a customer"_s);
    }
    if (credit > header.total) {
        throw ValidationException(u"Credit payment ("_s + number(credit)
            + u") cannot exceed the sale total ("_s + number(header.total) + u')');
    }
    const qint64 paid = sumOfPayments(payments);
    if (paid - header.changeAmount != header.total) {
        throw ValidationException(u"Payments ("_s + number(paid) + u") minus change ("_s
            + number(header.changeAmount) + u") must equal the sale total ("_s + number(header.total) + u')');
    }
    return stripped;
}

QString SaleRepository::nextInvoiceNo(Connection& tx, const QString& now)
{
    const QString prefix = invoicePrefix(tx).value_or(kDefaultPrefix);
    // The shop's day, not the UTC date of the stored times: just after local midnight a new
    // count starts although created_at may still carry the day before.
    const QString day = parseIso(now).toLocalTime().date().toString(u"yyyyMMdd"_s);
    const QString head = prefix + u'-' + day + u'-';
    // "." follows "-": the bounds enclose exactly the numbers that begin with the head.
    const int n
        = count(tx, kSales, u"invoice_no >= ? AND invoice_no < ?"_s, {head, prefix + u'-' + day + u'.'});
    return head + number(qint64{n} + 1).rightJustified(kCounterDigits, u'0');
}

qint64 SaleRepository::loyaltyPointsFor(Connection& c, qint64 total)
{
    return zavod::loyaltyPointsFor(readLoyaltyRate(c), total);
}

CreatedSale SaleRepository::createSale(Connection& tx, QList<SaleItem> items, QList<SalePayment> payments,
    Sale sale, const Actor& actor, QString now, const SaleTransactionHook& inTransaction)
{
    if (sale.customerId && sale.customerId->isEmpty()) {
        sale.customerId.reset();
    }
    TaxFreeSale checked = validateSale(items, payments, sale);
    const QDateTime time = parseIso(now).toUTC();

    Sale header = std::move(checked.sale);
    if (header.id.isEmpty()) {
        header.id = newId();
    }
    header.invoiceNo = nextInvoiceNo(tx, now);
    header.paidAmount = sumOfPayments(payments);
    header.createdAt = time;
    header.updatedAt = time;
    QVariantMap saleRow = header.toRow();
    saleRow.insert(u"created_at"_s, now);
    saleRow.insert(u"updated_at"_s, now);
    tx.insert(kSales, saleRow);

    CreatedSale created;
    created.sale = *findById<Sale>(tx, kSales, header.id);
    const QString& saleId = created.sale.id;

    for (SaleItem& item : checked.items) {
        if (item.id.isEmpty()) {
            item.id = newId();
        }
        item.saleId = saleId;
        item.createdAt = time;
        QVariantMap row = item.toRow();
        row.insert(u"created_at"_s, now);
        tx.insert(kItems, row);
        StockChange change;
        change.type = u"sale"_s;
        change.productId = item.productId;
        change.qty = -item.qty;
        change.variantId = item.variantId;
        change.referenceType = u"sale"_s;
        change.referenceId = saleId;
        ProductRepository::changeStock(tx, change, actor, now);
    }
    created.items = std::move(checked.items);

    for (SalePayment& payment : payments) {
        if (payment.id.isEmpty()) {
            payment.id = newId();
        }
        payment.saleId = saleId;
        payment.createdAt = time;
        QVariantMap row = payment.toRow();
        row.insert(u"created_at"_s, now);
        tx.insert(kPayments, row);
    }
    created.payments = std::move(payments);

    created.creditAmount = creditPartOf(created.payments);
    if (created.creditAmount > 0) {
        CustomerRepository::addTransaction(tx,
            {.customerId = *created.sale.customerId,
                .amount = created.creditAmount,
                .type = u"credit_sale"_s,
                .notes = u"Credit sale "_s + created.sale.invoiceNo,
                .referenceType = u"sale"_s,
                .referenceId = saleId},
            actor, now);
    }
    if (created.sale.customerId) {
        created.loyaltyPoints = loyaltyPointsFor(tx, created.sale.total);
        if (created.loyaltyPoints > 0) {
            CustomerRepository::addLoyaltyPoints(
                tx, *created.sale.customerId, created.loyaltyPoints, actor, now);
        }
    }
    if (inTransaction) {
        inTransaction(tx, created.sale);
    }
    return created;
}

QCoro::Task<Sale> SaleRepository::createSale(
    QList<SaleItem> items, QList<SalePayment> payments, Sale sale, SaleTransactionHook inTransaction) const
{
    const CreatedSale created = co_await write(
        currentActor(),
        [items = std::move(items), payments = std::move(payments), sale = std::move(sale),
            inTransaction = std::move(inTransaction)](Connection& tx, const Actor& actor,
            const QString& now) { return createSale(tx, items, payments, sale, actor, now, inTransaction); },
        [](const CreatedSale& done) {
            const QString action = u"sale.create"_s;
            const Sale& sale = done.sale;
            WriteNotice notice{action,
                u"Invoice "_s + sale.invoiceNo + u", total "_s + number(sale.total) + u", "_s
                    + number(done.items.size()) + u" item(s)"_s,
                u"sale"_s, sale.id,
                {{DataDomain::sales, action, sale.id}, {DataDomain::stock, action, sale.id}}};
            if (sale.customerId && (done.creditAmount > 0 || done.loyaltyPoints > 0)) {
                notice.events.append({DataDomain::customers, action, *sale.customerId});
            }
            return notice;
        });
    co_return created.sale;
}

} // namespace zavod
