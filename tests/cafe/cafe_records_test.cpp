/*
 * Pins down the rules under tables and waiters: name, seat, username, password and PIN checks, the
 * status and colour shown for a table, copies of records, permission text and the two kinds of
 * hash. Most tests call free functions or plain structs without a database and compare exact
 * message texts, so a reworded message fails here. A small helper turns a refusal into its text,
 * which lets accepted and refused input share one list of cases. The last test uses the café
 * fixture, because it reads rows with columns left out through the real database service.
 */
#include "cafe/table_rules.h"
#include "cafe/table_with_order.h"
#include "cafe/waiter.h"
#include "cafe/waiter_repository.h"
#include "cafe/waiter_rules.h"
#include "cafe_fixture.h"
#include "core/errors.h"
#include "core/password_hasher.h"
#include "data/database_service.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Gives back the message of a ValidationException, or a null string when the check passes, so an
// expected `QString()` means "accepted". Other exception types are not caught here and fail the
// test.
template <typename F> QString validationOf(F&& check)
{
    try {
        check();
    } catch (const ValidationException& e) {
        return e.message();
    }
    return {};
}

TEST(CafeTableRules, NameIsTrimmedAndAtMostFortyCharacters)
{
    EXPECT_EQ(validateTableName(u"  Patio 1 "_s), u"Patio 1"_s);
    // 42 characters go in and 40 remain, so the limit counts the trimmed name.
    EXPECT_EQ(validateTableName(u" "_s + QString(40, u'x') + u" "_s), QString(40, u'x'));
    const std::pair<QString, QString> refused[] = {
        {QString(41, u'x'), u"A table name has at most 40 characters."_s},
        {u"    "_s, u"Enter a table name."_s},
        {QString(), u"Enter a table name."_s},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(validationOf([&] { validateTableName(c.first); }), c.second) << c.first.toStdString();
    }
}

TEST(CafeTableRules, SeatsFromZeroToNinetyNine)
{
    // An empty second value means accepted. 0 and 99 are the outermost allowed numbers, -1 and 100
    // the first ones refused.
    const std::pair<int, QString> cases[] = {
        {0, QString()},
        {99, QString()},
        {-1, u"Seats must be between 0 and 99."_s},
        {100, u"Seats must be between 0 and 99."_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(validationOf([&] { validateSeats(c.first); }), c.second) << c.first;
    }
    EXPECT_EQ(tableNameTakenMessage(u"patio"_s), u"A table named \"patio\" already exists."_s);
}

TEST(CafeTableStatus, FollowsTheOpenOrderWithItsColour)
{
    struct Case {
        std::optional<QString> orderStatus;
        QString name;
        QString colour;
    };
    // The first case has no order at all; the last two have one whose status does not occupy the
    // table. An unknown status reads as available instead of failing.
    const Case cases[] = {
        {std::nullopt, u"available"_s, u"#2e7d32"_s},
        {u"open"_s, u"occupied"_s, u"#e65100"_s},
        {u"bill_requested"_s, u"bill_requested"_s, u"#7b1fa2"_s},
        {u"billed"_s, u"waiting_bill"_s, u"#1565c0"_s},
        {u"closed"_s, u"available"_s, u"#2e7d32"_s},
        {u"whatever"_s, u"available"_s, u"#2e7d32"_s},
    };
    for (const Case& c : cases) {
        // Stays empty for the first case, so `status()` is tried both without an order and with
        // one.
        std::optional<Order> order;
        if (c.orderStatus) {
            order.emplace();
            order->status = *c.orderStatus;
        }
        const TableStatus status = TableWithOrder{CafeTable{}, order}.status();
        EXPECT_EQ(tableStatusName(status), c.name) << c.orderStatus.value_or(u"none"_s).toStdString();
        EXPECT_EQ(tableStatusColor(status).name(), c.colour) << c.name.toStdString();
    }
}

TEST(CafeTableRecord, CopyWithKeepsOrClearsTheArea)
{
    CafeTable table;
    table.id = u"t1"_s;
    table.name = u"T1"_s;
    table.area = u"Hall"_s;
    table.seats = 2;
    table.position = 3;
    table.isActive = false;

    // `nullopt` for the area means "keep", not "clear"; the left-out seats and position are kept
    // as well.
    const CafeTable kept = table.copyWith(u"T9"_s, std::nullopt);
    EXPECT_EQ(kept.name, u"T9"_s);
    EXPECT_EQ(kept.area, u"Hall"_s);
    EXPECT_EQ(kept.seats, 2);
    EXPECT_EQ(kept.position, 3);
    EXPECT_FALSE(kept.isActive);
    EXPECT_EQ(kept.id, u"t1"_s);

    const CafeTable moved = table.copyWith(u"T9"_s, u"Terrace"_s, 6, 1);
    EXPECT_EQ(moved.area, u"Terrace"_s);
    EXPECT_EQ(moved.seats, 6);
    EXPECT_EQ(moved.position, 1);
    // Clearing needs the last argument. It wins even when a new area is passed in the same call.
    EXPECT_FALSE(table.copyWith(u"T9"_s, u"Terrace"_s, std::nullopt, std::nullopt, true).area.has_value());
}

TEST(WaiterPermissions, ParseKeepsExactNamesAndWritesCanonicalOrder)
{
    // The spaces around `add_items` are trimmed away, `OPEN_TABLE` is dropped because letter case
    // counts, and `foo` is dropped as unknown. Two permissions remain.
    const WaiterPermissions parsed = parseWaiterPermissions(u" add_items ,OPEN_TABLE,open_table,foo"_s);
    EXPECT_EQ(parsed, (WaiterPermissions{WaiterPermission::addItems, WaiterPermission::openTable}));
    // The input named `add_items` first; the text comes out in the fixed order, so equal sets give
    // equal text.
    EXPECT_EQ(waiterPermissionsText(parsed), u"open_table,add_items"_s);
    EXPECT_TRUE(parseWaiterPermissions(std::nullopt).isEmpty());
    EXPECT_TRUE(parseWaiterPermissions(u",,"_s).isEmpty());
    EXPECT_EQ(waiterPermissionsText({}), QString());
    WaiterPermissions all;
    for (const WaiterPermission p : allWaiterPermissions()) {
        all.insert(p);
    }
    EXPECT_EQ(waiterPermissionsText(all),
        u"open_table,add_items,edit_items,remove_items,request_bill,transfer_table,view_all_tables"_s);
}

TEST(WaiterRules, RefusalsAndTheirMessages)
{
    EXPECT_EQ(validationOf([] { validateWaiterUsername(u"a b"_s); }),
        u"Username must be 3–32 characters long and use only Arabic or English letters, digits and _ . - "
        u"(no spaces)."_s);
    // Trimming comes first, then the Arabic digits ٠١ become 01, so one username has one stored
    // spelling.
    EXPECT_EQ(validateWaiterUsername(u"  sara٠١ "_s), u"sara01"_s);
    EXPECT_EQ(validationOf([] { validateWaiterName(u"   "_s); }), u"Enter the waiter's name."_s);
    EXPECT_EQ(validateWaiterName(u" Sara Ali "_s), u"Sara Ali"_s);
    EXPECT_EQ(validationOf([] { validateWaiterPassword(u"abc"_s); }),
        u"The password needs at least 4 characters."_s);
    // Passwords are not trimmed, unlike names: four spaces count as four characters.
    EXPECT_EQ(validationOf([] { validateWaiterPassword(u"    "_s); }), QString());
}

TEST(WaiterRules, PinInputIsTrimmedAndMadeAscii)
{
    // Two digit sets are covered, Arabic here and the Persian forms on the next line.
    EXPECT_EQ(normalizePinInput(u" ٤٣٢١ "_s), u"4321"_s);
    EXPECT_EQ(normalizePinInput(u"۱۲۳۴"_s), u"1234"_s);
    // Blank input and no input both come out as "no PIN", not as an empty one.
    EXPECT_FALSE(normalizePinInput(u"   "_s).has_value());
    EXPECT_FALSE(normalizePinInput(std::nullopt).has_value());
    // The check itself neither trims nor converts digits. `١٢٣٤` and ` 1234` are refused here, so
    // typed input has to pass through `normalizePinInput` first.
    const std::pair<QString, bool> pins[] = {
        {u"1234"_s, true},
        {u"123456"_s, true},
        {u"123"_s, false},
        {u"1234567"_s, false},
        {u"12a4"_s, false},
        {u"١٢٣٤"_s, false},
        {u" 1234"_s, false},
    };
    for (const auto& c : pins) {
        EXPECT_EQ(isValidPin(c.first), c.second) << c.first.toStdString();
        // The throwing validator must agree with the yes-or-no check on each case.
        EXPECT_EQ(validationOf([&] { validateWaiterPin(c.first); }).isEmpty(), c.second)
            << c.first.toStdString();
    }
    EXPECT_EQ(validationOf([] { validateWaiterPin(u"123"_s); }), u"The PIN must be 4–6 digits."_s);
}

// A fixed key and PIN with a digest from another implementation. If the algorithm, the text
// encoding or the letter case of the hex changed, this would fail, and hashes stored earlier would
// stop matching.
TEST(WaiterPinHash, IsHmacSha256InLowerCaseHex)
{
    // Computed with Python's hmac module.
    EXPECT_EQ(WaiterRepository::hashPin(QByteArrayLiteral("0123456789abcdef0123456789abcdef"), u"1234"_s),
        u"124ae6422d95f7227c344d01d4c1c00afe0857541a4f11e8a5ec1795426d65c2"_s);
}

TEST(WaiterPinHash, ComparisonNeedsEqualLengthAndEveryCharacter)
{
    EXPECT_TRUE(pinHashesEqual(u"abcd"_s, u"abcd"_s));
    // The differences sit in the last character, the first one and the length, so a comparison
    // that skips either end is caught.
    EXPECT_FALSE(pinHashesEqual(u"abcd"_s, u"abce"_s));
    EXPECT_FALSE(pinHashesEqual(u"xbcd"_s, u"abcd"_s));
    EXPECT_FALSE(pinHashesEqual(u"abc"_s, u"abcd"_s));
    // Two empty hashes count as equal, so this comparison alone does not tell whether a PIN has
    // been set.
    EXPECT_TRUE(pinHashesEqual(QString(), QString()));
}

TEST(WaiterRecord, CopyWithKeepsTheAccountState)
{
    Waiter waiter;
    waiter.id = u"w1"_s;
    waiter.username = u"sara"_s;
    waiter.fullName = u"Sara"_s;
    waiter.phone = u"0100"_s;
    waiter.passwordHash = u"hash"_s;
    waiter.hasPin = true;
    waiter.isActive = false;
    // With `nullopt` alone the phone stays. The call below passes `true` after it, and that clears
    // the phone.
    const Waiter kept = waiter.copyWith(u"sara2"_s, u"Sara Two"_s, std::nullopt);
    EXPECT_EQ(kept.phone, u"0100"_s);
    EXPECT_EQ(kept.passwordHash, u"hash"_s);
    EXPECT_TRUE(kept.hasPin);
    EXPECT_FALSE(kept.isActive);
    const Waiter changed = waiter.copyWith(
        u"sara"_s, u"Sara"_s, std::nullopt, true, u"new"_s, WaiterPermissions{WaiterPermission::requestBill});
    EXPECT_FALSE(changed.phone.has_value());
    EXPECT_EQ(changed.passwordHash, u"new"_s);
    EXPECT_EQ(changed.permissions, WaiterPermissions{WaiterPermission::requestBill});
}

TEST(WaiterPasswordHash, IsBcryptThatVerifies)
{
    // Four spaces verify and three do not, so the password is hashed exactly as typed.
    const QString hash = test::await(hashWaiterPassword(u"    "_s));
    EXPECT_TRUE(hash.startsWith(u"$2a$10$"_s));
    EXPECT_TRUE(verifySecret(u"    "_s, hash));
    EXPECT_FALSE(verifySecret(u"   "_s, hash));
    // Bcrypt uses at most 72 bytes of its input. 73 ASCII letters are one byte over and are
    // refused rather than silently cut.
    EXPECT_THROW(test::await(hashWaiterPassword(QString(73, u'a'))), ValidationException);
}

using CafeRowsTest = test::CafeTest;

// Rows that lack the columns with defaults read as the defaults say.
TEST_F(CafeRowsTest, MissingColumnsReadAsTheirDefaults)
{
    // Area, seats and position are set to values other than the defaults and then left out of the
    // SELECT. The 4 and 0 expected below can therefore only come from the record reader.
    const CafeTable stored = addTable(u"T1"_s, u"Hall"_s, 7, 2);
    const auto [table, waiter] = test::await(DatabaseService::instance().run([](Connection& c) {
        const std::optional<CafeTable> t
            = c.select(u"SELECT id, name, created_at, updated_at FROM cafe_tables"_s)
                  .first<CafeTable, RecordReader<CafeTable>>();
        c.insert(u"waiters"_s,
            {{u"id"_s, u"w1"_s}, {u"username"_s, u"sara"_s}, {u"full_name"_s, u"Sara"_s},
                {u"password_hash"_s, u"x"_s}, {u"pin_hash"_s, u""_s}, {u"created_at"_s, nowIso()},
                {u"updated_at"_s, nowIso()}});
        const std::optional<Waiter> w
            = c.select(u"SELECT id, username, full_name, created_at, updated_at FROM waiters"_s)
                  .first<Waiter, RecordReader<Waiter>>();
        return std::pair{*t, *w};
    }));
    EXPECT_EQ(table.id, stored.id);
    EXPECT_EQ(table.seats, 4);
    EXPECT_EQ(table.position, 0);
    EXPECT_TRUE(table.isActive);
    EXPECT_FALSE(table.area.has_value());
    // The row does hold a password hash, but the query did not select it, so the field reads as
    // empty.
    EXPECT_EQ(waiter.passwordHash, QString());
    EXPECT_FALSE(waiter.hasPin);
    EXPECT_TRUE(waiter.isActive);
    EXPECT_TRUE(waiter.permissions.isEmpty());
    // An empty stored hash is no PIN either.
    EXPECT_FALSE(test::await(waiters.getById(u"w1"_s))->hasPin);
}

} // namespace
} // namespace zavod
