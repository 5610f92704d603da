/*
 * Reads and writes shift rows and derives a shift's money figures from the sales, payments,
 * returns and expenses that carry its id. The static functions work on a connection handed to
 * them, so several can share one job or transaction. The coroutine overloads copy their arguments
 * into a lambda and run the static function of the same name, either as a read job or through the
 * write wrapper, which supplies the actor, the time and the notice. One cash formula serves both
 * the summary of an open shift and the figure fixed at closing; after that the summary takes the
 * stored figure.
 */
#include "shifts/shift_repository.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/money.h"
#include "core/validators.h"
#include "users/current_actor.h"
#include "users/user_repository.h"

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"shifts"_s;
const QString kCancelled = u"cancelled"_s;
// The same word is matched against sale payments, refund methods and expense payment methods, and
// it names the summary entry that change is taken from.
const QString kCash = u"cash"_s;
// Ties of opened_at keep the order the rows were written in.
const QString kNewestFirst = u"opened_at DESC, rowid DESC"_s;

// The unary plus keeps the planner off idx_sale_payments_method: without it, every cash payment
// ever taken is read and joined to its sale, instead of the shift's sales through idx_sales_shift.
const QString kCashPaymentsSql = u"SELECT COALESCE(SUM(sp.amount), 0) AS amount FROM sale_payments sp "
                                 "JOIN sales s ON s.id = sp.sale_id "
                                 "WHERE s.shift_id = ? AND s.status != ? AND +sp.method = ?"_s;
// Summed over sales alone, without joining the payments: a sale paid in two parts would otherwise
// count its change twice.
const QString kChangeGivenSql
    = u"SELECT COALESCE(SUM(change_amount), 0) AS amount FROM sales WHERE shift_id = ? AND status != ?"_s;
// A refund counts in the shift that the return itself carries, whichever shift made the sale.
const QString kCashRefundsSql
    = u"SELECT COALESCE(SUM(total), 0) AS amount FROM returns WHERE shift_id = ? AND refund_method = ?"_s;
const QString kCashExpensesSql = u"SELECT COALESCE(SUM(amount), 0) AS amount FROM expenses "
                                 "WHERE shift_id = ? AND payment_method = ? AND is_active = 1"_s;

const QString kSalesSql = u"SELECT COUNT(*) AS cnt, COALESCE(SUM(total), 0) AS total FROM sales "
                          "WHERE shift_id = ? AND status != ?"_s;
// Unlike the cash refunds above, this takes in every refund method, because it lowers the net
// sales and not the drawer.
const QString kReturnsSql = u"SELECT COALESCE(SUM(total), 0) AS amount FROM returns WHERE shift_id = ?"_s;
const QString kExpensesSql
    = u"SELECT COALESCE(SUM(amount), 0) AS amount FROM expenses WHERE shift_id = ? AND is_active = 1"_s;
// The rows come in no promised order; ShiftReport::orderedPayments arranges them for printing.
const QString kPaymentsSql = u"SELECT sp.method AS method, COALESCE(SUM(sp.amount), 0) AS amount "
                             "FROM sale_payments sp JOIN sales s ON s.id = sp.sale_id "
                             "WHERE s.shift_id = ? AND s.status != ? GROUP BY sp.method"_s;

// The query must name its result column "amount". A sum without GROUP BY gives one row even when
// nothing matches, and COALESCE makes that row 0, so a shift without entries counts as 0.
qint64 amountOf(Connection& c, const QString& sql, const SqlArgs& args)
{
    Result result = c.select(sql, args);
    return BaseRepository::firstIntOrZero(result, u"amount");
}

// Gives the summary, the open check and the closing the same error for an unknown id, so that none
// of them goes on with an empty shift.
Shift existingShift(Connection& c, const QString& id)
{
    std::optional<Shift> shift = BaseRepository::findById<Shift>(c, kTable, id);
    if (!shift) {
        throw NotFoundException(u"Shift "_s + id + u" not found"_s);
    }
    return *std::move(shift);
}

// The action and id go both into the notice and into its change event; the event's domain is what
// tells listening screens to reload.
WriteNotice shiftsNotice(const QString& action, const QString& details, const QString& id)
{
    return {action, details, u"shift"_s, id, {{DataDomain::shifts, action, id}}};
}

} // namespace

std::optional<Shift> ShiftRepository::findOpenShift(Connection& c, const QString& userId)
{
    QueryOptions options;
    options.where = u"user_id = ? AND status = ?"_s;
    options.args = {userId, shiftStatusName(ShiftStatus::open)};
    options.orderBy = kNewestFirst;
    options.limit = 1;
    return c.selectFrom(kTable, options).first<Shift, RecordReader<Shift>>();
}

PagedResult<Shift> ShiftRepository::listShifts(
    Connection& c, int page, const std::optional<ShiftStatus>& status, const std::optional<QString>& userId)
{
    // Placeholders are filled by position, so each condition and its argument must be added
    // together and in the same order. A filter that is present but holds an empty text still
    // applies; only an absent one is skipped.
    QStringList conditions;
    SqlArgs args;
    if (userId) {
        conditions << u"user_id = ?"_s;
        args << *userId;
    }
    if (status) {
        conditions << u"status = ?"_s;
        args << shiftStatusName(*status);
    }
    return listPage<Shift>(c, kTable, joinConditions(conditions), args, kNewestFirst, page, kPageSize);
}

qint64 ShiftRepository::computeExpectedCash(Connection& c, const QString& shiftId)
{
    const qint64 cashPayments = amountOf(c, kCashPaymentsSql, {shiftId, kCancelled, kCash});
    const qint64 changeGiven = amountOf(c, kChangeGivenSql, {shiftId, kCancelled});
    const qint64 cashRefunds = amountOf(c, kCashRefundsSql, {shiftId, kCash});
    const qint64 cashExpenses = amountOf(c, kCashExpensesSql, {shiftId, kCash});
    // Cash payments of 12000, change of 500, refunds of 1000 and expenses of 2000 give 8500. With
    // an opening cash of 10000 the drawer should then hold 18500. Change is taken off because the
    // payment rows hold what the customer handed over.
    return cashPayments - changeGiven - cashRefunds - cashExpenses;
}

ShiftSummary ShiftRepository::loadSummary(Connection& c, const QString& shiftId)
{
    // Looked up first because the sums below give 0 for an unknown id, which would pass for a
    // shift without sales.
    const Shift shift = existingShift(c, shiftId);
    ShiftSummary summary;
    summary.openingCash = shift.openingCash;
    {
        // The block ends the life of this result before the next query runs.
        Result sales = c.select(kSalesSql, {shiftId, kCancelled});
        const int count = sales.column(u"cnt");
        const int total = sales.column(u"total");
        if (sales.next()) {
            summary.salesCount = static_cast<int>(sales.row().int64(count));
            summary.salesTotal = sales.row().int64(total);
        }
    }
    summary.returnsTotal = amountOf(c, kReturnsSql, {shiftId});
    summary.expensesTotal = amountOf(c, kExpensesSql, {shiftId});
    {
        Result payments = c.select(kPaymentsSql, {shiftId, kCancelled});
        const int method = payments.column(u"method");
        const int amount = payments.column(u"amount");
        while (payments.next()) {
            summary.paymentsByMethod.append({payments.row().text(method), payments.row().int64(amount)});
        }
    }
    // The change handed back came out of the cash taken: cash counts net of it, as the drawer
    // does, so the methods add up to the sales.
    if (const qint64 change = amountOf(c, kChangeGivenSql, {shiftId, kCancelled}); change != 0) {
        auto cash = std::find_if(summary.paymentsByMethod.begin(), summary.paymentsByMethod.end(),
            [](const std::pair<QString, qint64>& entry) { return entry.first == kCash; });
        // Change may exist without a cash payment: a sale of 5000 paid with 5500 by card and 500
        // given back needs a cash entry of -500, so that the methods still add up to 5000.
        if (cash == summary.paymentsByMethod.end()) {
            summary.paymentsByMethod.append({kCash, -change});
        } else {
            cash->second -= change;
        }
    }
    // A closed shift keeps the drawer figure it was counted against, whatever changed since.
    summary.expectedCash
        = shift.expectedCash ? *shift.expectedCash : shift.openingCash + computeExpectedCash(c, shiftId);
    return summary;
}

Shift ShiftRepository::openShift(
    Connection& tx, qint64 openingCash, const QString& userId, const Actor& /*actor*/, QString now)
{
    // Tested before the general range check so that a negative amount gets its own message.
    if (openingCash < 0) {
        throw ValidationException(u"Opening cash cannot be negative"_s);
    }
    requireMoneyInRange(openingCash, u"The opening cash"_s);
    if (findOpenShift(tx, userId)) {
        throw ConflictException(u"User already has an open shift"_s);
    }
    Shift shift;
    shift.id = newId();
    shift.userId = userId;
    shift.status = ShiftStatus::open;
    shift.openingCash = openingCash;
    shift.openedAt = parseIso(now).toUTC();
    shift.createdAt = shift.openedAt;
    shift.updatedAt = shift.openedAt;
    QVariantMap values = shift.toRow();
    // The row takes the `now` text itself for its three stamps, while the returned shift holds the
    // same moment parsed and turned to UTC.
    values.insert(u"opened_at"_s, now);
    values.insert(u"created_at"_s, now);
    values.insert(u"updated_at"_s, now);
    insert(tx, kTable, values);
    return shift;
}

// If the check ran outside the transaction that books the sale or return, the shift could close in
// between, and its fixed expected cash would lack that booking.
void ShiftRepository::requireOpenShift(Connection& tx, const QString& shiftId)
{
    if (!existingShift(tx, shiftId).isOpen()) {
        throw ConflictException(u"Shift is already closed"_s);
    }
}

Shift ShiftRepository::closeShift(Connection& tx, const QString& shiftId, qint64 countedCash,
    const std::optional<QString>& notes, const Actor& /*actor*/, QString now)
{
    // Both limits are checked before anything is read, so unusable input fails without a query.
    requireMoneyInRange(countedCash, u"The counted cash"_s);
    requireMaxLength(notes, kMaxNotesLength, u"notes"_s);
    Shift shift = existingShift(tx, shiftId);
    // A second closing would overwrite the figures the drawer was first counted against.
    if (!shift.isOpen()) {
        throw ConflictException(u"Shift is already closed"_s);
    }
    // Worked out from the rows inside this transaction and not taken from the caller, so sales
    // booked since the screen last loaded are included. An expected 18500 against a counted 18300
    // stores a difference of -200; below zero means cash is short.
    const qint64 expected = shift.openingCash + computeExpectedCash(tx, shiftId);
    const qint64 difference = countedCash - expected;
    updateById(tx, kTable, shiftId,
        {
            {u"status"_s, shiftStatusName(ShiftStatus::closed)},
            {u"closed_at"_s, now},
            {u"expected_cash"_s, expected},
            {u"closing_cash"_s, countedCash},
            {u"cash_difference"_s, difference},
            {u"closing_notes"_s, notes ? QVariant(*notes) : QVariant()},
            {u"updated_at"_s, now},
        });
    // The shift read above is brought up to date by hand instead of being read again, so a column
    // added to the update must be set here too.
    shift.status = ShiftStatus::closed;
    shift.closedAt = parseIso(now).toUTC();
    shift.expectedCash = expected;
    shift.closingCash = countedCash;
    shift.cashDifference = difference;
    shift.closingNotes = notes;
    shift.updatedAt = *shift.closedAt;
    return shift;
}

// These wrappers take and capture their arguments by value, because the job runs later on the
// database thread and must own what it uses.
QCoro::Task<std::optional<Shift>> ShiftRepository::findOpenShift(QString userId) const
{
    co_return co_await db().run([userId](Connection& c) { return findOpenShift(c, userId); });
}

QCoro::Task<PagedResult<Shift>> ShiftRepository::listShifts(
    int page, std::optional<ShiftStatus> status, std::optional<QString> userId) const
{
    co_return co_await db().run(
        [page, status, userId](Connection& c) { return listShifts(c, page, status, userId); });
}

QCoro::Task<ShiftSummary> ShiftRepository::loadSummary(QString shiftId) const
{
    co_return co_await db().run([shiftId](Connection& c) { return loadSummary(c, shiftId); });
}

// The summary is loaded only for a shift that was found, so a user without an open shift gets an
// empty state and no exception.
OpenShiftState ShiftRepository::openShiftState(Connection& c, const QString& userId)
{
    OpenShiftState state;
    state.shift = findOpenShift(c, userId);
    if (state.shift) {
        state.summary = loadSummary(c, state.shift->id);
    }
    return state;
}

QCoro::Task<OpenShiftState> ShiftRepository::openShiftState(QString userId) const
{
    co_return co_await db().run([userId](Connection& c) { return openShiftState(c, userId); });
}

OperatorFilter ShiftRepository::resolveOperatorFilter(Connection& c, const QString& search)
{
    const QString text = search.trimmed();
    if (text.isEmpty()) {
        return OperatorFilter{};
    }
    const std::optional<User> first = UserRepository::firstMatch(c, text);
    // No match has to be told apart from no search: an unset filter would list shifts as if
    // nothing had been typed.
    if (!first) {
        return OperatorFilter{OperatorFilter::Match::nobody, {}, {}};
    }
    return OperatorFilter{OperatorFilter::Match::user, first->id, first->fullName};
}

ShiftHistoryRead ShiftRepository::readHistory(Connection& c, const ShiftHistoryQuery& query)
{
    ShiftHistoryRead read;
    std::optional<QString> userFilter = query.userFilter;
    if (query.search) {
        const OperatorFilter filter = resolveOperatorFilter(c, *query.search);
        if (filter.match == OperatorFilter::Match::nobody) {
            // Set by hand because listShifts, which otherwise provides the page, is not called on
            // this path.
            read.page.page = 1;
            read.page.pageSize = kPageSize;
            return read;
        }
        if (filter.match == OperatorFilter::Match::user) {
            // The found user replaces the filter of the query instead of being added to it; two
            // different user ids at once would match no shift.
            userFilter = filter.userId;
            read.found = std::pair(filter.userId, filter.fullName);
        }
    }
    read.page = listShifts(c, query.page, query.status, userFilter);

    // The names are read with the page, so that rows never show bare ids.
    QStringList ids = query.everyCached ? query.cachedIds : QStringList();
    // Collects the users whose names are still needed, each once. With u1 cached and a page of
    // shifts by u1, u2 and u2, only u2 is looked up. When every cached name is to be renewed,
    // those ids are already in the list.
    for (const Shift& shift : std::as_const(read.page.items)) {
        const bool known
            = query.cachedIds.contains(shift.userId) || (read.found && read.found->first == shift.userId);
        if (!known && !ids.contains(shift.userId)) {
            ids << shift.userId;
        }
    }
    // A user who is gone gets the substitute text under the same id; once the caller caches it,
    // later pages do not look that id up again.
    for (const QString& id : std::as_const(ids)) {
        const std::optional<User> user = UserRepository::findById(c, id);
        read.names.insert(id, user ? user->fullName : query.unknownName);
    }
    return read;
}

QCoro::Task<ShiftHistoryRead> ShiftRepository::readHistory(ShiftHistoryQuery query) const
{
    co_return co_await db().run([query](Connection& c) { return readHistory(c, query); });
}

QCoro::Task<Shift> ShiftRepository::openShift(qint64 openingCash, QString userId) const
{
    co_return co_await write(
        currentActor(),
        [openingCash, userId](Connection& tx, const Actor& actor, const QString& now) {
            return openShift(tx, openingCash, userId, actor, now);
        },
        [](const Shift& shift) {
            // The amount goes into the audit text in minor units, unformatted: 10000 reads "Shift
            // opened with 10000 cash".
            return shiftsNotice(u"shift.open"_s,
                u"Shift opened with "_s + QString::number(shift.openingCash) + u" cash"_s, shift.id);
        });
}

QCoro::Task<Shift> ShiftRepository::closeShift(
    QString shiftId, qint64 countedCash, std::optional<QString> notes) const
{
    co_return co_await write(
        currentActor(),
        [shiftId, countedCash, notes](Connection& tx, const Actor& actor, const QString& now) {
            return closeShift(tx, shiftId, countedCash, notes, actor, now);
        },
        [](const Shift& shift) {
            // closeShift has set all three figures by now, so the zeros only satisfy the optional
            // type and never reach the text.
            return shiftsNotice(u"shift.close"_s,
                u"Shift closed: expected "_s + QString::number(shift.expectedCash.value_or(0))
                    + u", counted "_s + QString::number(shift.closingCash.value_or(0)) + u", difference "_s
                    + QString::number(shift.cashDifference.value_or(0)),
                shift.id);
        });
}

} // namespace zavod
