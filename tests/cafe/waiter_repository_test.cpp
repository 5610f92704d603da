/*
 * Runs the waiter repository against a database and checks what each call leaves there: the row,
 * the audit entry, the change event, the sessions and the key that PIN digests are made with.
 * Calls are coroutines; await runs one to its result, while failureOf gives the message of one
 * that must fail. Temporary triggers and direct updates create states the repository's own calls
 * would not, such as a row appearing in the middle of an insert. Several tests build on their
 * earlier steps, so the order of calls within a test matters.
 */
#include "cafe/waiter_rules.h"
#include "cafe_fixture.h"
#include "core/errors.h"
#include "core/password_hasher.h"
#include "data/database_service.h"
#include "support/database_gate.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

using WaitersTest = test::CafeTest;
using test::await;
using test::failureOf;

// Sets only the two names; a test that needs a phone, permissions or an inactive account changes
// the draft afterwards.
Waiter draft(const QString& username, const QString& fullName = u"Sara Ali"_s)
{
    Waiter waiter;
    waiter.username = username;
    waiter.fullName = fullName;
    return waiter;
}

// Gives an empty text both when no such entry exists and when it has no details, so comparing with
// a real sentence also proves that the entry was written.
QString lastDetails(test::CafeTest& t, const QString& action)
{
    const QList<AuditLogEntry> rows = t.auditRows(action);
    return rows.isEmpty() ? QString() : rows.last().details.value_or(QString());
}

TEST_F(WaitersTest, CreateStoresTheNormalisedAccount)
{
    // The user name is trimmed and its Arabic digits become ASCII, giving sara01. The full name is
    // only trimmed, and the blank phone is stored as no phone.
    Waiter waiter = draft(u" sara٠١ "_s, u"  Sara Ali "_s);
    waiter.phone = u"  "_s;
    waiter.permissions = {WaiterPermission::requestBill, WaiterPermission::openTable};
    // The password is kept exactly as typed, four blanks included, while the PIN is trimmed and
    // its digits converted to 4321.
    const Waiter stored = await(waiters.create(waiter, u"    "_s, u" ٤٣٢١ "_s));
    EXPECT_EQ(stored.username, u"sara01"_s);
    EXPECT_EQ(stored.fullName, u"Sara Ali"_s);
    EXPECT_FALSE(stored.phone.has_value());
    EXPECT_TRUE(stored.hasPin);
    EXPECT_TRUE(stored.isActive);
    EXPECT_TRUE(stored.passwordHash.startsWith(u"$2a$10$"_s));
    EXPECT_TRUE(verifySecret(u"    "_s, stored.passwordHash));
    const ValueRow row = rows(u"SELECT * FROM waiters"_s).value(0);
    // The permissions were given with requestBill first, yet the stored text has open_table first:
    // the order written does not follow the order given.
    EXPECT_EQ(row.value(u"permissions"_s).toString(), u"open_table,request_bill"_s);
    const std::optional<QByteArray> key = await(waiters.pinKey(false));
    ASSERT_TRUE(key.has_value());
    // The key is 32 raw bytes but is stored as Base64: 32 bytes fill 11 groups of three, the last
    // one padded, and 11 times 4 characters make 44.
    EXPECT_EQ(key->size(), 32);
    EXPECT_EQ(storedPinKey()->size(), 44);
    EXPECT_EQ(row.value(u"pin_hash"_s).toString(), WaiterRepository::hashPin(*key, u"4321"_s));
    EXPECT_EQ(lastDetails(*this, u"waiter.create"_s), u"Waiter \"sara01\" created with a sign-in PIN"_s);
    EXPECT_EQ(eventsOf(DataDomain::waiters),
        (QList<DataChangeEvent>{{DataDomain::waiters, u"waiter.create"_s, stored.id}}));
    // Compares the whole waiter, so what create returns must equal what a later look-up reads.
    EXPECT_EQ(await(waiters.findByPin(u"4321"_s)), stored);
    addWaiter(u"omar"_s);
    EXPECT_EQ(lastDetails(*this, u"waiter.create"_s), u"Waiter \"omar\" created"_s);
}

TEST_F(WaitersTest, CreateRefusalsWriteNothing)
{
    addWaiter(u"sara"_s, u"1234"_s);
    const ValueRows before = tableRows(u"waiters"_s);
    // Kept to show that refused calls, some of them with a PIN, leave the existing key alone.
    const QString key = *storedPinKey();
    Waiter inactive = draft(u"nadia"_s);
    inactive.isActive = false;
    struct Case {
        Waiter waiter;
        QString password;
        std::optional<QString> pin;
        QString message;
    };
    // Each case breaks one rule. The Arabic digits ١٢٣٤ are converted to 1234 first, so they fail
    // as sara's PIN and not as a bad format. "SARA" clashes regardless of case, and the message
    // gives the name as the existing waiter spells it.
    const Case cases[] = {
        {draft(u"a b"_s), u"secret"_s, std::nullopt,
            u"Username must be 3–32 characters long and use only Arabic or English letters, digits and _ . - "
            u"(no spaces)."_s},
        {draft(u"nadia"_s, u"  "_s), u"secret"_s, std::nullopt, u"Enter the waiter's name."_s},
        {draft(u"nadia"_s), u"abc"_s, std::nullopt, u"The password needs at least 4 characters."_s},
        {draft(u"nadia"_s), u"secret"_s, u"123"_s, u"The PIN must be 4–6 digits."_s},
        {draft(u"nadia"_s), u"secret"_s, u"1234567"_s, u"The PIN must be 4–6 digits."_s},
        {inactive, u"secret"_s, u"5555"_s, u"Enable this account first, then give it a PIN."_s},
        {draft(u"nadia"_s), u"secret"_s, u"١٢٣٤"_s, u"This PIN is already used by another waiter."_s},
        {draft(u"SARA"_s), u"secret"_s, std::nullopt,
            u"The username \"sara\" is already used by another waiter."_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failureOf(waiters.create(c.waiter, c.password, c.pin)), c.message)
            << c.message.toStdString();
    }
    // bcrypt reads 72 bytes; a longer password is refused, never cut.
    EXPECT_THROW(await(waiters.create(draft(u"nadia"_s), QString(73, u'a'), u"5555"_s)), ValidationException);
    EXPECT_EQ(tableRows(u"waiters"_s), before);
    EXPECT_EQ(storedPinKey(), key);
    // The single entry belongs to sara, made at the start; a refused create leaves no audit entry.
    EXPECT_EQ(auditRows(u"waiter.create"_s).size(), 1);
}

TEST_F(WaitersTest, ALongPasswordLeavesNoPinKeyBehind)
{
    // No waiter has been given a PIN yet, so a key could only come from this call. The password
    // has to be refused before a key is stored.
    EXPECT_THROW(await(waiters.create(draft(u"nadia"_s), QString(73, u'a'), u"5555"_s)), ValidationException);
    EXPECT_TRUE(tableRows(u"waiters"_s).isEmpty());
    EXPECT_FALSE(storedPinKey().has_value());
}

// Rows that land between the look-ups and the insert (written by a trigger inside the statement)
// are caught by the unique indexes and told as the look-ups tell them, naming the typed name.
TEST_F(WaitersTest, UniqueIndexesCatchWhatTheLookupsMissed)
{
    const Waiter sara = addWaiter(u"sara"_s, u"1234"_s);
    // Taken while sara still holds the PIN; the second trigger needs it to put the digest back.
    const QString hash = *storedPinHash(sara.id);
    const QString now = nowIso();
    // The name is free when the look-up runs; the trigger then adds 'nadia' just before 'Nadia'
    // goes in. The two differ only in case, which the unique index treats as a clash. A TEMP
    // trigger exists only on the connection that made it, so exec and the repository have to share
    // one.
    exec(u"CREATE TEMP TRIGGER sneak BEFORE INSERT ON waiters WHEN NEW.username = 'Nadia' BEGIN "
         u"INSERT INTO waiters (id, username, full_name, password_hash, created_at, updated_at) VALUES "
         u"('x1', 'nadia', 'N', 'x', '"_s
        + now + u"', '"_s + now + u"'); END"_s);
    EXPECT_EQ(failureOf(waiters.create(draft(u"Nadia"_s), u"secret"_s)),
        u"The username \"Nadia\" is already used by another waiter."_s);
    exec(u"DROP TRIGGER sneak"_s);

    // Sara's PIN is out of sight of the look-ups and comes back inside the insert.
    exec(u"UPDATE waiters SET pin_hash = NULL WHERE id = '"_s + sara.id + u"'"_s);
    // Under one key the same PIN gives the same digest, so once the trigger has restored sara's,
    // the unique index refuses omar's row.
    exec(u"CREATE TEMP TRIGGER sneak BEFORE INSERT ON waiters WHEN NEW.username = 'omar' BEGIN "
         u"UPDATE waiters SET pin_hash = '"_s
        + hash + u"' WHERE id = '"_s + sara.id + u"'; END"_s);
    EXPECT_EQ(failureOf(waiters.create(draft(u"omar"_s), u"secret"_s, u"1234"_s)),
        u"This PIN is already used by another waiter."_s);
    exec(u"DROP TRIGGER sneak"_s);
    // Only sara's row is left: the 'nadia' row written by the first trigger was undone together
    // with the insert that failed.
    EXPECT_EQ(tableRows(u"waiters"_s).size(), 1);
    EXPECT_EQ(auditRows(u"waiter.create"_s).size(), 1);
}

TEST_F(WaitersTest, UpdateRenamesAndKeepsCredentials)
{
    addWaiter(u"sara"_s);
    const Waiter omar = addWaiter(u"omar"_s, u"1234"_s);
    // The raw row as created, for comparing the columns that an update must leave alone.
    const ValueRow before = rows(u"SELECT * FROM waiters WHERE id = ?"_s, {omar.id}).value(0);

    EXPECT_EQ(failureOf(waiters.update(omar.copyWith(u"SARA"_s, u"Omar"_s, std::nullopt))),
        u"The username \"sara\" is already used by another waiter."_s);
    EXPECT_EQ(failureOf(waiters.update(omar.copyWith(u"x"_s, u"Omar"_s, std::nullopt))),
        u"Username must be 3–32 characters long and use only Arabic or English letters, digits and _ . - "
        u"(no spaces)."_s);
    EXPECT_EQ(failureOf(waiters.update(omar.copyWith(u"omar"_s, u" "_s, std::nullopt))),
        u"Enter the waiter's name."_s);
    // All fields stay valid, so only the unknown id can cause the refusal.
    Waiter missing = omar;
    missing.id = u"nope"_s;
    EXPECT_EQ(failureOf(waiters.update(missing)), u"Waiter nope not found"_s);

    await(waiters.update(omar.copyWith(u"omar"_s, u" Omar K "_s, u" 0100 "_s, false, std::nullopt,
        WaiterPermissions{WaiterPermission::viewAllTables})));
    EXPECT_EQ(lastDetails(*this, u"waiter.update"_s), u"Waiter \"omar\" updated"_s);
    // Changing only the case counts as a rename and does not clash with omar's own row. The third
    // argument carries no phone, yet 0100 is still there afterwards: no value means keep, not
    // clear.
    await(waiters.update(await(waiters.getById(omar.id))->copyWith(u"Omar"_s, u"Omar K"_s, std::nullopt)));
    EXPECT_EQ(lastDetails(*this, u"waiter.update"_s), u"Waiter \"omar\" renamed to \"Omar\""_s);

    const Waiter after = *await(waiters.getById(omar.id));
    EXPECT_EQ(after.username, u"Omar"_s);
    EXPECT_EQ(after.fullName, u"Omar K"_s);
    EXPECT_EQ(after.phone, u"0100"_s);
    EXPECT_EQ(after.permissions, WaiterPermissions{WaiterPermission::viewAllTables});
    const ValueRow row = rows(u"SELECT * FROM waiters WHERE id = ?"_s, {omar.id}).value(0);
    // Password, PIN and active state have their own calls (resetPassword, setPin, disable and
    // enable), so update must not touch their columns, nor the creation time.
    for (const QString& column : {u"password_hash"_s, u"pin_hash"_s, u"is_active"_s, u"created_at"_s}) {
        EXPECT_EQ(row.value(column), before.value(column)) << column.toStdString();
    }
}

TEST_F(WaitersTest, PinIsSetChangedRemovedAndNotRewrittenWhenTheSame)
{
    const Waiter sara = addWaiter(u"sara"_s);
    const Waiter omar = addWaiter(u"omar"_s, u"9999"_s);
    await(waiters.setPin(sara.id, u"1234"_s));
    const QString first = *storedPinHash(sara.id);
    const int audits = auditCount();
    // Cleared after the first PIN was set, so the event list at the end begins with the change and
    // holds no waiter.pin_set.
    events.clear();
    // Trimmed and converted this is 1234 again, the PIN already stored, so there is no write, no
    // audit entry and no event.
    await(waiters.setPin(sara.id, u" ١٢٣٤ "_s));
    EXPECT_EQ(auditCount(), audits);
    EXPECT_TRUE(eventsOf(DataDomain::waiters).isEmpty());
    EXPECT_EQ(storedPinHash(sara.id), first);

    EXPECT_EQ(
        failureOf(waiters.setPin(sara.id, u"9999"_s)), u"This PIN is already used by another waiter."_s);
    EXPECT_EQ(failureOf(waiters.setPin(sara.id, u"12"_s)), u"The PIN must be 4–6 digits."_s);
    EXPECT_EQ(failureOf(waiters.setPin(u"nope"_s, u"1111"_s)), u"Waiter nope not found"_s);
    await(waiters.setPin(sara.id, u"4321"_s));
    // Passing nullopt removes the PIN; the blank text in the next call means the same, but by then
    // there is none left to remove.
    await(waiters.setPin(sara.id, std::nullopt));
    await(waiters.setPin(sara.id, u"  "_s)); // nothing to remove
    EXPECT_FALSE(storedPinHash(sara.id).has_value());
    EXPECT_EQ(await(waiters.findByPin(u"9999"_s))->id, omar.id);

    const std::pair<QString, QString> audited[] = {
        {u"waiter.pin_set"_s, u"Sign-in PIN of waiter \"sara\" set"_s},
        {u"waiter.pin_change"_s, u"Sign-in PIN of waiter \"sara\" changed"_s},
        {u"waiter.pin_remove"_s, u"Sign-in PIN of waiter \"sara\" removed"_s},
    };
    // Exactly one entry for each action shows that the repeated PIN, the three refused calls and
    // the second removal were not recorded.
    for (const auto& [action, details] : audited) {
        ASSERT_EQ(auditRows(action).size(), 1) << action.toStdString();
        EXPECT_EQ(lastDetails(*this, action), details);
    }
    EXPECT_EQ(eventsOf(DataDomain::waiters),
        (QList<DataChangeEvent>{{DataDomain::waiters, u"waiter.pin_change"_s, sara.id},
            {DataDomain::waiters, u"waiter.pin_remove"_s, sara.id}}));
}

TEST_F(WaitersTest, DisableRemovesThePinAndSignsOutTogether)
{
    const Waiter sara = addWaiter(u"sara"_s, u"1234"_s);
    insertSession(sara.id);
    insertSession(sara.id);
    await(waiters.disable(sara.id));
    EXPECT_FALSE(await(waiters.getById(sara.id))->isActive);
    EXPECT_FALSE(storedPinHash(sara.id).has_value());
    EXPECT_EQ(activeSessions(sara.id), 0);
    EXPECT_EQ(lastDetails(*this, u"waiter.deactivate"_s),
        u"Waiter \"sara\" disabled; devices signed out; sign-in PIN removed"_s);
    // The PIN itself is free again, as it was removed with the disabling; it is the inactive
    // account that causes the refusal.
    EXPECT_EQ(
        failureOf(waiters.setPin(sara.id, u"1234"_s)), u"Enable this account first, then give it a PIN."_s);
    EXPECT_FALSE(await(waiters.findByPin(u"1234"_s)).has_value());

    // Enabling does not bring the old PIN back; the waiter needs a new one.
    await(waiters.enable(sara.id));
    const Waiter enabled = *await(waiters.getById(sara.id));
    EXPECT_TRUE(enabled.isActive);
    EXPECT_FALSE(enabled.hasPin);
    EXPECT_EQ(lastDetails(*this, u"waiter.reactivate"_s), u"Waiter \"sara\" enabled"_s);
    // There is no PIN to remove this time, so the audit text leaves that part out.
    await(waiters.disable(sara.id));
    EXPECT_EQ(lastDetails(*this, u"waiter.deactivate"_s), u"Waiter \"sara\" disabled; devices signed out"_s);
    EXPECT_EQ(failureOf(waiters.disable(u"nope"_s)), u"Waiter nope not found"_s);
    EXPECT_EQ(failureOf(waiters.enable(u"nope"_s)), u"Waiter nope not found"_s);
}

// The session revocation fails inside the transaction: the waiter stays as he was.
TEST_F(WaitersTest, DisableAndResetAreAllOrNothing)
{
    const Waiter sara = addWaiter(u"sara"_s, u"1234"_s);
    // The trigger below fires once for each updated row, so without a session to revoke nothing
    // would fail.
    insertSession(sara.id);
    const ValueRows before = tableRows(u"waiters"_s);
    exec(u"CREATE TEMP TRIGGER boom BEFORE UPDATE OF revoked_at ON lan_sessions BEGIN "
         u"SELECT RAISE(ABORT, 'disk trouble'); END"_s);
    EXPECT_ANY_THROW(await(waiters.disable(sara.id)));
    EXPECT_ANY_THROW(await(waiters.resetPassword(sara.id, u"other"_s)));
    exec(u"DROP TRIGGER boom"_s);
    // The active flag, the PIN digest and the password hash are all as before, so none of the
    // changes to the waiter outlived the failed revocation.
    EXPECT_EQ(tableRows(u"waiters"_s), before);
    EXPECT_EQ(activeSessions(sara.id), 1);
    EXPECT_TRUE(auditRows(u"waiter.deactivate"_s).isEmpty());
}

TEST_F(WaitersTest, ResetPasswordAndSignOut)
{
    const Waiter sara = addWaiter(u"sara"_s);
    const Waiter omar = addWaiter(u"omar"_s);
    insertSession(sara.id);
    insertSession(omar.id);
    EXPECT_EQ(
        failureOf(waiters.resetPassword(sara.id, u"abc"_s)), u"The password needs at least 4 characters."_s);
    EXPECT_EQ(failureOf(waiters.resetPassword(u"nope"_s, u"abcd"_s)), u"Waiter nope not found"_s);
    await(waiters.resetPassword(sara.id, u"fresh pass"_s));
    EXPECT_TRUE(verifySecret(u"fresh pass"_s, await(waiters.getById(sara.id))->passwordHash));
    EXPECT_EQ(activeSessions(sara.id), 0);
    // Resetting sara's password ends her sessions only; omar's stays active and is counted further
    // down.
    EXPECT_EQ(activeSessions(omar.id), 1);
    EXPECT_EQ(lastDetails(*this, u"waiter.password_reset"_s),
        u"Password of waiter \"sara\" reset; devices signed out"_s);

    // The reset has already ended her only session. Signing out still succeeds and is still
    // recorded, with a count of 0.
    EXPECT_EQ(await(waiters.signOutDevices(sara.id)), 0);
    EXPECT_EQ(lastDetails(*this, u"waiter.sign_out"_s), u"Waiter \"sara\" signed out of 0 device(s)"_s);
    insertSession(omar.id);
    // One session from the start of the test and the one just added make 2.
    EXPECT_EQ(await(waiters.signOutDevices(omar.id)), 2);
    EXPECT_EQ(lastDetails(*this, u"waiter.sign_out"_s), u"Waiter \"omar\" signed out of 2 device(s)"_s);
    EXPECT_EQ(failureOf(waiters.signOutDevices(u"nope"_s)), u"Waiter nope not found"_s);
    insertSession(omar.id);
    const int audits = auditCount();
    // Ends sessions and returns their number as signOutDevices does, but writes no audit entry.
    EXPECT_EQ(await(waiters.revokeSessions(omar.id)), 1);
    EXPECT_EQ(auditCount(), audits);
}

TEST_F(WaitersTest, FindByPinTakesTheTextAsReceived)
{
    EXPECT_FALSE(await(waiters.findByPin(u"1234"_s)).has_value());
    // Looking up a PIN before any exists finds nobody and must not create a key as a side effect.
    EXPECT_FALSE(storedPinKey().has_value());
    const Waiter sara = addWaiter(u"sara"_s, u"1234"_s);
    // Unlike create and setPin, the look-up neither trims nor converts digits, so only the exact
    // ASCII text matches. 12345 is well formed but belongs to nobody.
    const std::pair<QString, bool> pins[] = {
        {u"1234"_s, true},
        {u"١٢٣٤"_s, false},
        {u" 1234"_s, false},
        {u"12345"_s, false},
        {u"12"_s, false},
    };
    for (const auto& [pin, found] : pins) {
        EXPECT_EQ(await(waiters.findByPin(pin)).has_value(), found) << pin.toStdString();
    }
    // User names are looked up more loosely: blanks around them and letter case do not matter.
    EXPECT_EQ(await(waiters.findByUsername(u" SARA "_s))->id, sara.id);
    EXPECT_FALSE(await(waiters.findByUsername(u"  "_s)).has_value());
}

// A malformed PIN costs the keyed digest and the lookup a well-formed one costs, so the time of
// the answer tells nothing of it, and it never matches: not even a row holding its very digest.
TEST_F(WaitersTest, AMalformedPinIsLookedUpLikeAnyOtherAndNeverMatches)
{
    const Waiter sara = addWaiter(u"sara"_s, u"1234"_s);
    // hashPin works on the raw key bytes, so the stored Base64 text has to be decoded first.
    const QByteArray key = QByteArray::fromBase64(storedPinKey().value_or(QString()).toLatin1());
    for (const QString& pin : {u"12a4"_s, u"١٢٣٤"_s, u"123"_s, u"1234567"_s}) {
        // Plants the digest of the malformed text itself in sara's row. A look-up that compared
        // digests alone would now find her, so the refusal has to come from the check of the
        // format.
        exec(u"UPDATE waiters SET pin_hash = '"_s + WaiterRepository::hashPin(key, pin) + u"' WHERE id = '"_s
            + sara.id + u"'"_s);
        // Kept outside the inner block, so that the look-up can start while the gate is held and
        // be awaited after the gate is gone.
        std::optional<QCoro::Task<std::optional<Waiter>>> lookup;
        {
            test::DatabaseGate gate;
            lookup.emplace(waiters.findByPin(pin));
            test::drainEvents();
            // If the malformed PIN were turned away without asking the database, the task would
            // already be finished here.
            EXPECT_FALSE(lookup->isReady()) << pin.toStdString();
        }
        EXPECT_FALSE(await(std::move(*lookup)).has_value()) << pin.toStdString();
    }
}

TEST_F(WaitersTest, UnusableKeysAreReplacedAndOldPinsStopMatching)
{
    // Valid Base64, but it decodes to only 8 bytes, too short for a key.
    const QString shortKey = QString::fromLatin1(QByteArray(8, 'k').toBase64());
    for (const QString& unusable : {u"not base64 !!"_s, shortKey}) {
        // The text lengths, 13 and 12, make the user names of the two rounds differ: sara13 and
        // omar13, then sara12 and omar12.
        const Waiter sara = addWaiter(u"sara"_s + QString::number(unusable.size()), u"1234"_s);
        exec(u"UPDATE app_settings SET value = '"_s + unusable + u"' WHERE key = 'waiter_pin_secret'"_s);
        // Asked not to create a key, pinKey reports an unusable one as missing and leaves it in
        // place.
        EXPECT_FALSE(await(waiters.pinKey(false)).has_value());
        EXPECT_FALSE(await(waiters.findByPin(u"1234"_s)).has_value());
        const Waiter omar = addWaiter(u"omar"_s + QString::number(unusable.size()));
        // Setting a PIN needs a working key, so this is the call that replaces the unusable one.
        await(waiters.setPin(omar.id, u"5678"_s));
        EXPECT_NE(storedPinKey(), unusable);
        EXPECT_EQ(await(waiters.pinKey(false))->size(), 32);
        // Sara's digest was made with the lost key, so her PIN stays dead under the new one until
        // it is set again.
        EXPECT_FALSE(await(waiters.findByPin(u"1234"_s)).has_value());
        EXPECT_EQ(await(waiters.findByPin(u"5678"_s))->id, omar.id);
        // Disabling removes both PINs, so the next round starts with no PIN held.
        await(waiters.disable(sara.id));
        await(waiters.disable(omar.id));
    }
    // A stored key of 16 to 31 bytes is used as it is.
    const QByteArray sixteen(16, 's');
    exec(u"UPDATE app_settings SET value = '"_s + QString::fromLatin1(sixteen.toBase64())
        + u"' WHERE key = 'waiter_pin_secret'"_s);
    // Even when allowed to create a key, pinKey returns the 16 stored bytes and does not replace
    // them with a 32-byte key.
    EXPECT_EQ(await(waiters.pinKey(true)), sixteen);
}

TEST_F(WaitersTest, ConcurrentFirstKeysAgreeOnTheStoredOne)
{
    // Both calls are started before either is awaited, so both can find no key and come up with
    // one of their own.
    QCoro::Task<std::optional<QByteArray>> a = waiters.pinKey(true);
    QCoro::Task<std::optional<QByteArray>> b = waiters.pinKey(true);
    const std::optional<QByteArray> first = await(std::move(a));
    const std::optional<QByteArray> second = await(std::move(b));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first, second);
    EXPECT_EQ(QByteArray::fromBase64(storedPinKey()->toLatin1()), *first);

    // Two writers that both saw the same state: whichever lands first wins, and both get that key.
    const auto [kept, swapped, stored] = await(DatabaseService::instance().run([](Connection& c) {
        const QString now = nowIso();
        c.execute(u"DELETE FROM app_settings WHERE key = 'waiter_pin_secret'"_s);
        // The second argument is the stored value the writer saw, here none. The first call stores
        // its '1' key; the second finds that one in place, drops its '2' key and returns the
        // stored one.
        const QByteArray one = WaiterRepository::settlePinKey(c, std::nullopt, QByteArray(32, '1'), now);
        const QByteArray two = WaiterRepository::settlePinKey(c, std::nullopt, QByteArray(32, '2'), now);
        c.execute(u"UPDATE app_settings SET value = 'bad' WHERE key = 'waiter_pin_secret'"_s);
        // Now both writers saw the unusable text "bad". The first still finds it and swaps in its
        // '3' key; for the second the stored value has changed since, so it gets the '3' key as
        // well.
        const QByteArray three = WaiterRepository::settlePinKey(c, u"bad"_s, QByteArray(32, '3'), now);
        const QByteArray four = WaiterRepository::settlePinKey(c, u"bad"_s, QByteArray(32, '4'), now);
        return std::tuple{one == two, three == four, three};
    }));
    EXPECT_TRUE(kept);
    EXPECT_TRUE(swapped);
    EXPECT_EQ(stored, QByteArray(32, '3'));
}

TEST_F(WaitersTest, SearchNormalisesOnlyTheUserName)
{
    Waiter w01 = draft(u"w01"_s, u"Zed"_s);
    await(waiters.create(w01, u"secret"_s));
    // The Arabic digits stand in the full name, which is stored as typed, while in a user name
    // they would become ASCII.
    Waiter named = draft(u"other"_s, u"w٠١ Named"_s);
    await(waiters.create(named, u"secret"_s));
    Waiter phoned = draft(u"third"_s, u"Alpha"_s);
    phoned.phone = u"0100_5"_s;
    const Waiter third = await(waiters.create(phoned, u"secret"_s));
    await(waiters.disable(third.id));

    auto names = [&](bool disabled, const QString& text) {
        QStringList found;
        for (const Waiter& w : await(waiters.search(disabled, 1, text)).items) {
            found << w.username;
        }
        return found;
    };
    // One search text matches in two ways: converted to w01 it finds the user name, and as typed
    // it finds the full name.
    EXPECT_EQ(names(false, u"w٠١"_s), (QStringList{u"w01"_s, u"other"_s}));
    EXPECT_EQ(names(false, u"0100_"_s), QStringList());
    // The flag lets disabled waiters in, which is why the same text found nobody in the line
    // before.
    EXPECT_EQ(names(true, u"0100_"_s), QStringList{u"third"_s});
    // The percent sign is matched as a plain character. As a wildcard it would have found the
    // phone 0100_5.
    EXPECT_EQ(names(true, u"0100%"_s), QStringList());
    // Without a search text the flag shows disabled waiters beside the active ones, not instead of
    // them.
    EXPECT_EQ(names(true, QString()), (QStringList{u"third"_s, u"w01"_s, u"other"_s}));
    QStringList active;
    for (const Waiter& w : await(waiters.listActive())) {
        active << w.username;
    }
    EXPECT_EQ(active, (QStringList{u"w01"_s, u"other"_s}));
}

// The rows of one result share their parsed permissions while the text repeats; a text that
// changes, or comes back after another, must still give each waiter its own.
TEST_F(WaitersTest, EachListedWaiterKeepsItsOwnPermissions)
{
    // Ann and bob repeat the same permissions, cid and dan each bring a change, and eve returns to
    // the first text, so a reused result that was not renewed would show up in one of them.
    const QList<std::pair<QString, WaiterPermissions>> wanted = {
        {u"ann"_s, {WaiterPermission::openTable}},
        {u"bob"_s, {WaiterPermission::openTable}},
        {u"cid"_s, {WaiterPermission::requestBill, WaiterPermission::viewAllTables}},
        {u"dan"_s, {}},
        {u"eve"_s, {WaiterPermission::openTable}},
    };
    // The name serves as full name too, and the waiters are created in alphabetical order, so the
    // listing should come back in the order of wanted.
    for (const auto& [name, permissions] : wanted) {
        Waiter waiter = draft(name, name);
        waiter.permissions = permissions;
        await(waiters.create(waiter, u"secret"_s));
    }
    QList<std::pair<QString, WaiterPermissions>> listed;
    for (const Waiter& w : await(waiters.search(false, 1)).items) {
        listed << std::pair(w.username, w.permissions);
    }
    EXPECT_EQ(listed, wanted);
}

class WaiterCountsTest : public test::CafeTest { };

// An order opened by A and handed to B is B's now and A's today; the day starts at local midnight.
TEST_F(WaiterCountsTest, CountsFollowTheHandlerAndTheOpenerSinceLocalMidnight)
{
    const Waiter a = addWaiter(u"waiter_a"_s);
    const Waiter b = addWaiter(u"waiter_b"_s);
    const Waiter idle = addWaiter(u"waiter_c"_s);
    const CafeTable t1 = addTable(u"T1"_s);
    // Both times are local and are converted to UTC where they are stored or compared, so the test
    // holds in whatever time zone it runs.
    const QDateTime now(QDate(2026, 3, 14), QTime(15, 0));
    const QDateTime midnight(QDate(2026, 3, 14), QTime(0, 0));
    test::ScopedFakeClock clock(now.toUTC());

    // Opened exactly at midnight, which already belongs to the new day. It counts as open for B,
    // who handles it, and as opened today for A, who created it.
    insertOrder({.tableId = t1.id,
        .waiterId = b.id,
        .createdByType = u"waiter"_s,
        .createdById = a.id,
        .openedAt = midnight.toUTC()});
    // A closed order is no longer open for its handler A, but still adds to the orders A opened
    // today.
    insertOrder({.status = u"closed"_s,
        .waiterId = a.id,
        .createdByType = u"waiter"_s,
        .createdById = a.id,
        .openedAt = now.toUTC()});
    // A billed order still counts as open for B. A's id stands as creator, but with the type
    // "user", so it must not add to waiter A's count for today.
    insertOrder({.status = u"billed"_s,
        .waiterId = b.id,
        .createdByType = u"user"_s,
        .createdById = a.id,
        .openedAt = now.toUTC()});
    // One millisecond before midnight falls on the day before, so B gets nothing for today from
    // this order.
    insertOrder({.status = u"cancelled"_s,
        .createdByType = u"waiter"_s,
        .createdById = b.id,
        .openedAt = midnight.addMSecs(-1).toUTC()});

    const QHash<QString, WaiterOrderCounts> counts = await(waiters.openOrderCounts({a.id, b.id, idle.id}));
    // The first number is open orders handled now, the second orders opened today. A has 0 and 2
    // (the midnight order and the closed one), B has 2 (the midnight order and the billed one) and
    // 0.
    EXPECT_EQ(counts.value(a.id), (WaiterOrderCounts{0, 2}));
    EXPECT_EQ(counts.value(b.id), (WaiterOrderCounts{2, 0}));
    EXPECT_EQ(counts.value(idle.id), (WaiterOrderCounts{0, 0}));
    // value() would give a default for a missing id too, so the size is what shows that the idle
    // waiter has an entry of its own.
    EXPECT_EQ(counts.size(), 3);
    EXPECT_EQ(WaiterRepository::localDayStart(now.toUTC()), midnight.toUTC());
}

TEST_F(WaiterCountsTest, AnEmptyListRunsNoQuery)
{
    // With the database closed, a query would have to open it again and raise the open count, so
    // an unchanged count proves that none ran.
    await(DatabaseService::instance().close());
    const int opened = DatabaseService::instance().openCountForTests();
    EXPECT_TRUE(await(waiters.openOrderCounts({})).isEmpty());
    EXPECT_EQ(DatabaseService::instance().openCountForTests(), opened);
}

} // namespace
} // namespace zavod
