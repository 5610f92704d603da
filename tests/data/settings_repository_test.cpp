/*
 * Tests how settings are read, written and turned into money formatting, against a seeded database
 * in a temporary home. Each write is followed through three places: the row in app_settings, the
 * entry in audit_logs and the event on the change bus, which a recorder collects. Failing and
 * empty writes must leave no trace in any place the tests look at. The money tests change values
 * that live outside the repository, so the fixture saves them before each test and puts them back
 * afterwards.
 */
#include "core/change_event_bus.h"
#include "core/errors.h"
#include "core/money.h"
#include "core/service_registry.h"
#include "data/settings_repository.h"
#include "support/event_recorder.h"
#include "support/test_environment.h"
#include "users/audit_service.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Registers the event bus and the audit service that the writes report to, and starts recording
// before the test body runs, so no event of the test is missed.
class SettingsRepositoryTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        bus = &services().registerPermanent(std::make_shared<ChangeEventBus>());
        services().registerPermanent(std::make_shared<AuditService>());
        events.listen(*bus);
        // Kept because loadMoneySettings changes a value shared beyond this fixture; without
        // restoring it, later tests in the same process would format money differently.
        previousMoney = currentMoneySettings();
    }
    void TearDown() override
    {
        setCurrentMoneySettings(previousMoney);
        TempHomeTest::TearDown();
    }

    QList<DataChangeEvent> settingsEvents() const { return events.of(DataDomain::settings); }

    // Oldest first. The rowid settles ties between entries with equal timestamps, so last() is the
    // latest write even under a stopped clock. The action is captured by value, so the query
    // doesn't depend on the caller's string.
    ValueRows auditRows(const QString& action)
    {
        return test::await(repo.db().run([action](Connection& c) {
            return c.rawQuery(
                u"SELECT * FROM audit_logs WHERE action = ? ORDER BY created_at, rowid"_s, {action});
        }));
    }

    SettingsRepository repo;
    // Points at the bus handed to the service registry in SetUp; the fixture doesn't own it.
    ChangeEventBus* bus = nullptr;
    test::EventRecorder events;
    MoneySettings previousMoney;
};

TEST_F(SettingsRepositoryTest, MissingKeyReadsAsNothingOrTheDefault)
{
    EXPECT_FALSE(test::await(repo.get(u"never_written"_s)).has_value());
    EXPECT_EQ(test::await(repo.getOr(u"never_written"_s, u"fallback"_s)), u"fallback"_s);
    // The seeded row wins over the default, which applies only when the key has no row.
    EXPECT_EQ(test::await(repo.getOr(u"invoice_prefix"_s, u"x"_s)), u"INV"_s);
}

TEST_F(SettingsRepositoryTest, SetReplacesTheRowAuditsAndAnnouncesTheKey)
{
    test::ScopedFakeClock clock(QDateTime(QDate(2026, 6, 1), QTime(10, 0), Qt::UTC));
    test::await(repo.set(u"locale"_s, u"ar"_s));
    // Moves time between the two writes: 10:00:00 plus 5000 ms gives the 10:00:05.000 expected
    // below, proving that the second write renewed updated_at.
    clock->advanceMs(5000);
    test::await(repo.set(u"locale"_s, u"en"_s));

    const ValueRows rows = test::await(repo.db().run([](Connection& c) {
        return c.rawQuery(u"SELECT value, updated_at FROM app_settings WHERE key = 'locale'"_s);
    }));
    // One row after two writes means the key was replaced, not added again, while the audit log
    // keeps an entry for each write.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(u"value"_s).toString(), u"en"_s);
    EXPECT_EQ(rows.first().value(u"updated_at"_s).toString(), u"2026-06-01T10:00:05.000Z"_s);

    const ValueRows audit = auditRows(u"settings.update"_s);
    ASSERT_EQ(audit.size(), 2);
    EXPECT_EQ(audit.last().value(u"details"_s).toString(), u"Setting \"locale\" updated"_s);
    EXPECT_EQ(audit.last().value(u"entity"_s).toString(), u"app_setting"_s);
    EXPECT_EQ(audit.last().value(u"entity_id"_s).toString(), u"locale"_s);
    EXPECT_EQ(audit.last().value(u"username"_s).toString(), u"system"_s);

    const QList<DataChangeEvent> settings = settingsEvents();
    ASSERT_EQ(settings.size(), 2);
    // A single set names its key in the event; setMany, tested next, leaves the entity out.
    EXPECT_EQ(settings.last(), (DataChangeEvent{DataDomain::settings, u"settings.update"_s, u"locale"_s}));
}

TEST_F(SettingsRepositoryTest, SetManyWritesOneTimeOneAuditEntryAndOneEvent)
{
    // Mixes two seeded keys with one that has no row yet, so updating and inserting are both
    // covered by one call.
    test::await(repo.setMany(
        {{u"store_name"_s, u"Joe's Café"_s}, {u"a_new_key"_s, u"1"_s}, {u"invoice_prefix"_s, u"F"_s}}));

    const ValueRows rows = test::await(repo.db().run([](Connection& c) {
        return c.rawQuery(u"SELECT key, value, updated_at FROM app_settings "
                          "WHERE key IN ('store_name', 'a_new_key', 'invoice_prefix')"_s);
    }));
    ASSERT_EQ(rows.size(), 3);
    // A set keeps distinct values, so three rows with one shared time leave a single stamp.
    QSet<QString> stamps;
    for (const ValueRow& row : rows) {
        stamps.insert(row.value(u"updated_at"_s).toString());
    }
    EXPECT_EQ(stamps.size(), 1);
    EXPECT_EQ(test::await(repo.get(u"store_name"_s)), u"Joe's Café"_s);

    const ValueRows audit = auditRows(u"settings.update"_s);
    ASSERT_EQ(audit.size(), 1);
    // The keys appear in the order they were passed, not sorted.
    EXPECT_EQ(audit.first().value(u"details"_s).toString(),
        u"Settings updated: store_name, a_new_key, invoice_prefix"_s);
    // With several keys no single one can stand as the entity, so it stays NULL and the details
    // carry the names.
    EXPECT_TRUE(audit.first().value(u"entity_id"_s).isNull());
    const QList<DataChangeEvent> settings = settingsEvents();
    ASSERT_EQ(settings.size(), 1);
    EXPECT_FALSE(settings.first().entityId.has_value());
}

TEST_F(SettingsRepositoryTest, EmptySetManyWritesNothing)
{
    // An empty list must not even leave an audit entry or an event, as nothing has changed.
    test::await(repo.setMany({}));
    EXPECT_TRUE(auditRows(u"settings.update"_s).isEmpty());
    EXPECT_TRUE(events.isEmpty());
}

// Uses the overload that works on a caller's connection, so the write belongs to the caller's
// transaction. The exception after it rolls back the row, and no event may announce a change that
// was undone.
TEST_F(SettingsRepositoryTest, SetManyInsideAFailingTransactionLeavesNothing)
{
    EXPECT_THROW(test::await(repo.db().transaction([](Connection& c) {
        SettingsRepository::setMany(c, {{u"store_name"_s, u"Changed"_s}}, Actor{}, nowIso());
        throw std::runtime_error("later step failed");
    })),
        std::runtime_error);
    EXPECT_NE(test::await(repo.get(u"store_name"_s)), u"Changed"_s);
    EXPECT_TRUE(events.isEmpty());
}

// A 1 MiB invoice prefix used to make every invoice number 1 MiB long.
TEST_F(SettingsRepositoryTest, ValuesLongerThanTheirKindAllowsAreRefusedWithNothingWritten)
{
    // Two keys have short limits, the store name a middle one, and the last two share 4000, one of
    // them a key this test made up.
    const struct {
        QString key;
        int longest;
    } cases[] = {
        {u"invoice_prefix"_s, 40},
        {u"currency_symbol"_s, 40},
        {u"store_name"_s, 200},
        {u"receipt_footer"_s, 4000},
        {u"a_key_of_another_part"_s, 4000},
    };
    for (const auto& c : cases) {
        // Tries one character over the limit and then 1,048,576 characters; for invoice_prefix the
        // first is 41.
        for (const QString& value : {QString(c.longest + 1, u'x'), QString(1 << 20, u'x')}) {
            try {
                // The valid locale comes first on purpose: if values were checked one by one while
                // writing, it would already be stored when the second is refused.
                test::await(repo.setMany({{u"locale"_s, u"ar"_s}, {c.key, value}}));
                // Reached only when no exception was thrown, which is a failure here.
                ADD_FAILURE() << c.key.toStdString();
            } catch (const ValidationException& e) {
                EXPECT_EQ(e.message(), u"Must be at most %1 characters"_s.arg(c.longest));
                EXPECT_EQ(e.field(), c.key);
            }
        }
        EXPECT_NE(test::await(repo.get(u"locale"_s)), std::optional<QString>(u"ar"_s));
        // A value of exactly the longest length must still pass, which pins the limit from both
        // sides.
        test::await(repo.set(c.key, QString(c.longest, u'x')));
        EXPECT_EQ(test::await(repo.get(c.key))->size(), c.longest);
    }
    // Five accepted writes give five entries; the ten refused ones added none.
    EXPECT_EQ(auditRows(u"settings.update"_s).size(), qsizetype(std::size(cases)));
}

TEST(SettingsBoolean, OneOrTrueInAnyCase)
{
    // Only the letter case is forgiven: " 1" with a leading space is false, as are "yes", an empty
    // string and a missing value.
    const std::pair<std::optional<QString>, bool> cases[] = {
        {u"1"_s, true},
        {u"true"_s, true},
        {u"TRUE"_s, true},
        {u"True"_s, true},
        {u"0"_s, false},
        {u"yes"_s, false},
        {u""_s, false},
        {std::nullopt, false},
        {u" 1"_s, false},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(SettingsRepository::isTrue(value), expected) << value.value_or(u"<none>"_s).toStdString();
    }
}

// Each of the three parts is judged alone, so one bad value doesn't stop the others from being
// taken.
TEST_F(SettingsRepositoryTest, LoadMoneySettingsTakesOnlyValidValues)
{
    struct Case {
        const char* symbol;
        const char* decimals;
        const char* after;
        MoneySettings expected;
    };
    // Differs from most stored values below, so a part that was refused shows up as the value it
    // had here.
    const MoneySettings start{u"$"_s, 2, false};
    // In the last case "x" is taken, "-1" is refused so the decimals stay at 2, and "1" puts the
    // symbol after the amount.
    const Case cases[] = {
        {"SAR", "3", "1", {u"SAR"_s, 3, true}},
        {"", "5", "true", {u"$"_s, 2, false}}, // empty symbol, decimals out of range, "true" is not "1"
        {" € ", "abc", "0", {u" € "_s, 2, false}}, // the symbol is kept as stored
        {"ر.س", "0", "1", {u"ر.س"_s, 0, true}},
        {"x", "-1", "1", {u"x"_s, 2, true}},
    };
    for (const Case& c : cases) {
        // Reset for each case, or a refused part would keep what the previous case had loaded.
        setCurrentMoneySettings(start);
        test::await(repo.setMany({{u"currency_symbol"_s, QString::fromUtf8(c.symbol)},
            {u"currency_decimal_places"_s, QString::fromUtf8(c.decimals)},
            {u"currency_symbol_after"_s, QString::fromUtf8(c.after)}}));
        test::await(loadMoneySettings());
        EXPECT_EQ(currentMoneySettings(), c.expected) << c.symbol << "/" << c.decimals << "/" << c.after;
    }
    // A key without a row leaves its part as it was.
    setCurrentMoneySettings({u"KWD"_s, 3, true});
    // The pattern is anchored at the start, so it removes the currency_ keys but leaves
    // loyalty_points_per_currency in place.
    test::await(repo.db().run(
        [](Connection& c) { c.execute(u"DELETE FROM app_settings WHERE key LIKE 'currency_%'"_s); }));
    test::await(loadMoneySettings());
    EXPECT_EQ(currentMoneySettings(), (MoneySettings{u"KWD"_s, 3, true}));
}

} // namespace
} // namespace zavod
