/*
 * Reads and writes customers, their account entries and their loyalty points. The static cores
 * work on the connection or transaction they are given. The async members pass such a core to
 * db().run for a read, or to write() for a change, which supplies the transaction, the actor and
 * the time text. A second function then builds the notice, either from what the core returned or
 * from the captured arguments. The stored phone key is derived again on each create and update,
 * since the lookup by phone compares that key and not the phone as typed.
 */
#include "customer_accounts/customer_repository.h"

#include "core/change_event_bus.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/validators.h"
#include "data/row_values.h"
#include "users/current_actor.h"

#include <QList>

#include <SQLiteCpp/Database.h>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"customers"_s;
const QString kEntries = u"customer_transactions"_s;

[[noreturn]] void throwCustomerNotFound(const QString& id)
{
    throw NotFoundException(u"Customer "_s + id + u" not found"_s);
}

// Gives the phone_key value for a phone; a missing phone and a phone without a key end up the
// same. findCustomerByPhone derives its key with the same phoneKey function, and the two must stay
// alike or stored customers are no longer found.
QVariant phoneKeyValue(const std::optional<QString>& phone)
{
    return optionalValue(phone ? phoneKey(*phone) : std::nullopt);
}

enum class AsciiCase { upper, lower };

// Works on whole code points, not UTF-16 units, so that prefixEnd can raise the last character as
// a unit. Letters outside ASCII keep their case: "É" stays "É" in both forms.
QList<char32_t> withAsciiCase(const QString& text, AsciiCase wanted)
{
    QList<char32_t> codes;
    for (const uint c : text.toUcs4()) {
        char32_t out = c;
        if (wanted == AsciiCase::upper && c >= u'a' && c <= u'z') {
            out = c - (u'a' - u'A');
        } else if (wanted == AsciiCase::lower && c >= u'A' && c <= u'Z') {
            out = c + (u'a' - u'A');
        }
        codes.append(out);
    }
    return codes;
}

// The least text above every text that begins with `codes`, in code point order (the byte order of
// UTF-8, which the BINARY collation compares); nothing when no such text exists.
std::optional<QString> prefixEnd(QList<char32_t> codes)
{
    // Raises the last code point that has a successor and drops what follows it: "ab" ends at
    // "ac". U+10FFFF has no successor, so it is removed and the one before it is raised instead.
    // Text made only of U+10FFFF empties the list and has no end.
    while (!codes.isEmpty()) {
        const char32_t last = codes.takeLast();
        if (last < 0x10FFFF) {
            // The surrogate code points never occur in text.
            codes.append(last + 1 == 0xD800 ? char32_t(0xE000) : char32_t(last + 1));
            return QString::fromUcs4(codes.constData(), codes.size());
        }
    }
    return std::nullopt;
}

// The prefix match on the name or on the phone as typed, each half read through its index as a
// range that is bound, not planned from the pattern (see likeMatch), with LIKE keeping the exact
// match. LIKE folds ASCII letters only, as the
// NOCASE collation of name does, so every name that begins with the text lies between its
// lower-case form and that form's end. idx_customers_phone compares bytes, so every phone that
// begins with the text in some ASCII case lies between the text's upper-case form and the end of
// its lower-case form. A half without a range would make the OR read the whole table.
void addSearch(QStringList& conditions, SqlArgs& args, const QString& trimmed)
{
    // The bounds must be computed on the text SQLite receives (a lone surrogate becomes U+FFFD).
    const QString text = QString::fromUtf8(trimmed.toUtf8());
    // The % is added after the escaping, so that it stays a wildcard and makes this a prefix
    // match.
    const QString pattern = BaseRepository::escapeLike(text) + u'%';
    // Upper case gives the lowest start because "A" sorts before "a" in bytes. For the search "aB"
    // this is "AB", the lower form is "ab" and the end is "ac"; a phone "Ab1" lies between "AB"
    // and "ac".
    const QList<char32_t> lowest = withAsciiCase(text, AsciiCase::upper);
    const QList<char32_t> lower = withAsciiCase(text, AsciiCase::lower);
    const std::optional<QString> end = prefixEnd(lower);
    // Builds the condition for one column and binds its values in the order of its own question
    // marks: the start, the end if there is one, then the pattern.
    const auto half = [&](const QString& column, const QList<char32_t>& from) {
        QString range = column + u" >= ?"_s;
        args << QString::fromUcs4(from.constData(), from.size());
        // Without an end the range stays open above, and LIKE alone drops the rows past the
        // prefix.
        if (end) {
            range += u" AND "_s + column + u" < ?"_s;
            args << *end;
        }
        args << pattern;
        return u"("_s + range + u" AND "_s + BaseRepository::likeMatch(column) + u")"_s;
    };
    conditions << u"("_s + half(u"name"_s, lower) + u" OR "_s + half(u"phone"_s, lowest) + u")"_s;
}

DataChangeEvent customersEvent(const QString& action, const QString& id)
{
    return {DataDomain::customers, action, id};
}

// Uses one action name for both the notice and its change event, so the two cannot drift apart.
WriteNotice customerNotice(const QString& action, const QString& details, const QString& id)
{
    return {action, details, u"customer"_s, id, {customersEvent(action, id)}};
}

// Reads a single number of one customer; index 0 is right because only that column is selected. A
// missing customer throws here, which stops a booking or a redemption before anything is written.
qint64 readColumnOf(Connection& c, const QString& id, const QString& column)
{
    QueryOptions options;
    options.columns = {column};
    options.where = u"id = ?"_s;
    options.args = {id};
    options.limit = 1;
    Result result = c.selectFrom(kTable, options);
    if (!result.next()) {
        throwCustomerNotFound(id);
    }
    return result.row().int64(0);
}

// Checks the held points before it writes, so a redemption cannot take them below 0: with 50 held,
// 50 may be redeemed and leaves 0, while 51 throws. The active flag is not looked at.
void redeemHeldPoints(Connection& tx, const QString& id, qint64 points, const QString& now)
{
    if (points < 1) {
        throw ValidationException(u"Points to redeem must be positive"_s);
    }
    const qint64 held = readColumnOf(tx, id, u"loyalty_points"_s);
    if (held < points) {
        // Named after the points field of the form that asks for the redemption.
        throw ValidationException(u"Insufficient loyalty points: has "_s + QString::number(held)
                + u", requested "_s + QString::number(points),
            u"points"_s);
    }
    tx.update(kTable, {{u"loyalty_points"_s, held - points}, {u"updated_at"_s, now}}, u"id = ?"_s, {id});
}

// Called by create and update before they touch the table, so a text that is too long leaves no
// partial write. The e-mail shares the limit of the name, and the address that of the notes.
void checkCustomerTexts(const Customer& customer)
{
    requireMaxLength(customer.name, kMaxNameLength, u"name"_s);
    requireMaxLength(customer.phone, kMaxCodeLength, u"phone"_s);
    requireMaxLength(customer.email, kMaxNameLength, u"email"_s);
    requireMaxLength(customer.address, kMaxNotesLength, u"address"_s);
    requireMaxLength(customer.notes, kMaxNotesLength, u"notes"_s);
}

} // namespace

PagedResult<Customer> CustomerRepository::listCustomers(
    Connection& c, int pageSize, int page, const std::optional<QString>& search, bool owingOnly)
{
    // This condition applies to every listing, so `owingOnly` also leaves out deactivated
    // customers who still owe money.
    QStringList conditions{u"is_active = 1"_s};
    SqlArgs args;
    if (owingOnly) {
        conditions << u"credit_balance > 0"_s;
    }
    const QString trimmed = search.value_or(QString()).trimmed();
    if (!trimmed.isEmpty()) {
        addSearch(conditions, args, trimmed);
    }
    // rowid breaks ties between equal names, so that pages never repeat or skip a customer.
    return listPage<Customer>(
        c, kTable, joinConditions(conditions), args, u"name ASC, rowid ASC"_s, page, pageSize);
}

std::optional<Customer> CustomerRepository::getById(Connection& c, const QString& id)
{
    return BaseRepository::findById<Customer>(c, kTable, id);
}

std::optional<Customer> CustomerRepository::findCustomerByPhone(Connection& c, const QString& phone)
{
    const std::optional<QString> key = phoneKey(phone);
    if (!key) {
        return std::nullopt;
    }
    // The order is applied before the limit, so the row touched last wins. Bookings and loyalty
    // changes set updated_at too, so they can change which of several customers with the same key
    // is found.
    return c
        .selectFrom(kTable,
            {.where = u"phone_key = ? AND is_active = 1"_s,
                .args = {*key},
                .orderBy = u"updated_at DESC"_s,
                .limit = 1})
        .first<Customer, RecordReader<Customer>>();
}

PagedResult<CustomerTransaction> CustomerRepository::listTransactions(
    Connection& c, const QString& customerId, int pageSize, int page)
{
    return listPage<CustomerTransaction>(
        c, kEntries, u"customer_id = ?"_s, {customerId}, u"created_at DESC, rowid DESC"_s, page, pageSize);
}

// The filter and the order repeat those of listTransactions and have to change together with them.
// rowid DESC puts the later written of two entries with the same time first.
QList<CustomerTransaction> CustomerRepository::allTransactions(Connection& c, const QString& customerId)
{
    return c
        .selectFrom(kEntries,
            {.where = u"customer_id = ?"_s,
                .args = {customerId},
                .orderBy = u"created_at DESC, rowid DESC"_s})
        .all<CustomerTransaction, RecordReader<CustomerTransaction>>();
}

Customer CustomerRepository::create(
    Connection& tx, const Customer& customer, const Actor& /*actor*/, QString now)
{
    checkCustomerTexts(customer);
    requireMoneyInRange(customer.creditLimit, u"The credit limit"_s);
    // toRow supplies every column but phone_key. The inserts below replace the record's own times
    // in the map, so whatever times the caller set are ignored, and add the key.
    QVariantMap row = customer.toRow();
    row.insert(u"created_at"_s, now);
    row.insert(u"updated_at"_s, now);
    row.insert(u"phone_key"_s, phoneKeyValue(customer.phone));
    tx.insert(kTable, row);
    // Reads the row back within the same transaction, so the caller gets the stored values,
    // including the times from `now`, and not its own argument.
    return *getById(tx, customer.id);
}

void CustomerRepository::update(Connection& tx, const Customer& customer, const Actor& /*actor*/, QString now)
{
    checkCustomerTexts(customer);
    requireMoneyInRange(customer.creditLimit, u"The credit limit"_s);
    // The columns are named one by one instead of taken from toRow, because the record may have
    // been read some time ago: writing its balance or points would undo bookings made since. The
    // phone and its key are written together, or the lookup would go on finding the customer under
    // the old number.
    updateById(tx, kTable, customer.id,
        {
            {u"name"_s, customer.name},
            {u"phone"_s, optionalValue(customer.phone)},
            {u"phone_key"_s, phoneKeyValue(customer.phone)},
            {u"email"_s, optionalValue(customer.email)},
            {u"address"_s, optionalValue(customer.address)},
            {u"credit_limit"_s, customer.creditLimit},
            {u"notes"_s, optionalValue(customer.notes)},
            {u"updated_at"_s, now},
        });
}

// Changes only the flag and the update time; the balance, the points and the account entries stay
// as they are.
void CustomerRepository::deactivate(Connection& tx, const QString& id, const Actor& /*actor*/, QString now)
{
    updateById(tx, kTable, id, {{u"is_active"_s, 0}, {u"updated_at"_s, now}});
}

CustomerTransaction CustomerRepository::addTransaction(
    Connection& tx, const CustomerTransactionDraft& draft, const Actor& actor, QString now)
{
    requireMaxLength(draft.notes, kMaxNotesLength, u"notes"_s);
    // Read first, both to refuse an unknown customer before an entry exists and to have the base
    // for the new balance.
    const qint64 balance = readColumnOf(tx, draft.customerId, u"credit_balance"_s);
    CustomerTransaction entry;
    entry.id = newId();
    entry.customerId = draft.customerId;
    entry.type = draft.type;
    entry.amount = draft.amount;
    // The amount carries its sign: a balance of 500 with an amount of -200 becomes 300, and with
    // -700 it becomes -200, which means the shop owes the customer.
    entry.balanceAfter = addMoney(balance, draft.amount, u"The customer's balance"_s);
    entry.referenceType = draft.referenceType;
    entry.referenceId = draft.referenceId;
    entry.notes = draft.notes;
    // user_id refers to users: a waiter's phone is not a till user.
    entry.userId = actor.type == u"user"_s ? actor.id : std::nullopt;
    entry.createdAt = parseIso(now).toUTC();
    QVariantMap row = entry.toRow();
    // Stores the text of `now` itself, not the one toRow formats from createdAt, so the entry and
    // the customer's updated_at hold identical text.
    row.insert(u"created_at"_s, now);
    tx.insert(kEntries, row);
    // The customer gets the same number as the entry just written. Both statements have to stay in
    // one transaction, or credit_balance could differ from the balance_after of the latest entry.
    tx.update(kTable, {{u"credit_balance"_s, entry.balanceAfter}, {u"updated_at"_s, now}}, u"id = ?"_s,
        {draft.customerId});
    return entry;
}

void CustomerRepository::addLoyaltyPoints(
    Connection& tx, const QString& customerId, qint64 points, const Actor& /*actor*/, QString now)
{
    if (points < 1) {
        throw ValidationException(u"Loyalty points to add must be positive"_s);
    }
    tx.execute(u"UPDATE customers SET loyalty_points = loyalty_points + ?, updated_at = ? WHERE id = ?"_s,
        {points, now, customerId});
    // An UPDATE that matches no row is no error in SQLite, so the count of changed rows shows
    // whether the customer exists. It has to be read right after the statement, before another
    // write replaces it.
    if (tx.raw().getChanges() == 0) {
        throwCustomerNotFound(customerId);
    }
}

QCoro::Task<PagedResult<Customer>> CustomerRepository::listCustomers(
    int pageSize, int page, std::optional<QString> search, bool owingOnly) const
{
    // The job captures copies, so it does not depend on the coroutine's parameters. Passing the
    // connection first selects the static core and not this async overload; the other async
    // members work the same way.
    co_return co_await db().run([pageSize, page, search, owingOnly](Connection& c) {
        return listCustomers(c, pageSize, page, search, owingOnly);
    });
}

QCoro::Task<std::optional<Customer>> CustomerRepository::getById(QString id) const
{
    co_return co_await db().run([id](Connection& c) { return getById(c, id); });
}

QCoro::Task<std::optional<Customer>> CustomerRepository::findCustomerByPhone(QString phone) const
{
    co_return co_await db().run([phone](Connection& c) { return findCustomerByPhone(c, phone); });
}

QCoro::Task<PagedResult<CustomerTransaction>> CustomerRepository::listTransactions(
    QString customerId, int pageSize, int page) const
{
    co_return co_await db().run([customerId, pageSize, page](Connection& c) {
        return listTransactions(c, customerId, pageSize, page);
    });
}

QCoro::Task<QList<CustomerTransaction>> CustomerRepository::allTransactions(QString customerId) const
{
    co_return co_await db().run([customerId](Connection& c) { return allTransactions(c, customerId); });
}

QCoro::Task<Customer> CustomerRepository::create(Customer customer) const
{
    // The record the core returns goes to the second function, so the notice names the customer as
    // stored.
    co_return co_await write(
        currentActor(),
        [customer](Connection& tx, const Actor& actor, const QString& now) {
            return create(tx, customer, actor, now);
        },
        [](const Customer& stored) {
            return customerNotice(
                u"customer.create"_s, u"Customer \""_s + stored.name + u"\" created"_s, stored.id);
        });
}

QCoro::Task<> CustomerRepository::update(Customer customer) const
{
    // The core returns nothing here, so the notice is built from the captured record and shows the
    // new name, not the one it replaces.
    co_await write(
        currentActor(),
        [customer](
            Connection& tx, const Actor& actor, const QString& now) { update(tx, customer, actor, now); },
        [customer] {
            return customerNotice(
                u"customer.update"_s, u"Customer \""_s + customer.name + u"\" updated"_s, customer.id);
        });
}

QCoro::Task<> CustomerRepository::deactivate(QString id) const
{
    co_await write(
        currentActor(),
        [id](Connection& tx, const Actor& actor, const QString& now) { deactivate(tx, id, actor, now); },
        [id] { return customerNotice(u"customer.deactivate"_s, u"Customer deactivated"_s, id); });
}

QCoro::Task<> CustomerRepository::addTransaction(CustomerTransactionDraft draft) const
{
    // The core's entry serves only the notice; the caller gets no result. A payment of 200 that
    // leaves 300 reads "Customer payment of -200 → balance 300", in minor units.
    co_await write(
        currentActor(),
        [draft](Connection& tx, const Actor& actor, const QString& now) {
            return addTransaction(tx, draft, actor, now);
        },
        [](const CustomerTransaction& entry) {
            // The action names the entry, but the notice and the event carry the customer's id,
            // because it is the customer whose data changed.
            const QString action = u"customer_transaction.create"_s;
            return WriteNotice{action,
                u"Customer "_s + entry.type + u" of "_s + QString::number(entry.amount) + u" → balance "_s
                    + QString::number(entry.balanceAfter),
                u"customer"_s, entry.customerId, {customersEvent(action, entry.customerId)}};
        });
}

QCoro::Task<> CustomerRepository::addLoyaltyPoints(QString customerId, qint64 points) const
{
    co_await write(
        currentActor(),
        [customerId, points](Connection& tx, const Actor& actor, const QString& now) {
            addLoyaltyPoints(tx, customerId, points, actor, now);
        },
        [customerId, points] {
            // Additions and redemptions are both reported as "customer.update"; only the details
            // text tells them apart.
            return customerNotice(u"customer.update"_s,
                u"Added "_s + QString::number(points) + u" loyalty points"_s, customerId);
        });
}

QCoro::Task<> CustomerRepository::redeemLoyaltyPoints(QString customerId, qint64 points) const
{
    co_await write(
        currentActor(),
        [customerId, points](Connection& tx, const Actor& /*actor*/, const QString& now) {
            // The check of the held points and the subtraction share the transaction that write()
            // supplies, so they must not be split into two jobs.
            redeemHeldPoints(tx, customerId, points, now);
        },
        [customerId, points] {
            return customerNotice(u"customer.update"_s,
                u"Redeemed "_s + QString::number(points) + u" loyalty points"_s, customerId);
        });
}

} // namespace zavod
