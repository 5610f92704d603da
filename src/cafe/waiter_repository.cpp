/*
 * Stores waiters in the database and guards the rules for their names, PINs, state and sessions.
 * The methods come in two layers: static ones that work on a given connection or transaction, and
 * coroutines that check input, run the static ones through the database service and describe each
 * change made through write in a notice. PINs are kept only as keyed digests, and the key lives in
 * the settings table, where it is made when first needed. A disabled waiter holds no PIN:
 * disabling removes it, and creating or setting one for an inactive account is refused.
 */
#include "cafe/waiter_repository.h"

#include "cafe/waiter_rules.h"
#include "core/errors.h"
#include "core/text_normalize.h"
#include "data/row_values.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <stdexcept>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"waiters"_s;
const QString kSettings = u"app_settings"_s;
// Pasted into the SQL as it stands, so it must stay a fixed text and never take outside input.
const QString kOpenStatuses = u"('open','bill_requested','billed')"_s;

[[noreturn]] void throwNotFound(const QString& id)
{
    throw NotFoundException(u"Waiter "_s + id + u" not found"_s);
}

// The waiter with the stored PIN hash, which the record itself never carries.
struct StoredWaiter {
    Waiter waiter;
    std::optional<QString> pinHash;
};

// Reads the record and its PIN hash from the same row, through the one set of columns made from
// the shape row.
class StoredWaiterReader {
public:
    explicit StoredWaiterReader(const Row& shape)
        : m_columns(shape)
    {
    }
    StoredWaiter operator()(const Row& row) const
    {
        return {Waiter::fromRow(row, m_columns), pinHashOfRow(row, m_columns)};
    }

private:
    Waiter::Columns m_columns;
};

// Loads the waiter that a change is about to touch. An UPDATE for an unknown id would match no row
// and pass silently, so the changing methods call this first and get a NotFoundException instead.
StoredWaiter existingWaiter(Connection& c, const QString& id)
{
    QueryOptions options;
    options.where = u"id = ?"_s;
    options.args = {id};
    options.limit = 1;
    std::optional<StoredWaiter> stored
        = c.selectFrom(kTable, options).first<StoredWaiter, StoredWaiterReader>();
    if (!stored) {
        throwNotFound(id);
    }
    return *std::move(stored);
}

std::optional<QString> trimmedPhone(const std::optional<QString>& phone)
{
    return emptyToNull(phone.value_or(QString()));
}

// A UNIQUE failure of a waiter write: a PIN hash taken meanwhile, else the user name.
template <typename F> auto mappingUnique(F&& write, const QString& username)
{
    try {
        return write();
    } catch (const AppException&) {
        // Errors that already carry a meaning for the user pass through before the general handler
        // looks at the message.
        throw;
    } catch (const std::exception& e) {
        if (!isUniqueConstraintFailure(e)) {
            throw;
        }
        // SQLite names the table and column in the message of a UNIQUE failure, and that text is
        // the only thing that tells the two cases apart. Renaming the column means changing this
        // text too.
        if (QString::fromUtf8(e.what()).contains(u"waiters.pin_hash"_s)) {
            throw ValidationException(waiterPinTakenMessage());
        }
        throw ConflictException(waiterUsernameTakenMessage(username));
    }
}

// Decodes the stored key and gives nothing when it is absent, is not clean Base64 or is shorter
// than kMinPinKeyBytes. Callers treat all three alike, as having no key.
std::optional<QByteArray> usableKey(const std::optional<QString>& stored)
{
    if (!stored) {
        return std::nullopt;
    }
    // Without the abort option Qt skips invalid characters, and a damaged text could decode into a
    // different key.
    QByteArray::FromBase64Result decoded
        = QByteArray::fromBase64Encoding(stored->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() < WaiterRepository::kMinPinKeyBytes) {
        return std::nullopt;
    }
    return std::move(decoded.decoded);
}

std::optional<QString> storedKeyText(Connection& c)
{
    QueryOptions options;
    options.columns = {u"value"_s};
    options.where = u"key = ?"_s;
    options.args = {QString(WaiterRepository::kPinKeySetting)};
    options.limit = 1;
    Result result = c.selectFrom(kSettings, options);
    if (!result.next()) {
        return std::nullopt;
    }
    return result.row().text(0);
}

QByteArray randomKey()
{
    // The bytes can start uninitialized because the loop writes each of them.
    QByteArray key(WaiterRepository::kPinKeyBytes, Qt::Uninitialized);
    for (char& byte : key) {
        // system() draws from the random source of the operating system; bounded(256) gives 0 to
        // 255, the full range of a byte.
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    }
    return key;
}

// One "?" per id; nothing for no ids.
std::optional<QString> countsPlaceholders(const QStringList& ids)
{
    if (ids.isEmpty()) {
        return std::nullopt;
    }
    QStringList marks;
    marks.reserve(ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i) {
        marks << u"?"_s;
    }
    // Three ids give "?,?,?"; the ids themselves are bound as arguments and do not enter the SQL
    // text.
    return marks.join(u',');
}

// Runs a query that yields an id and a count per row and writes the count into the member chosen
// by field. This lets one loop fill both tablesNow and ordersToday.
void addCounts(Connection& c, const QString& sql, const SqlArgs& args, QHash<QString, WaiterOrderCounts>& out,
    int WaiterOrderCounts::*field)
{
    Result result = c.select(sql, args);
    while (result.next()) {
        const QString id = result.row().text(0);
        // operator[] would insert an unknown id, so only the entries prepared by the caller are
        // filled.
        if (out.contains(id)) {
            out[id].*field = static_cast<int>(result.row().int64(1));
        }
    }
}

WriteNotice waiterNotice(const QString& action, const QString& details, const QString& id)
{
    // The action and the id appear twice, once for the notice itself and once in its list of
    // changed data.
    return {action, details, u"waiter"_s, id, {{DataDomain::waiters, action, id}}};
}

} // namespace

WaiterRepository::WaiterRepository(DatabaseService& db)
    : BaseRepository(db)
    , m_sessions(db)
{
}

// Computes HMAC-SHA256 of the PIN as 64 lower-case hex digits. The same key and PIN give the same
// text each time, which is what lets findByPin and isPinTaken search the column by equality. Under
// another key the same PIN gives another text, so existing hashes stop matching if the key is
// replaced.
QString WaiterRepository::hashPin(const QByteArray& key, const QString& pin)
{
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(pin.toUtf8(), key, QCryptographicHash::Sha256).toHex());
}

// Takes midnight of the local calendar day and expresses it in UTC. With a local time five hours
// ahead of UTC, 02:00 local gives 19:00 UTC of the day before.
QDateTime WaiterRepository::localDayStart(const QDateTime& now)
{
    const QDateTime local = now.toLocalTime();
    return QDateTime(local.date(), QTime(0, 0), Qt::LocalTime).toUTC();
}

std::optional<Waiter> WaiterRepository::getById(Connection& c, const QString& id)
{
    return findById<Waiter>(c, kTable, id);
}

std::optional<Waiter> WaiterRepository::findByUsername(Connection& c, const QString& typedName)
{
    // The search compares normalized names exactly; input with nothing left after normalizing is
    // answered without a query.
    const QString name = normalizeUsername(typedName);
    if (name.isEmpty()) {
        return std::nullopt;
    }
    QueryOptions options;
    options.where = u"username = ?"_s;
    options.args = {name};
    options.limit = 1;
    return c.selectFrom(kTable, options).first<Waiter, RecordReader<Waiter>>();
}

std::optional<Waiter> WaiterRepository::findByPin(Connection& c, const QString& pin)
{
    // Called without creating a key: if there is no usable one, no stored hash can be matched, and
    // a lookup should not write to the settings.
    const std::optional<QByteArray> key = pinKey(c, false, {});
    if (!key) {
        return std::nullopt;
    }
    // A malformed PIN costs the digest and the lookup too, so the time of the answer tells
    // nothing about the PIN typed.
    const bool wellFormed = isValidPin(pin);
    const QString hash = hashPin(*key, pin);
    QueryOptions options;
    options.where = u"pin_hash = ?"_s;
    options.args = {hash};
    options.limit = 1;
    const std::optional<StoredWaiter> stored
        = c.selectFrom(kTable, options).first<StoredWaiter, StoredWaiterReader>();
    if (!wellFormed || !stored || !stored->pinHash || !pinHashesEqual(*stored->pinHash, hash)) {
        return std::nullopt;
    }
    return stored->waiter;
}

// Returns quietly when the name is free and throws ConflictException when another waiter holds it.
// ignoreId is the waiter being edited, whose own name does not count as taken. The name of a
// disabled waiter still counts, because the lookup does not filter on the active state.
void WaiterRepository::isUsernameTaken(
    Connection& c, const QString& normalizedName, const std::optional<QString>& ignoreId)
{
    const std::optional<Waiter> holder = findByUsername(c, normalizedName);
    if (holder && (!ignoreId || holder->id != *ignoreId)) {
        throw ConflictException(waiterUsernameTakenMessage(holder->username));
    }
}

// Takes the digest, not the PIN, and throws ValidationException when a waiter other than ignoreId
// has it. The digest must come from the key now in use, or an equal PIN goes unnoticed.
void WaiterRepository::isPinTaken(
    Connection& c, const QString& pinHash, const std::optional<QString>& ignoreId)
{
    const bool taken = ignoreId ? count(c, kTable, u"pin_hash = ? AND id <> ?"_s, {pinHash, *ignoreId}) > 0
                                : count(c, kTable, u"pin_hash = ?"_s, {pinHash}) > 0;
    if (taken) {
        throw ValidationException(waiterPinTakenMessage());
    }
}

// Gives two counts per waiter with different meanings: tablesNow counts orders the waiter handles
// in one of the open statuses, ordersToday counts orders the waiter created since dayStart,
// whatever their status or present handler.
QHash<QString, WaiterOrderCounts> WaiterRepository::openOrderCounts(
    Connection& c, const QStringList& ids, const QString& dayStart)
{
    QHash<QString, WaiterOrderCounts> counts;
    const std::optional<QString> marks = countsPlaceholders(ids);
    if (!marks) {
        return counts;
    }
    SqlArgs args;
    for (const QString& id : ids) {
        // Each id gets its entry up front, so a waiter without orders is still in the result and
        // addCounts has a place to write.
        counts.insert(id, {});
        args << id;
    }
    // Through the status index: the open orders are few, while the waiter index would also walk
    // every past order of these waiters (a year of them on a busy floor). The "+" keeps the
    // planner from taking the waiter index, for the condition or for the grouping.
    addCounts(c,
        u"SELECT waiter_id, COUNT(*) AS n FROM orders WHERE status IN "_s + kOpenStatuses
            + u" AND +waiter_id IN ("_s + *marks + u") GROUP BY +waiter_id"_s,
        args, counts, &WaiterOrderCounts::tablesNow);
    SqlArgs todayArgs = args;
    // Bound last because its "?" comes after the list of ids in the SQL.
    todayArgs << dayStart;
    addCounts(c,
        u"SELECT created_by_id, COUNT(*) AS n FROM orders WHERE created_by_type = 'waiter' AND created_by_id IN ("_s
            + *marks + u") AND opened_at >= ? GROUP BY created_by_id"_s,
        todayArgs, counts, &WaiterOrderCounts::ordersToday);
    return counts;
}

// Finds one page of waiters whose user name, full name or phone matches the text; a blank text
// puts no condition on them. Conditions and arguments are collected side by side, so their order
// has to stay the same.
PagedResult<Waiter> WaiterRepository::search(
    Connection& c, bool includeDisabled, int page, const std::optional<QString>& text)
{
    QStringList conditions;
    SqlArgs args;
    if (!includeDisabled) {
        conditions << u"is_active = 1"_s;
    }
    const QString trimmed = text.value_or(QString()).trimmed();
    if (!trimmed.isEmpty()) {
        QString name = normalizeUsername(trimmed);
        // A text that normalizes to nothing would leave the bare pattern "%", which matches every
        // user name, so the trimmed text is used instead.
        if (name.isEmpty()) {
            name = trimmed;
        }
        // Full names and phones have no index, so the search reads the table whatever the plan.
        conditions << u"("_s + likeMatch(u"username"_s) + u" OR "_s + likeMatch(u"full_name"_s) + u" OR "_s
                + likeMatch(u"phone"_s) + u")"_s;
        // The "%" is added after escaping, so it stays a wildcard while one typed by the user does
        // not: "al" becomes "al%" and matches from the start of the value.
        const QString typed = escapeLike(trimmed) + u'%';
        args << escapeLike(name) + u'%' << typed << typed;
    }
    // Full names repeat; the row id keeps each waiter on one page only.
    return listPage<Waiter>(
        c, kTable, joinConditions(conditions), args, u"full_name ASC, rowid ASC"_s, page, kSearchPageSize);
}

// Counts orders just for the waiters on the found page, over the same connection, so the cost
// follows the page size and not the number of waiters.
WaiterSearchPage WaiterRepository::searchWithCounts(Connection& c, bool includeDisabled, int page,
    const std::optional<QString>& text, const QString& dayStart)
{
    WaiterSearchPage result;
    result.found = search(c, includeDisabled, page, text);
    QStringList ids;
    ids.reserve(result.found.items.size());
    for (const Waiter& waiter : std::as_const(result.found.items)) {
        ids.append(waiter.id);
    }
    result.counts = openOrderCounts(c, ids, dayStart);
    return result;
}

QList<Waiter> WaiterRepository::listActive(Connection& c)
{
    QueryOptions options;
    options.where = u"is_active = 1"_s;
    options.orderBy = u"full_name ASC"_s;
    // Bounds the list: with more active waiters than kMaxActive, those last by name are left out.
    options.limit = kMaxActive;
    return c.selectFrom(kTable, options).all<Waiter, RecordReader<Waiter>>();
}

// Gives the key for PIN digests. An unusable stored key counts as none: without create the answer
// is nothing, with create a new random key is offered to settlePinKey together with the text just
// read. now is used only when a key is written.
std::optional<QByteArray> WaiterRepository::pinKey(Connection& c, bool create, const QString& now)
{
    const std::optional<QString> stored = storedKeyText(c);
    if (std::optional<QByteArray> key = usableKey(stored)) {
        return key;
    }
    if (!create) {
        return std::nullopt;
    }
    return settlePinKey(c, stored, randomKey(), now);
}

// Stores a candidate key without overwriting one that another writer stored in the meantime, and
// returns the key that is in the table afterwards. That may not be the candidate, so callers must
// go on with the returned key.
QByteArray WaiterRepository::settlePinKey(
    Connection& c, const std::optional<QString>& seen, const QByteArray& candidate, const QString& now)
{
    const QString encoded = QString::fromLatin1(candidate.toBase64());
    if (!seen) {
        // If a row has appeared since the read, OR IGNORE leaves it as it is.
        c.execute(u"INSERT OR IGNORE INTO app_settings (key, value, updated_at) VALUES (?, ?, ?)"_s,
            {QString(kPinKeySetting), encoded, now});
    } else {
        // The unusable text is replaced only while it is still the one that was read; if it has
        // changed, the condition matches no row.
        c.update(kSettings, {{u"value"_s, encoded}, {u"updated_at"_s, now}}, u"key = ? AND value = ?"_s,
            {QString(kPinKeySetting), *seen});
    }
    // Read back instead of returning the candidate: if two writers each saw no key, the second
    // one's insert is ignored, and both must digest with the first one's key.
    std::optional<QByteArray> key = usableKey(storedKeyText(c));
    if (!key) {
        throw std::runtime_error("The waiter PIN key could not be saved");
    }
    return *std::move(key);
}

QString WaiterRepository::hashPin(Connection& c, const QString& pin, const QString& now)
{
    // Dereferencing is fine here because with create set pinKey either returns a key or throws.
    return hashPin(*pinKey(c, true, now), pin);
}

// Inserts a waiter inside the caller's transaction and returns it as stored. All input is checked
// again here, even after the coroutine has done so, because time passes between its checks and
// this transaction.
Waiter WaiterRepository::create(Connection& tx, const Waiter& waiter, const QString& passwordHash,
    const std::optional<QString>& pin, const Actor& /*actor*/, QString now)
{
    const QString username = validateWaiterUsername(waiter.username);
    const QString fullName = validateWaiterName(waiter.fullName);
    const std::optional<QString> normalizedPin = normalizePinInput(pin);
    if (normalizedPin) {
        validateWaiterPin(*normalizedPin);
        if (!waiter.isActive) {
            throw ValidationException(waiterPinInactiveMessage());
        }
    }
    isUsernameTaken(tx, username);
    std::optional<QString> pinHash;
    if (normalizedPin) {
        // May write a new key in this same transaction, so the key and the first hash made with it
        // are committed or rolled back together.
        pinHash = hashPin(tx, *normalizedPin, now);
        isPinTaken(tx, *pinHash);
    }
    Waiter stored = waiter;
    // An id chosen by the caller is kept; only an empty one is replaced.
    if (stored.id.isEmpty()) {
        stored.id = newId();
    }
    stored.username = username;
    stored.fullName = fullName;
    stored.phone = trimmedPhone(waiter.phone);
    // The hash argument replaces whatever the given record carries, and the sign-in time is
    // cleared so that a new waiter starts as never signed in.
    stored.passwordHash = passwordHash;
    stored.lastLoginAt.reset();
    QVariantMap values = stored.toRow();
    // Added by hand because the Waiter record does not carry the hash.
    values.insert(u"pin_hash"_s, optionalValue(pinHash));
    values.insert(u"created_at"_s, now);
    values.insert(u"updated_at"_s, now);
    mappingUnique([&] { return tx.insert(kTable, values); }, username);
    // Read again so that the result reflects the inserted row, including whether a PIN is set,
    // which the creation notice depends on.
    return *getById(tx, stored.id);
}

// Saves user name, full name, phone and permissions only. Password, PIN and active state have
// methods of their own, so differing values for them in the given record are not written.
WaiterRename WaiterRepository::update(
    Connection& tx, const Waiter& waiter, const Actor& /*actor*/, QString now)
{
    const Waiter existing = existingWaiter(tx, waiter.id).waiter;
    const QString fullName = validateWaiterName(waiter.fullName);
    // Stays the stored name unless the typed one differs after normalizing, so editing just a
    // phone number does not put the old name through the checks again.
    QString next = existing.username;
    // A change of letter case alone is a rename the waiter may make.
    if (normalizeUsername(waiter.username) != existing.username) {
        next = validateWaiterUsername(waiter.username);
        isUsernameTaken(tx, next, waiter.id);
    }
    const QVariantMap values{
        {u"username"_s, next},
        {u"full_name"_s, fullName},
        {u"phone"_s, optionalValue(trimmedPhone(waiter.phone))},
        {u"permissions"_s, waiterPermissionsText(waiter.permissions)},
        {u"updated_at"_s, now},
    };
    mappingUnique([&] { return tx.update(kTable, values, u"id = ?"_s, {waiter.id}); }, next);
    // Both names go back so that the notice can tell a rename from a plain update.
    return {existing.username, next};
}

// Sets, changes or removes the PIN, where nothing after normalizing means removal. The result is
// nothing when the stored state already matches, so that no change is reported. Removal does not
// ask whether the waiter is active; setting does.
std::optional<WaiterChange> WaiterRepository::setPin(
    Connection& tx, const QString& id, const std::optional<QString>& pin, const Actor& /*actor*/, QString now)
{
    const std::optional<QString> normalizedPin = normalizePinInput(pin);
    if (normalizedPin) {
        validateWaiterPin(*normalizedPin);
    }
    const StoredWaiter stored = existingWaiter(tx, id);
    const QString prefix = u"Sign-in PIN of waiter \""_s + stored.waiter.username + u"\" "_s;
    if (normalizedPin) {
        if (!stored.waiter.isActive) {
            throw ValidationException(waiterPinInactiveMessage());
        }
        const QString hash = hashPin(tx, *normalizedPin, now);
        // The same PIN entered again ends here, without touching updated_at.
        if (stored.pinHash && pinHashesEqual(*stored.pinHash, hash)) {
            return std::nullopt;
        }
        // The check gives the clear message in the usual case; the UNIQUE constraint behind
        // mappingUnique covers a PIN taken between this check and the write.
        isPinTaken(tx, hash, id);
        mappingUnique(
            [&] {
                return tx.update(kTable, {{u"pin_hash"_s, hash}, {u"updated_at"_s, now}}, u"id = ?"_s, {id});
            },
            stored.waiter.username);
        // stored was read before the update, so it still tells whether there was a PIN to change.
        if (stored.pinHash) {
            return WaiterChange{u"waiter.pin_change"_s, prefix + u"changed"_s};
        }
        return WaiterChange{u"waiter.pin_set"_s, prefix + u"set"_s};
    }
    if (!stored.pinHash) {
        return std::nullopt;
    }
    // A default QVariant is written as NULL, and NULLs do not collide under a UNIQUE constraint in
    // SQLite, so many waiters can be without a PIN.
    tx.update(kTable, {{u"pin_hash"_s, QVariant()}, {u"updated_at"_s, now}}, u"id = ?"_s, {id});
    return WaiterChange{u"waiter.pin_remove"_s, prefix + u"removed"_s};
}

QString WaiterRepository::resetPassword(
    Connection& tx, const QString& id, const QString& passwordHash, const Actor& /*actor*/, QString now)
{
    const Waiter waiter = existingWaiter(tx, id).waiter;
    tx.update(kTable, {{u"password_hash"_s, passwordHash}, {u"updated_at"_s, now}}, u"id = ?"_s, {id});
    // In the same transaction as the new hash, so sessions opened with the old password do not
    // outlive it.
    revokeSessions(tx, id, now);
    return waiter.username;
}

WaiterChange WaiterRepository::disable(Connection& tx, const QString& id, const Actor& /*actor*/, QString now)
{
    const StoredWaiter stored = existingWaiter(tx, id);
    // State and PIN change in one statement, which keeps the rule that an inactive waiter has no
    // PIN.
    tx.update(kTable, {{u"is_active"_s, 0}, {u"pin_hash"_s, QVariant()}, {u"updated_at"_s, now}}, u"id = ?"_s,
        {id});
    revokeSessions(tx, id, now);
    QString details = u"Waiter \""_s + stored.waiter.username + u"\" disabled; devices signed out"_s;
    // Uses the row as read before the update, since the hash is gone from the table by now.
    if (stored.pinHash) {
        details += u"; sign-in PIN removed"_s;
    }
    return {u"waiter.deactivate"_s, details};
}

// Only the active state comes back. The PIN removed by disable is not restored and has to be set
// anew, and the devices have to sign in again.
WaiterChange WaiterRepository::enable(Connection& tx, const QString& id, const Actor& /*actor*/, QString now)
{
    const Waiter waiter = existingWaiter(tx, id).waiter;
    tx.update(kTable, {{u"is_active"_s, 1}, {u"updated_at"_s, now}}, u"id = ?"_s, {id});
    return {u"waiter.reactivate"_s, u"Waiter \""_s + waiter.username + u"\" enabled"_s};
}

std::pair<QString, int> WaiterRepository::signOutDevices(
    Connection& tx, const QString& id, const Actor& /*actor*/, QString now)
{
    const Waiter waiter = existingWaiter(tx, id).waiter;
    return {waiter.username, revokeSessions(tx, id, now)};
}

// Runs on the caller's transaction, so the sessions end only if the rest of the change is
// committed. The count it returns is the number reported by signOutDevices.
int WaiterRepository::revokeSessions(Connection& tx, const QString& waiterId, const QString& now)
{
    return LanSessionRepository::revokeWaiterSessions(tx, waiterId, now);
}

void WaiterRepository::stampWaiterLogin(Connection& c, const QString& id, const QString& now)
{
    c.update(kTable, {{u"last_login_at"_s, now}, {u"updated_at"_s, now}}, u"id = ?"_s, {id});
}

QCoro::Task<std::optional<Waiter>> WaiterRepository::getById(QString id) const
{
    // The coroutine takes its parameter by value and the lambda copies it, because the caller's
    // variable may be gone by the time the database work runs. The other coroutines here follow
    // the same pattern.
    co_return co_await db().run([id](Connection& c) { return getById(c, id); });
}

QCoro::Task<std::optional<Waiter>> WaiterRepository::findByUsername(QString typedName) const
{
    co_return co_await db().run([typedName](Connection& c) { return findByUsername(c, typedName); });
}

QCoro::Task<std::optional<Waiter>> WaiterRepository::findByPin(QString pin) const
{
    co_return co_await db().run([pin](Connection& c) { return findByPin(c, pin); });
}

QCoro::Task<> WaiterRepository::isUsernameTaken(QString normalizedName, std::optional<QString> ignoreId) const
{
    co_await db().run(
        [normalizedName, ignoreId](Connection& c) { isUsernameTaken(c, normalizedName, ignoreId); });
}

QCoro::Task<> WaiterRepository::isPinTaken(QString pinHash, std::optional<QString> ignoreId) const
{
    co_await db().run([pinHash, ignoreId](Connection& c) { isPinTaken(c, pinHash, ignoreId); });
}

QCoro::Task<std::optional<QByteArray>> WaiterRepository::pinKey(bool create) const
{
    // Taken before the work is queued, and needed only if a key has to be written.
    const QString now = nowIso();
    co_return co_await db().run([create, now](Connection& c) { return pinKey(c, create, now); });
}

QCoro::Task<QHash<QString, WaiterOrderCounts>> WaiterRepository::openOrderCounts(QStringList ids) const
{
    if (ids.isEmpty()) {
        co_return {};
    }
    // Worked out on each call, so the count for today starts over after local midnight.
    const QString dayStart = dateParam(localDayStart(Clock::current().now()));
    co_return co_await db().run([ids, dayStart](Connection& c) { return openOrderCounts(c, ids, dayStart); });
}

QCoro::Task<PagedResult<Waiter>> WaiterRepository::search(
    bool includeDisabled, int page, std::optional<QString> text) const
{
    co_return co_await db().run(
        [includeDisabled, page, text](Connection& c) { return search(c, includeDisabled, page, text); });
}

QCoro::Task<WaiterSearchPage> WaiterRepository::searchWithCounts(
    bool includeDisabled, int page, std::optional<QString> text) const
{
    const QString dayStart = dateParam(localDayStart(Clock::current().now()));
    co_return co_await db().run([includeDisabled, page, text, dayStart](Connection& c) {
        return searchWithCounts(c, includeDisabled, page, text, dayStart);
    });
}

QCoro::Task<QList<Waiter>> WaiterRepository::listActive() const
{
    co_return co_await db().run([](Connection& c) { return listActive(c); });
}

QCoro::Task<Waiter> WaiterRepository::create(
    Waiter waiter, QString password, std::optional<QString> pin) const
{
    const QString username = validateWaiterUsername(waiter.username);
    // Called only for its exception; the static create validates the name again and stores that
    // result.
    validateWaiterName(waiter.fullName);
    validateWaiterPassword(password);
    const std::optional<QString> normalizedPin = normalizePinInput(pin);
    if (normalizedPin) {
        validateWaiterPin(*normalizedPin);
        if (!waiter.isActive) {
            throw ValidationException(waiterPinInactiveMessage());
        }
    }
    // Refused before the slow hashing. Only a key already stored can have made a taken PIN; the
    // key itself is made by the insert's transaction, so a refused password leaves nothing behind.
    co_await db().run([username, normalizedPin](Connection& c) {
        isUsernameTaken(c, username);
        if (normalizedPin) {
            // Looks for a key without making one. If there is none, no existing hash can equal the
            // new one and the check is skipped.
            if (const std::optional<QByteArray> key = pinKey(c, false, {})) {
                isPinTaken(c, hashPin(*key, *normalizedPin));
            }
        }
    });
    // Done between the two database calls, so no transaction stays open during the hashing.
    const QString passwordHash = co_await hashWaiterPassword(password);
    co_return co_await write(
        currentActor(),
        [waiter, passwordHash, normalizedPin](Connection& tx, const Actor& actor, const QString& now) {
            return create(tx, waiter, passwordHash, normalizedPin, actor, now);
        },
        [](const Waiter& stored) {
            return waiterNotice(u"waiter.create"_s,
                u"Waiter \""_s + stored.username
                    + (stored.hasPin ? u"\" created with a sign-in PIN"_s : u"\" created"_s),
                stored.id);
        });
}

QCoro::Task<> WaiterRepository::update(Waiter waiter) const
{
    const QString id = waiter.id;
    co_await write(
        currentActor(),
        [waiter](Connection& tx, const Actor& actor, const QString& now) {
            return update(tx, waiter, actor, now);
        },
        [id](const WaiterRename& names) {
            // Equal names mean that other fields were saved, so the text says "updated"; otherwise
            // it gives the old and the new name.
            const QString details = names.before == names.after
                ? u"Waiter \""_s + names.after + u"\" updated"_s
                : u"Waiter \""_s + names.before + u"\" renamed to \""_s + names.after + u"\""_s;
            return waiterNotice(u"waiter.update"_s, details, id);
        });
}

QCoro::Task<> WaiterRepository::setPin(QString id, std::optional<QString> pin) const
{
    const std::optional<QString> normalizedPin = normalizePinInput(pin);
    if (normalizedPin) {
        validateWaiterPin(*normalizedPin);
    }
    co_await write(
        currentActor(),
        [id, normalizedPin](Connection& tx, const Actor& actor, const QString& now) {
            return setPin(tx, id, normalizedPin, actor, now);
        },
        [id](const std::optional<WaiterChange>& change) {
            // No change gives an empty notice, so setting the same PIN again or removing an absent
            // one is not described as an action.
            return change ? waiterNotice(change->action, change->details, id) : WriteNotice{};
        });
}

QCoro::Task<> WaiterRepository::resetPassword(QString id, QString password) const
{
    validateWaiterPassword(password);
    // An unknown id is refused before the slow hashing. The static resetPassword looks again,
    // since the waiter could be gone by then.
    if (!co_await getById(id)) {
        throwNotFound(id);
    }
    const QString passwordHash = co_await hashWaiterPassword(password);
    co_await write(
        currentActor(),
        [id, passwordHash](Connection& tx, const Actor& actor, const QString& now) {
            return resetPassword(tx, id, passwordHash, actor, now);
        },
        [id](const QString& username) {
            return waiterNotice(u"waiter.password_reset"_s,
                u"Password of waiter \""_s + username + u"\" reset; devices signed out"_s, id);
        });
}

QCoro::Task<> WaiterRepository::disable(QString id) const
{
    co_await write(
        currentActor(),
        [id](Connection& tx, const Actor& actor, const QString& now) { return disable(tx, id, actor, now); },
        [id](const WaiterChange& change) { return waiterNotice(change.action, change.details, id); });
}

QCoro::Task<> WaiterRepository::enable(QString id) const
{
    co_await write(
        currentActor(),
        [id](Connection& tx, const Actor& actor, const QString& now) { return enable(tx, id, actor, now); },
        [id](const WaiterChange& change) { return waiterNotice(change.action, change.details, id); });
}

QCoro::Task<int> WaiterRepository::signOutDevices(QString id) const
{
    // The pair serves two readers: the notice uses the name and the count, the caller gets the
    // count alone.
    const std::pair<QString, int> result = co_await write(
        currentActor(),
        [id](Connection& tx, const Actor& actor, const QString& now) {
            return signOutDevices(tx, id, actor, now);
        },
        [id](const std::pair<QString, int>& done) {
            return waiterNotice(u"waiter.sign_out"_s,
                u"Waiter \""_s + done.first + u"\" signed out of "_s + QString::number(done.second)
                    + u" device(s)"_s,
                id);
        });
    co_return result.second;
}

QCoro::Task<int> WaiterRepository::revokeSessions(QString waiterId) const
{
    // Used on its own, this goes through the session repository and not through write, so no
    // waiter notice is built here.
    co_return co_await m_sessions.revokeWaiterSessions(std::move(waiterId));
}

QCoro::Task<> WaiterRepository::stampWaiterLogin(QString id) const
{
    const QString now = nowIso();
    // Uses run and not write: a sign-in updates the row without a notice, and an unknown id simply
    // matches nothing.
    co_await db().run([id, now](Connection& c) { stampWaiterLogin(c, id, now); });
}

} // namespace zavod
