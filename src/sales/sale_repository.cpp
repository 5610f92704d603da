/*
 * Stores a finished cart as a sale with its lines, payments, stock movements and customer
 * bookings, reverses such a sale, and reads stored ones back. A new sale goes through
 * validateSale, and createSale stores the tax-free copy it returns, not the caller's own figures.
 * The functions that take a Connection do the work on it and leave commit and rollback to whoever
 * opened the transaction; the coroutines of the same names run them through the database object.
 * voidSale deletes nothing: it books opposite entries and changes the status, so the invoice count
 * that numbers new sales stays right.
 */
#include "sales/sale_repository.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/money.h"
#include "core/quantity.h"
#include "core/validators.h"
#include "customer_accounts/customer_repository.h"
#include "customer_accounts/loyalty.h"
#include "products/product_repository.h"
#include "shifts/shift_repository.h"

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
// 2^6: the case forms of the invoice search's first six ASCII letters.
constexpr int kMaxCaseForms = 64;

QString number(qint64 value)
{
    return QString::number(value);
}

// A missing type passes, as a sale need not have one; an empty string is a given type and is
// refused.
bool isKnownOrderType(const std::optional<QString>& type)
{
    return !type || *type == u"dine_in"_s || *type == u"takeaway"_s || *type == u"delivery"_s;
}

const QString kPaymentsTotal = u"The sum of the payments"_s;

// Adds up what was handed over, change included: 1000 in cash for a total of 800 counts as 1000
// here.
qint64 sumOfPayments(const QList<SalePayment>& payments)
{
    qint64 sum = 0;
    for (const SalePayment& payment : payments) {
        sum = addMoney(sum, payment.amount, kPaymentsTotal);
    }
    return sum;
}

// Several credit payments in one sale add up to one amount, and a sale without any gives 0.
// validateSale and createSale both use this sum, so the amount checked is the amount booked.
qint64 creditPartOf(const QList<SalePayment>& payments)
{
    qint64 sum = 0;
    for (const SalePayment& payment : payments) {
        if (payment.isCredit()) {
            sum = addMoney(sum, payment.amount, kPaymentsTotal);
        }
    }
    return sum;
}

// Expects a line whose tax is already off, since the line total is compared with the discounted
// subtotal alone. Ranges are checked before the arithmetic that uses the values.
void checkItem(const SaleItem& item)
{
    const QString head = u"Item \""_s + item.productName + u"\": "_s;
    // Written so that a quantity that is not a number is refused too.
    if (!(item.qty > 0.0)) {
        throw ValidationException(head + u"quantity must be greater than zero"_s);
    }
    requireQuantityInRange(item.qty, head + u"quantity"_s);
    if (item.unitPrice < 0) {
        throw ValidationException(head + u"unit price cannot be negative"_s);
    }
    requireMoneyInRange(item.unitPrice, head + u"the unit price"_s);
    requireMoneyInRange(item.costPrice, head + u"the cost price"_s);
    requireMoneyInRange(item.discountAmount, head + u"the discount"_s);
    requireMoneyInRange(item.lineTotal, head + u"the line total"_s);
    // Worked out only once quantity and unit price are known to be in range, then checked itself,
    // because two acceptable factors can still give too large a product.
    const qint64 gross = item.grossAmount();
    requireMoneyInRange(gross, head + u"the line subtotal"_s);
    if (item.discountAmount < 0 || item.discountAmount > gross) {
        throw ValidationException(
            head + u"discount must be between 0 and the line subtotal ("_s + number(gross) + u')');
    }
    if (item.lineTotal < 0) {
        throw ValidationException(head + u"line total cannot be negative"_s);
    }
    // An exact comparison of whole amounts, with no rounding slack: a line subtotal of 1000 with a
    // discount of 100 passes with 900 and nothing else.
    if (item.lineTotal != gross - item.discountAmount) {
        throw ValidationException(head + u"line total must equal the line subtotal less its discount ("_s
            + number(gross - item.discountAmount) + u')');
    }
}

bool isAsciiLetter(QChar ch)
{
    return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z');
}

// Every upper/lower-case spelling of the longest leading ASCII part of `text` that has at most
// kMaxCaseForms of them; empty when the text starts with another character. SQLite's LIKE folds
// the case of ASCII letters only, so a row the LIKE matches begins with one of these.
QStringList caseFormsOfLeadingPart(const QString& text)
{
    // Begins with one empty form so that the first letter has something to double: "ab" grows to
    // "a", "A" and then to "ab", "aB", "Ab", "AB".
    QStringList forms{QString()};
    for (const QChar ch : text) {
        // Stopping early is harmless: a shorter leading part gives wider ranges, and the LIKE that
        // follows them in the query still drops the extra rows.
        if (ch.unicode() >= 0x80) {
            break;
        }
        // Digits and punctuation have a single form, so they lengthen every spelling without using
        // up the limit: "INV-2" has eight forms, each ending in "-2".
        if (!isAsciiLetter(ch)) {
            for (QString& form : forms) {
                form += ch;
            }
            continue;
        }
        // Six letters make 64 forms and are accepted; a seventh would make 128, so the text is cut
        // before it.
        if (forms.size() * 2 > kMaxCaseForms) {
            break;
        }
        QStringList doubled;
        doubled.reserve(forms.size() * 2);
        for (const QString& form : std::as_const(forms)) {
            doubled << form + ch.toLower() << form + ch.toUpper();
        }
        forms = std::move(doubled);
    }
    // The list always holds at least one form and all forms have the same length, so the first one
    // tells whether anything was collected.
    if (forms.first().isEmpty()) {
        return {};
    }
    return forms;
}

// The first text after every text that begins with `prefix` (ASCII, not empty).
QString pastPrefix(const QString& prefix)
{
    // Raising the last character by one gives the exclusive upper bound: whatever begins with
    // "INV-2" sorts before "INV-3".
    QString bound = prefix;
    bound.back() = QChar(bound.back().unicode() + 1);
    return bound;
}

} // namespace

// Works on copies and leaves the subtotal alone, so the caller's subtotal must already be without
// tax. A total of 1120 with tax of 120 becomes 1000 with tax 0. The subtractions are unchecked;
// validateSale tests the ranges before it calls this.
TaxFreeSale stripTax(const Sale& sale, const QList<SaleItem>& items)
{
    TaxFreeSale out{sale, items};
    if (sale.taxAmount != 0) {
        out.sale.total = sale.total - sale.taxAmount;
        out.sale.taxAmount = 0;
    }
    for (SaleItem& item : out.items) {
        // A rate without an amount also counts, so that the stored rate is cleared; the line total
        // then loses 0 and stays as it was.
        if (item.taxAmount != 0 || item.taxRate != 0.0) {
            item.lineTotal -= item.taxAmount;
            item.taxRate = 0.0;
            item.taxAmount = 0;
        }
    }
    return out;
}

// Everything after stripTax is measured against the tax-free figures, the payments too: for a
// total of 1120 with tax of 120, payments less change must come to 1000.
TaxFreeSale SaleRepository::validateSale(
    const QList<SaleItem>& items, const QList<SalePayment>& payments, const Sale& sale)
{
    if (items.isEmpty()) {
        throw ValidationException(u"A sale must contain at least one item"_s);
    }
    // Holds for a free sale as well: a total of 0 needs a payment, and one of amount 0 is
    // accepted.
    if (payments.isEmpty()) {
        throw ValidationException(u"A sale must have at least one payment"_s);
    }
    if (sale.status == u"held"_s) {
        throw ValidationException(u"Status \"held\" is reserved — use held_orders for carts on hold"_s);
    }
    requireMaxLength(sale.notes, kMaxNotesLength, u"notes"_s);
    if (!isKnownOrderType(sale.orderType)) {
        throw ValidationException(u"Unknown order type \""_s + *sale.orderType + u'"');
    }
    // Only noted here and thrown after the range checks, so a figure out of range is reported
    // before a negative tax.
    bool negativeTax = sale.taxAmount < 0;
    for (const SaleItem& item : items) {
        negativeTax = negativeTax || item.taxAmount < 0;
    }
    // Before the tax comes off the totals, which must not overflow doing so.
    requireMoneyInRange(sale.taxAmount, u"The sale tax"_s);
    requireMoneyInRange(sale.total, u"The sale total"_s);
    for (const SaleItem& item : items) {
        requireMoneyInRange(item.taxAmount, u"Item \""_s + item.productName + u"\": the tax"_s);
        requireMoneyInRange(item.lineTotal, u"Item \""_s + item.productName + u"\": the line total"_s);
    }
    // Taking off a negative tax would raise the totals, so it has to be refused before stripTax
    // runs.
    if (negativeTax) {
        throw ValidationException(u"Tax cannot be negative"_s);
    }

    TaxFreeSale stripped = stripTax(sale, items);
    for (const SaleItem& item : std::as_const(stripped.items)) {
        checkItem(item);
    }
    const Sale& header = stripped.sale;
    requireMoneyInRange(header.subtotal, u"The sale subtotal"_s);
    requireMoneyInRange(header.discountAmount, u"The sale discount"_s);
    requireMoneyInRange(header.total, u"The sale total"_s);
    requireMoneyInRange(header.changeAmount, u"The change"_s);
    if (header.discountAmount < 0) {
        throw ValidationException(u"Sale discount cannot be negative"_s);
    }
    // With the discount between 0 and the subtotal, the expected total worked out below cannot be
    // negative.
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
    // The header is what the lines add up to: a return refunds line totals, the reports sum headers.
    qint64 gross = 0;
    // The two sums differ by the line discounts: lines of 1000 and 500 with 100 off the first give
    // a gross of 1500 and line totals of 1400.
    qint64 lineTotals = 0;
    for (const SaleItem& item : std::as_const(stripped.items)) {
        gross = addMoney(gross, item.grossAmount(), u"The sum of the lines"_s);
        lineTotals = addMoney(lineTotals, item.lineTotal, u"The sum of the lines"_s);
    }
    if (header.subtotal != gross) {
        throw ValidationException(u"Sale subtotal ("_s + number(header.subtotal)
            + u") must equal the sum of its lines ("_s + number(gross) + u')');
    }
    // Since every line total is its subtotal less its discount, this holds only if the sale
    // discount equals the sum of the line discounts. A discount on the whole sale must therefore
    // be spread over the lines before it gets here.
    if (lineTotals != header.total) {
        throw ValidationException(u"Line totals ("_s + number(lineTotals)
            + u") must add up to the sale total ("_s + number(header.total) + u')');
    }
    for (const SalePayment& payment : payments) {
        if (payment.amount < 0) {
            throw ValidationException(u"Payment amounts cannot be negative"_s);
        }
        requireMoneyInRange(payment.amount, u"A payment"_s);
    }
    const qint64 credit = creditPartOf(payments);
    // createSale reads customerId without a further test when it books the credit, and relies on
    // this check for that.
    if (credit > 0 && !header.customerId) {
        throw ValidationException(u"Credit payment requires a customer"_s);
    }
    // Without this, change could be paid out of credit: a total of 800 with 900 on credit and 100
    // change would balance in the check below.
    if (credit > header.total) {
        throw ValidationException(u"Credit payment ("_s + number(credit)
            + u") cannot exceed the sale total ("_s + number(header.total) + u')');
    }
    const qint64 paid = sumOfPayments(payments);
    // For a total of 800, cash of 1000 passes only with a change of 200; too little and too much
    // are both refused.
    if (paid - header.changeAmount != header.total) {
        throw ValidationException(u"Payments ("_s + number(paid) + u") minus change ("_s
            + number(header.changeAmount) + u") must equal the sale total ("_s + number(header.total) + u')');
    }
    return stripped;
}

// The number comes from a count, not from the highest number in use, so it stays unique only while
// the day's sales keep their rows; voided ones do. A prefix changed during the day starts again at
// 1, as only numbers with the new prefix are counted.
QString SaleRepository::nextInvoiceNo(Connection& tx, const QString& now)
{
    // The shop's day, not the UTC date of the stored times: just after local midnight a new
    // count starts although created_at may still carry the day before.
    const QString day = parseIso(now).toLocalTime().date().toString(u"yyyyMMdd"_s);
    // The prefix as stored (the default without a row or a value) and the day's numbers that
    // begin with it, in one statement: a sale reads nothing else to number itself. "." follows
    // "-": the bounds enclose exactly the numbers that begin with "<prefix>-<day>-".
    Result result = tx.select(u"SELECT prefix, (SELECT COUNT(*) FROM sales"
                              " WHERE invoice_no >= prefix || ? AND invoice_no < prefix || ?) AS cnt"
                              " FROM (SELECT COALESCE((SELECT value FROM app_settings WHERE key = ?), ?)"
                              " AS prefix)"_s,
        {u'-' + day + u'-', u'-' + day + u'.', u"invoice_prefix"_s, kDefaultPrefix});
    const int prefixColumn = result.column(u"prefix");
    const int countColumn = result.column(u"cnt");
    // The inner SELECT has no table and COUNT gives 0 for no matches, so one row comes back even
    // on an empty database; its absence is a programming error, not a refused sale.
    if (!result.next()) {
        throw std::logic_error("the invoice number query gave no row");
    }
    const QString head = result.row().text(prefixColumn) + u'-' + day + u'-';
    // Padding never cuts: no sales yet gives "0001", 41 give "0042", and 9999 give "10000" with
    // five digits.
    return head + number(result.row().int64(countColumn) + 1).rightJustified(kCounterDigits, u'0');
}

qint64 SaleRepository::loyaltyPointsFor(Connection& c, qint64 total)
{
    // The zavod:: is needed: inside the class the bare name would find this member instead of the
    // free function. The rate is read on each call, so a sale and its later void may use different
    // ones.
    return zavod::loyaltyPointsFor(readLoyaltyRate(c), total);
}

// The order matters. Checks come first, the invoice number is taken before the sale row that would
// count itself, the lines and payments follow the row they refer to, and the hook comes last so
// that it sees everything written.
CreatedSale SaleRepository::createSale(Connection& tx, QList<SaleItem> items, QList<SalePayment> payments,
    Sale sale, const Actor& actor, QString now, const SaleTransactionHook& inTransaction)
{
    // An empty id means no customer. Left in place it would satisfy the credit check and send
    // credit and points to a customer with an empty id.
    if (sale.customerId && sale.customerId->isEmpty()) {
        sale.customerId.reset();
    }
    TaxFreeSale checked = validateSale(items, payments, sale);
    // Checked here, not by the till: another till of the same cashier may have closed the shift.
    if (checked.sale.shiftId) {
        ShiftRepository::requireOpenShift(tx, *checked.sale.shiftId);
    }
    // The same instant in two forms: the returned records carry this value, while the rows carry
    // the text of `now`.
    const QDateTime time = parseIso(now).toUTC();

    Sale header = std::move(checked.sale);
    if (header.id.isEmpty()) {
        header.id = newId();
    }
    header.invoiceNo = nextInvoiceNo(tx, now);
    // Replaces whatever the caller set, so the stored paid amount always agrees with the payment
    // rows; it includes the change.
    header.paidAmount = sumOfPayments(payments);
    header.createdAt = time;
    header.updatedAt = time;
    QVariantMap saleRow = header.toRow();
    // Overwrites the times from toRow with the given text, so that all rows of one sale hold the
    // identical string; the reads sort by it and leave the ties to rowid.
    saleRow.insert(u"created_at"_s, now);
    saleRow.insert(u"updated_at"_s, now);
    tx.insert(kSales, saleRow);

    CreatedSale created;
    // Every column is written from the header, with the times of `now`: reading the row back
    // would give the same sale.
    created.sale = std::move(header);
    // Refers to the id inside `created`, so it is taken after the header has moved there and needs
    // created.sale to stay in place until the end.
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
        // Goods going out count as negative: selling 2 books -2. allowNegative keeps its default
        // here, unlike in voidSale.
        change.qty = -item.qty;
        change.variantId = item.variantId;
        change.referenceType = u"sale"_s;
        change.referenceId = saleId;
        ProductRepository::changeStock(tx, change, actor, now);
    }
    // Moved only after the loop, so the returned lines carry the ids, sale id and times that were
    // inserted.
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
        // Positive amounts are credit the customer has taken; voidSale books the same amount with
        // the sign turned.
        CustomerRepository::addTransaction(tx,
            {.customerId = *created.sale.customerId,
                .amount = created.creditAmount,
                .type = u"credit_sale"_s,
                .notes = u"Credit sale "_s + created.sale.invoiceNo,
                .referenceType = u"sale"_s,
                .referenceId = saleId},
            actor, now);
    }
    // Points are worked out from the tax-free total, the same stored figure that voidSale passes
    // to the rule when it takes them back.
    if (created.sale.customerId) {
        created.loyaltyPoints = loyaltyPointsFor(tx, created.sale.total);
        if (created.loyaltyPoints > 0) {
            CustomerRepository::addLoyaltyPoints(
                tx, *created.sale.customerId, created.loyaltyPoints, actor, now);
        }
    }
    // Calling an empty std::function would throw and so undo a good sale, hence the test.
    if (inTransaction) {
        inTransaction(tx, created.sale);
    }
    return created;
}

SaleQuerySql SaleRepository::listSalesSql(const SaleQuery& query)
{
    // Values are bound by position, so each condition with a placeholder must add its value to
    // `args` in the same step and order.
    QStringList conditions;
    SqlArgs args;
    const QString search = query.invoiceSearch.value_or(QString()).trimmed();
    if (query.status) {
        // A status holds most sales: with a narrower filter, the plus keeps the planner on that
        // filter's index instead of walking every sale of the status.
        const bool narrower = query.customerId || query.userId || !search.isEmpty();
        conditions << (narrower ? u"+status = ?"_s : u"status = ?"_s);
        args << *query.status;
    }
    if (query.customerId) {
        conditions << u"customer_id = ?"_s;
        args << *query.customerId;
    }
    if (query.userId) {
        conditions << u"user_id = ?"_s;
        args << *query.userId;
    }
    if (!search.isEmpty()) {
        // idx_sales_invoice compares bytes while LIKE folds case, so the LIKE alone would read
        // every row; the ranges give the same rows through the index.
        const QStringList forms = caseFormsOfLeadingPart(search.left(kMaxSearchLength));
        if (!forms.isEmpty()) {
            QStringList ranges;
            // Each form adds one range and two values: a search for "in" gives four ranges and
            // eight values.
            for (const QString& form : forms) {
                ranges << u"invoice_no >= ? AND invoice_no < ?"_s;
                args << form << pastPrefix(form);
            }
            // The brackets are needed because AND binds tighter than OR; without them the other
            // filters would apply to the first or last range only.
            conditions << u'(' + ranges.join(u" OR "_s) + u')';
        }
        conditions << u"invoice_no LIKE ? ESCAPE '\\'"_s;
        args << escapeLike(search) + u'%';
    }
    addDateRange(conditions, args, query.from, query.to);
    // Walking idx_sales_created newest first would read every sale until a page of matches came
    // up; with the plus the search's own rows are read through the invoice index and sorted.
    const QString orderBy = search.isEmpty() ? u"created_at DESC"_s : u"+created_at DESC"_s;
    return {joinConditions(conditions), args, orderBy};
}

PagedResult<Sale> SaleRepository::listSales(Connection& c, const SaleQuery& query, int pageSize, int page)
{
    const SaleQuerySql sql = listSalesSql(query);
    // listPage takes the page before the page size, the reverse of this function; both are int, so
    // a swap would compile.
    return listPage<Sale>(c, kSales, sql.where, sql.args, sql.orderBy, page, pageSize);
}

std::optional<Sale> SaleRepository::getById(Connection& c, const QString& id)
{
    return findById<Sale>(c, kSales, id);
}

QList<SaleItem> SaleRepository::itemsOfSale(Connection& c, const QString& saleId)
{
    // Lines of one sale share their created_at; rowid keeps them in the order they were written.
    return c
        .selectFrom(
            kItems, {.where = u"sale_id = ?"_s, .args = {saleId}, .orderBy = u"created_at ASC, rowid ASC"_s})
        .all<SaleItem, RecordReader<SaleItem>>();
}

QList<SalePayment> SaleRepository::paymentsOfSale(Connection& c, const QString& saleId)
{
    return c
        .selectFrom(kPayments,
            {.where = u"sale_id = ?"_s, .args = {saleId}, .orderBy = u"created_at ASC, rowid ASC"_s})
        .all<SalePayment, RecordReader<SalePayment>>();
}

// The parameters of these coroutines are taken by value, because a reference could outlive the
// caller's argument once the coroutine is suspended. The lambda does not capture `this` and so
// calls the static overload.
QCoro::Task<PagedResult<Sale>> SaleRepository::listSales(SaleQuery query, int pageSize, int page) const
{
    co_return co_await db().run(
        [query, pageSize, page](Connection& c) { return listSales(c, query, pageSize, page); });
}

QCoro::Task<std::optional<Sale>> SaleRepository::getById(QString id) const
{
    co_return co_await db().run([id](Connection& c) { return getById(c, id); });
}

QCoro::Task<QList<SaleItem>> SaleRepository::itemsOfSale(QString saleId) const
{
    co_return co_await db().run([saleId](Connection& c) { return itemsOfSale(c, saleId); });
}

QCoro::Task<QList<SalePayment>> SaleRepository::paymentsOfSale(QString saleId) const
{
    co_return co_await db().run([saleId](Connection& c) { return paymentsOfSale(c, saleId); });
}

// The refusals all come before the first write. Stock, credit and points are then reversed from
// the stored rows, and the status changes last.
VoidedSale SaleRepository::voidSale(
    Connection& tx, const QString& saleId, const QString& reason, const Actor& actor, QString now)
{
    requireMaxLength(reason, kMaxNotesLength, u"reason"_s);
    const std::optional<Sale> found = findById<Sale>(tx, kSales, saleId);
    if (!found) {
        throw NotFoundException(u"Sale "_s + saleId + u" not found"_s);
    }
    const Sale& sale = *found;
    // A second void would put the same goods back into stock and take the credit off again.
    if (sale.status == u"cancelled"_s) {
        throw ConflictException(u"Sale is already cancelled"_s);
    }
    // The void reverses whole lines and the whole credit part, without deducting anything already
    // returned, so a single return blocks it.
    if (count(tx, u"returns"_s, u"sale_id = ?"_s, {saleId}) > 0) {
        throw ConflictException(u"Sale has returns and cannot be voided — process a return instead"_s);
    }

    struct Line {
        QString productId;
        double qty;
        std::optional<QString> variantId;
    };
    QList<Line> lines;
    {
        // The lines are collected first and the block ends the read, so that no result is open on
        // this connection while changeStock writes to it.
        Result result = tx.selectFrom(kItems,
            {.columns = {u"product_id"_s, u"qty"_s, u"variant_id"_s},
                .where = u"sale_id = ?"_s,
                .args = {saleId}});
        const int product = result.column(u"product_id");
        const int qty = result.column(u"qty");
        const int variant = result.column(u"variant_id");
        while (result.next()) {
            const Row& row = result.row();
            lines.append({row.text(product), row.real(qty), row.optionalText(variant)});
        }
    }
    const QString voided = u"Sale "_s + sale.invoiceNo + u" voided"_s;
    for (const Line& line : std::as_const(lines)) {
        StockChange change;
        change.type = u"in"_s;
        change.productId = line.productId;
        // The stored quantity is positive, so a line that took 2 out brings 2 back in.
        change.qty = line.qty;
        change.variantId = line.variantId;
        change.reason = voided;
        // Goods coming back may still leave the stock below zero, for example from -5 to -3, and
        // that must not stop the void.
        change.allowNegative = true;
        change.referenceType = u"sale"_s;
        change.referenceId = saleId;
        ProductRepository::changeStock(tx, change, actor, now);
    }

    VoidedSale out;
    if (sale.customerId) {
        const QString& customerId = *sale.customerId;
        // The credit is summed again from the payment rows rather than looked up in the customer's
        // account. SUM over no rows is NULL, which COALESCE turns into 0.
        Result creditResult = tx.select(u"SELECT COALESCE(SUM(amount), 0) AS credit FROM sale_payments"
                                        " WHERE sale_id = ? AND method = ?"_s,
            {saleId, u"credit"_s});
        const qint64 credit = firstIntOrZero(creditResult, u"credit");
        if (credit > 0) {
            CustomerRepository::addTransaction(tx,
                {.customerId = customerId,
                    .amount = -credit,
                    .type = u"adjustment"_s,
                    .notes = voided,
                    .referenceType = u"sale"_s,
                    .referenceId = saleId},
                actor, now);
            out.changedCustomerId = customerId;
        }
        // Today's rate, through the same rule that gave the points.
        const qint64 points = loyaltyPointsFor(tx, sale.total);
        if (points > 0) {
            // The two-argument MAX picks the larger value: a customer with 30 points left who
            // should lose 50 ends at 0, not -20.
            tx.execute(u"UPDATE customers SET loyalty_points = MAX(0, loyalty_points - ?), updated_at = ?"
                       " WHERE id = ?"_s,
                {points, now, customerId});
            out.changedCustomerId = customerId;
        }
    }

    const QString oldNotes = sale.notes.value_or(QString());
    // Earlier notes are kept and the reason goes on a new line below them; without notes the text
    // starts directly with "Voided: ".
    const QString notes = oldNotes.isEmpty() ? u"Voided: "_s + reason : oldNotes + u"\nVoided: "_s + reason;
    updateById(
        tx, kSales, saleId, {{u"status"_s, u"cancelled"_s}, {u"notes"_s, notes}, {u"updated_at"_s, now}});
    // Read again because `found` still holds the status and notes from before the update. The row
    // was found above in the same transaction, so the result is used without a test.
    out.sale = *findById<Sale>(tx, kSales, saleId);
    return out;
}

// The first lambda runs in the transaction; the second builds the notice from its result, which is
// where the invoice number and the touched customer come from.
QCoro::Task<Sale> SaleRepository::voidSale(QString saleId, QString reason) const
{
    const VoidedSale done = co_await write(
        currentActor(),
        [saleId, reason](Connection& tx, const Actor& actor, const QString& now) {
            return voidSale(tx, saleId, reason, actor, now);
        },
        [reason](const VoidedSale& voided) {
            const QString action = u"sale.void"_s;
            const Sale& sale = voided.sale;
            WriteNotice notice{action, u"Invoice "_s + sale.invoiceNo + u" voided: "_s + reason, u"sale"_s,
                sale.id, {{DataDomain::sales, action, sale.id}, {DataDomain::stock, action, sale.id}}};
            if (voided.changedCustomerId) {
                notice.events.append({DataDomain::customers, action, *voided.changedCustomerId});
            }
            return notice;
        });
    co_return done.sale;
}

QCoro::Task<Sale> SaleRepository::createSale(
    QList<SaleItem> items, QList<SalePayment> payments, Sale sale, SaleTransactionHook inTransaction) const
{
    StoredSale stored = co_await storeSale(
        std::move(items), std::move(payments), std::move(sale), std::move(inTransaction));
    // Copied before `stored` is moved into the announcement, which would leave nothing to return.
    Sale saved = stored.created.sale;
    co_await announceStoredSale(std::move(stored));
    co_return saved;
}

QCoro::Task<StoredSale> SaleRepository::storeSale(
    QList<SaleItem> items, QList<SalePayment> payments, Sale sale, SaleTransactionHook inTransaction) const
{
    // As a write: the actor and the time are taken here, on the UI thread.
    const Actor actor = currentActor();
    const QString now = nowIso();
    StoredSale stored;
    // Kept with the sale because the announcement comes later, when another user may be the
    // current one.
    stored.auditUsername = actor.username;
    // The lambda is not mutable, so createSale works on copies of the captured lists and the
    // captured input stays unchanged.
    stored.created = co_await db().transaction(
        [items = std::move(items), payments = std::move(payments), sale = std::move(sale),
            inTransaction = std::move(inTransaction), actor, now](
            Connection& tx) { return createSale(tx, items, payments, sale, actor, now, inTransaction); });
    co_return stored;
}

QCoro::Task<> SaleRepository::announceStoredSale(StoredSale stored)
{
    co_await announce(createdSaleNotice(stored.created), std::move(stored.auditUsername));
}

// Reads only the finished result and touches no database. The total goes into the text as the
// plain stored number, without currency or decimal formatting.
WriteNotice SaleRepository::createdSaleNotice(const CreatedSale& done)
{
    const QString action = u"sale.create"_s;
    const Sale& sale = done.sale;
    WriteNotice notice{action,
        u"Invoice "_s + sale.invoiceNo + u", total "_s + number(sale.total) + u", "_s
            + number(done.items.size()) + u" item(s)"_s,
        u"sale"_s, sale.id, {{DataDomain::sales, action, sale.id}, {DataDomain::stock, action, sale.id}}};
    // Naming a customer is not enough: without credit or points no customer data was changed, so
    // there is nothing to announce.
    if (sale.customerId && (done.creditAmount > 0 || done.loyaltyPoints > 0)) {
        notice.events.append({DataDomain::customers, action, *sale.customerId});
    }
    return notice;
}

} // namespace zavod
