/*
 * Exercises the shared repository helpers on the expense category table and on small in-memory
 * databases. It covers paging and counting, LIKE escaping, reading a count, the check on table
 * names, and updates by id. Instance calls such as listPage are awaited on the application
 * database, while the static forms take a Connection and so can run inside a transaction the
 * caller already holds. A new database already contains five categories, which is why the expected
 * totals are five higher than what a test adds.
 */
#include "core/change_event_bus.h"
#include "core/errors.h"
#include "core/service_registry.h"
#include "data/base_repository.h"
#include "support/event_recorder.h"
#include "support/test_environment.h"
#include "users/audit_service.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class BaseRepositoryTest : public test::TempHomeTest {
protected:
    BaseRepository repo;

    // Adds `n` expense categories named "Cat 001" ... with increasing created_at.
    void addCategories(int n)
    {
        // All rows go in as one transaction, so a failure part way through leaves none of them
        // behind.
        test::await(repo.db().transaction([n](Connection& c) {
            // Starts at 1 and pads to three digits, so sorting by name and sorting by time give
            // the same order. Row i is stamped i seconds after the start of 2026.
            for (int i = 1; i <= n; ++i) {
                const QString stamp
                    = dateParam(QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i));
                BaseRepository::insert(c, u"expense_categories"_s,
                    {{u"id"_s, u"cat-%1"_s.arg(i, 3, 10, QChar(u'0'))},
                        {u"name"_s, u"Cat %1"_s.arg(i, 3, 10, QChar(u'0'))}, {u"created_at"_s, stamp},
                        {u"updated_at"_s, stamp}});
            }
        }));
    }

    // Reads the id of each row; the column is looked up once per result.
    class IdOf {
    public:
        explicit IdOf(const Row& shape)
            : m_id(shape.column(u"id"))
        {
        }
        // Uses the column position found in the constructor, so no name is looked up per row.
        QString operator()(const Row& row) const { return row.text(m_id); }

    private:
        int m_id;
    };
};

TEST_F(BaseRepositoryTest, ListPageClampsPageAndPageSize)
{
    addCategories(205);
    struct Case {
        int page;
        int pageSize;
        int usedPage;
        int usedSize;
        int rows;
    };
    // Pages below 1 become 1 and sizes are held between 1 and 200. For {2, 200} the first 200 of
    // 210 rows are skipped and 10 remain; {3, 100} skips the same 200.
    const Case cases[] = {
        {0, 0, 1, 1, 1},
        {-3, 10, 1, 10, 10},
        {1, 1000, 1, 200, 200},
        {2, 200, 2, 200, 10}, // 205 seeded-free rows + the 5 first-run categories
        {3, 100, 3, 100, 10},
    };
    // The rowid in the order settles ties in created_at, without which rows could move between
    // pages.
    for (const Case& c : cases) {
        const auto page = test::await(repo.listPage<QString, IdOf>(
            u"expense_categories"_s, {}, {}, u"created_at, rowid"_s, c.page, c.pageSize));
        EXPECT_EQ(page.page, c.usedPage);
        EXPECT_EQ(page.pageSize, c.usedSize);
        EXPECT_EQ(page.items.size(), c.rows) << c.page << "/" << c.pageSize;
        EXPECT_EQ(page.total, 210);
    }
    EXPECT_EQ(BaseRepository::pageOffset(0, 0), 0);
    // The offset applies the same limits as the page: a size of 1000 counts as 200, so page 3
    // starts at 2 * 200 = 400.
    EXPECT_EQ(BaseRepository::pageOffset(3, 1000), 400);
}

TEST_F(BaseRepositoryTest, AFarPageIsEmptyInsteadOfWrappingToTheFirst)
{
    addCategories(3);
    // 19,999,999 * 200 does not fit in 32 bits. It would wrap to a negative number, and SQLite
    // treats a negative OFFSET as 0, which would return the first page. The arithmetic therefore
    // has to be done in 64 bits.
    EXPECT_EQ(BaseRepository::pageOffset(20'000'000, 200), qint64{3'999'999'800});
    EXPECT_EQ(BaseRepository::pageOffset(std::numeric_limits<int>::max(), 200),
        (qint64{std::numeric_limits<int>::max()} - 1) * 200);
    const auto page = test::await(repo.listPage<QString, IdOf>(
        u"expense_categories"_s, {}, {}, u"created_at, rowid"_s, 20'000'000, 200));
    // The requested page number is reported back unchanged and not pulled in to the last page,
    // while the total still tells the caller how many rows exist.
    EXPECT_EQ(page.page, 20'000'000);
    EXPECT_TRUE(page.items.isEmpty());
    EXPECT_EQ(page.total, 8); // 3 added + the 5 first-run categories
}

TEST_F(BaseRepositoryTest, CountUsesTheSameConditionAsThePage)
{
    addCategories(12);
    // A page size of 2 against three matches, so the total cannot be confused with the number of
    // rows returned.
    const auto page = test::await(repo.listPage<QString, IdOf>(
        u"expense_categories"_s, u"name LIKE ? ESCAPE '\\'"_s, {u"Cat 01%"_s}, u"name"_s, 1, 2));
    EXPECT_EQ(page.total, 3); // Cat 010, 011, 012
    EXPECT_EQ(page.items, (QList<QString>{u"cat-010"_s, u"cat-011"_s}));
    // Without a condition the whole table is counted: 12 added and the 5 from the first run.
    EXPECT_EQ(test::await(repo.count(u"expense_categories"_s)), 17);
}

// If the backslash were escaped last, the backslashes just added before percent and underscore
// would be doubled too, and the wildcards would be active again.
TEST(EscapeLike, EscapesBackslashFirstThenPercentAndUnderscore)
{
    // Each backslash is written twice in these literals. The last case is the text a, backslash,
    // percent: the backslash becomes two and the percent gains one, so three backslashes stand
    // before the percent.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"%_\\", u"\\%\\_\\\\"},
        {u"50% off_now", u"50\\% off\\_now"},
        {u"plain text", u"plain text"},
        {u"a\\%", u"a\\\\\\%"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(BaseRepository::escapeLike(QString::fromUtf16(input)), QString::fromUtf16(expected));
    }
}

TEST_F(BaseRepositoryTest, EscapedLikeMatchesLiterally)
{
    test::await(repo.db().run([](Connection& c) {
        // The names come in pairs that an unescaped pattern would confuse: "100%" would also find
        // "1000 juice", and "a_b" would also find "axb".
        for (const char* name : {"100% juice", "1000 juice", "a_b", "axb"}) {
            BaseRepository::insert(c, u"expense_categories"_s,
                {{u"id"_s, newId()}, {u"name"_s, QString::fromLatin1(name)}, {u"created_at"_s, nowIso()},
                    {u"updated_at"_s, nowIso()}});
        }
    }));
    // The outer percent signs are added after escaping, so they remain wildcards while those in
    // the text are literal. The ESCAPE clause is needed because SQLite has no default escape
    // character.
    auto matches = [this](const QString& text) {
        return test::await(repo.count(u"expense_categories"_s, u"name LIKE ? ESCAPE '\\'"_s,
            {u"%"_s + BaseRepository::escapeLike(text) + u"%"_s}));
    };
    EXPECT_EQ(matches(u"100%"_s), 1);
    EXPECT_EQ(matches(u"a_b"_s), 1);
    // SQLite refuses a LIKE pattern of 50,000 characters; the bound keeps every search answerable.
    EXPECT_EQ(matches(QString(50'000, u'x')), 0);
    // The shortened text still has x's after "juice", so the two juice rows must not match.
    EXPECT_EQ(matches(u"juice"_s + QString(50'000, u'x')), 0);
}

TEST(EscapeLike, CutsTheSearchTextToItsBoundWithoutSplittingACharacter)
{
    EXPECT_EQ(
        BaseRepository::escapeLike(QString(50'000, u'x')), QString(BaseRepository::kMaxSearchLength, u'x'));
    // "%" counts once before it is escaped.
    EXPECT_EQ(BaseRepository::escapeLike(QString(300, u'%')).size(), 2 * BaseRepository::kMaxSearchLength);
    // A pair straddling the bound is dropped whole rather than leaving half a character.
    const QString face = QString::fromUtf16(u"\U0001F600");
    // The face takes two UTF-16 units. After kMaxSearchLength - 1 letters there is room for one of
    // them, so the cut would fall in the middle of the pair.
    const QString straddling = QString(BaseRepository::kMaxSearchLength - 1, u'a') + face + u"tail"_s;
    EXPECT_EQ(BaseRepository::escapeLike(straddling), QString(BaseRepository::kMaxSearchLength - 1, u'a'));
    // One letter fewer leaves room for both units, so the face is kept and just the tail is lost.
    const QString fitting = QString(BaseRepository::kMaxSearchLength - 2, u'a') + face + u"tail"_s;
    EXPECT_EQ(
        BaseRepository::escapeLike(fitting), QString(BaseRepository::kMaxSearchLength - 2, u'a') + face);
}

TEST(FirstIntOrZero, ReadsTheFirstValueAsAWholeNumber)
{
    // Fractions are cut towards zero, so 12.9 gives 12 and -3.7 gives -3. Text is not parsed, even
    // if it looks like a number, and null counts as 0.
    const std::pair<QVariant, qint64> cases[] = {
        {QVariant(12.9), 12},
        {QVariant(qint64(42)), 42},
        {QVariant(u"17"_s), 0},
        {QVariant(), 0},
        {QVariant(-3.7), -3},
    };
    Connection c(u":memory:"_s);
    for (const auto& [value, expected] : cases) {
        // The 5 in the first column would show up if the value were read by position instead of by
        // name.
        Result result = c.select(u"SELECT ? AS other, ? AS cnt"_s, {5, value});
        EXPECT_EQ(BaseRepository::firstIntOrZero(result, u"cnt"), expected) << value.toString().toStdString();
    }
    // A result without rows gives 0 as well.
    Result empty = c.select(u"SELECT 1 AS cnt WHERE 0"_s);
    EXPECT_EQ(BaseRepository::firstIntOrZero(empty, u"cnt"), 0);
    // A misspelt column is a mistake in the code, not a zero.
    Result misspelt = c.select(u"SELECT 1 AS cnt"_s);
    EXPECT_THROW(BaseRepository::firstIntOrZero(misspelt, u"count"), std::invalid_argument);
}

// A table name cannot be bound as a parameter and has to go into the statement's text, so it is
// checked first. Spaces, punctuation, an empty name and a leading digit are refused by an
// exception before anything is run.
TEST(Count, RefusesATableNameThatIsNotAPlainIdentifier)
{
    Connection c(u":memory:"_s);
    c.execute(u"CREATE TABLE t (id TEXT)"_s);
    EXPECT_EQ(BaseRepository::count(c, u"t"_s), 0);
    for (const QString& table : {u"t WHERE 1"_s, u"t; DROP TABLE t"_s, u""_s, u"1t"_s}) {
        EXPECT_THROW(BaseRepository::count(c, table), std::invalid_argument) << table.toStdString();
    }
}

TEST_F(BaseRepositoryTest, UpdateByIdOfAMissingRowThrowsNotFound)
{
    addCategories(1);
    // Caught by hand because the message is checked too, which EXPECT_THROW alone would not do.
    try {
        test::await(repo.updateById(u"expense_categories"_s, u"nope"_s, {{u"name"_s, u"X"_s}}));
        FAIL() << "expected NotFoundException";
    } catch (const NotFoundException& e) {
        EXPECT_EQ(e.message(), u"Record nope not found in expense_categories"_s);
    }
    // The same values again still count as a change.
    test::await(repo.updateById(u"expense_categories"_s, u"cat-001"_s, {{u"name"_s, u"Cat 001"_s}}));
}

TEST_F(BaseRepositoryTest, SetActiveFlipsTheFlagAndStampsUpdatedAt)
{
    test::ScopedFakeClock clock(QDateTime(QDate(2026, 5, 1), QTime(8, 0), Qt::UTC));
    addCategories(1);
    // addCategories stamps its rows with January times of its own, so the 08:01 expected below can
    // come from setActive alone.
    clock->advanceMs(60'000);
    test::await(repo.setActive(u"expense_categories"_s, u"cat-001"_s, false));
    const std::optional<ValueRow> row
        = test::await(repo.findById<ValueRow, ValuesReader>(u"expense_categories"_s, u"cat-001"_s));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value(u"is_active"_s).toInt(), 0);
    EXPECT_EQ(row->value(u"updated_at"_s).toString(), u"2026-05-01T08:01:00.000Z"_s);
    // Looking up a missing row gives an empty optional, whereas changing one throws.
    EXPECT_FALSE(test::await(repo.findById<ValueRow, ValuesReader>(u"expense_categories"_s, u"other"_s)));
    EXPECT_THROW(test::await(repo.setActive(u"expense_categories"_s, u"other"_s, true)), NotFoundException);
}

TEST_F(BaseRepositoryTest, WorkInsideACallersTransactionRollsBackWithIt)
{
    // Bus and audit service are registered so that anything announced or logged by mistake would
    // have somewhere to show up.
    auto& bus = services().registerPermanent(std::make_shared<ChangeEventBus>());
    services().registerPermanent(std::make_shared<AuditService>());
    test::EventRecorder events(bus);
    // Taken beforehand because the table need not be empty; what matters is that the number stays
    // the same.
    const int auditRows = test::await(repo.count(u"audit_logs"_s));

    // The insert succeeds, then the update of a missing id throws. The exception leaves the
    // transaction, which undoes the insert, and reaches the caller through await with its type
    // intact.
    EXPECT_THROW(test::await(repo.db().transaction([](Connection& c) {
        BaseRepository::insert(c, u"expense_categories"_s,
            {{u"id"_s, u"tx-1"_s}, {u"name"_s, u"Inside"_s}, {u"created_at"_s, nowIso()},
                {u"updated_at"_s, nowIso()}});
        BaseRepository::updateById(c, u"expense_categories"_s, u"missing"_s, {{u"name"_s, u"x"_s}});
    })),
        NotFoundException);
    EXPECT_FALSE(test::await(repo.findById<ValueRow, ValuesReader>(u"expense_categories"_s, u"tx-1"_s)));
    EXPECT_EQ(test::await(repo.count(u"audit_logs"_s)), auditRows);
    EXPECT_TRUE(events.isEmpty());
}

} // namespace
} // namespace zavod
