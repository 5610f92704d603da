/*
 * Checks how rows are read through a real SQLite connection: typed getters, column lookup by name,
 * and reuse of prepared statements. The fixture fills table t with ids 1 to 5 before a test runs,
 * and the tests then step Result objects taken from the shared connection. Many of them depend on
 * when a Result is destroyed, because a statement that is still in use cannot be handed out again
 * or dropped from the cache. The cache tests watch this through the connection's statement count
 * and through the rows that come back.
 */
#include "data/connection.h"
#include "data/row.h"
#include "data/statement_cache.h"
#include "database_probe.h"

#include <QSize>

#include <SQLiteCpp/Exception.h>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class RowTest : public test::ScratchFileTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first because db() is used right after it. CREATE TABLE has no IF
        // NOT EXISTS, so it must find a database without t.
        test::ScratchFileTest::SetUp();
        db().execute(u"CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)"_s);
        for (int i = 1; i <= 5; ++i) {
            db().insert(u"t"_s, {{u"id"_s, i}, {u"name"_s, u"n%1"_s.arg(i)}});
        }
    }

    // Reads column 0 of every row and runs the statement to its end, so the Result is finished and
    // released on return.
    QList<qint64> ids(const QString& sql)
    {
        QList<qint64> out;
        Result result = db().select(sql);
        while (result.next()) {
            out << result.row().int64(0);
        }
        return out;
    }
};

// One stored value with the answer expected from every getter. Text that is not a number reads as
// 0 and false, while "12" reads as 12 and true.
struct TypedCase {
    const char* name;
    QVariant stored;
    QString text;
    std::optional<QString> optionalText;
    qint64 int64;
    double real;
    bool boolean;
    ColumnType type;
};

TEST_F(RowTest, TypedGettersReadEachKindOfValue)
{
    // 2.75 is cut to 2 as an integer, not rounded. 0.25 becomes 0 as an integer yet is true as a
    // boolean, so boolean() cannot be built on int64().
    const TypedCase cases[] = {
        {"text", u"مقهى 7"_s, u"مقهى 7"_s, u"مقهى 7"_s, 0, 0.0, false, ColumnType::text},
        {"numeric text", u"12"_s, u"12"_s, u"12"_s, 12, 12.0, true, ColumnType::text},
        {"integer", qint64(-3), u"-3"_s, u"-3"_s, -3, -3.0, true, ColumnType::integer},
        {"zero", qint64(0), u"0"_s, u"0"_s, 0, 0.0, false, ColumnType::integer},
        {"real", 2.75, u"2.75"_s, u"2.75"_s, 2, 2.75, true, ColumnType::real},
        {"small real", 0.25, u"0.25"_s, u"0.25"_s, 0, 0.25, true, ColumnType::real},
        {"null", QVariant(), u""_s, std::nullopt, 0, 0.0, false, ColumnType::null},
    };
    for (const TypedCase& c : cases) {
        Result result = db().select(u"SELECT ? AS v"_s, {c.stored});
        ASSERT_TRUE(result.next()) << c.name;
        const Row& row = result.row();
        const int v = result.column(u"v");
        EXPECT_EQ(row.type(v), c.type) << c.name;
        EXPECT_EQ(row.text(v), c.text) << c.name;
        EXPECT_EQ(row.optionalText(v), c.optionalText) << c.name;
        EXPECT_EQ(row.int64(v), c.int64) << c.name;
        EXPECT_DOUBLE_EQ(row.real(v), c.real) << c.name;
        EXPECT_EQ(row.boolean(v), c.boolean) << c.name;
        EXPECT_EQ(row.isNull(v), c.type == ColumnType::null) << c.name;
        EXPECT_EQ(row.value(v), c.stored.isValid() ? c.stored : QVariant()) << c.name;
        EXPECT_FALSE(result.next()) << c.name;
    }
    // The length 3 is given explicitly because the first byte is zero and would otherwise end the
    // data at once.
    Result bytes = db().select(u"SELECT ? AS b"_s, {QByteArray("\0\1\2", 3)});
    ASSERT_TRUE(bytes.next());
    EXPECT_EQ(bytes.row().blob(0), QByteArray("\0\1\2", 3));
    EXPECT_EQ(bytes.row().type(0), ColumnType::blob);
}

TEST_F(RowTest, AColumnNameIsCheckedOnceAndAMisspeltOneThrows)
{
    Result result = db().select(u"SELECT id, name AS label FROM t ORDER BY id"_s);
    // The names are known before the first row, so an empty result catches a typo too.
    EXPECT_EQ(result.column(u"label"), 1);
    EXPECT_EQ(result.row().columnName(0), u"id"_s);
    // The alias replaces the source name, and the lookup is case-sensitive, unlike SQL itself.
    EXPECT_THROW(result.column(u"name"), std::invalid_argument);
    EXPECT_THROW(result.column(u"ID"), std::invalid_argument);
    Result none = db().select(u"SELECT id FROM t WHERE 0"_s);
    EXPECT_THROW(none.column(u"idd"), std::invalid_argument);
    ASSERT_TRUE(result.next());
    EXPECT_EQ(result.row().values(), (QVariantMap{{u"id"_s, qint64(1)}, {u"label"_s, u"n1"_s}}));
}

TEST_F(RowTest, AStatementRunAgainIsPreparedOnceAndStartsAfresh)
{
    const QString sql = u"SELECT id FROM t WHERE id >= ? ORDER BY id"_s;
    // Puts a plain select through the cache before the baseline count is taken, so the three runs
    // below should add exactly one statement.
    ids(u"SELECT 1"_s);
    const int before = db().cachedStatementCount();
    for (int from : {4, 2, 5}) {
        Result result = db().select(sql, {from});
        ASSERT_TRUE(result.next());
        EXPECT_EQ(result.row().int64(0), from);
        // Left after the first row: the next use must still start from the top.
    }
    EXPECT_EQ(db().cachedStatementCount(), before + 1);
    // The values of the last use are gone: running it without any is refused, not answered.
    EXPECT_THROW(db().select(sql), std::invalid_argument);
    // Ids 3, 4 and 5 match, hence three rows.
    EXPECT_EQ(db().rawQuery(sql, {3}).size(), 3);
}

TEST_F(RowTest, NestedUseOfTheSameStatementGivesEachLoopItsOwnRows)
{
    const QString sql = u"SELECT id FROM t ORDER BY id"_s;
    QList<qint64> outer;
    Result result = db().select(sql);
    while (result.next()) {
        outer << result.row().int64(0);
        // The outer Result is still on a row here, so the inner call needs a separate statement;
        // sharing one would reset the outer loop.
        EXPECT_EQ(ids(sql), (QList<qint64>{1, 2, 3, 4, 5}));
    }
    EXPECT_EQ(outer, (QList<qint64>{1, 2, 3, 4, 5}));
}

TEST_F(RowTest, TheCacheStaysWithinItsCapacity)
{
    // Mixes five recurring texts (i % 5 + 1 gives 1 to 5) with a new text per turn, which forces
    // evictions while the recurring ones must keep answering.
    for (int i = 0; i < StatementCache::kDefaultCapacity * 2; ++i) {
        EXPECT_EQ(ids(u"SELECT id FROM t WHERE id = %1"_s.arg(i % 5 + 1)).size(), 1);
        ids(u"SELECT %1"_s.arg(i));
    }
    EXPECT_EQ(db().cachedStatementCount(), StatementCache::kDefaultCapacity);
    // Statements still in use are not dropped, however many there are.
    std::vector<Result> open;
    for (int i = 0; i < StatementCache::kDefaultCapacity + 3; ++i) {
        open.push_back(db().select(u"SELECT %1 AS n"_s.arg(1000 + i)));
    }
    for (Result& result : open) {
        ASSERT_TRUE(result.next());
    }
    // The last i is the capacity + 2, so its value is 1000 more than that.
    EXPECT_EQ(open.back().row().int64(0), 1000 + StatementCache::kDefaultCapacity + 2);
}

TEST_F(RowTest, AResultLeftEarlyOrFailedHoldsNothingOpen)
{
    {
        // Destroyed at the closing brace with four rows unread, which must release the statement.
        Result result = db().select(u"SELECT id FROM t ORDER BY id"_s);
        ASSERT_TRUE(result.next());
    }
    // Two values for one placeholder, then a type that cannot be bound: both must throw without
    // leaving the statement busy.
    EXPECT_THROW(db().select(u"SELECT id FROM t WHERE id = ?"_s, {1, 2}), std::invalid_argument);
    EXPECT_THROW(db().select(u"SELECT id FROM t WHERE id = ?"_s, {QVariant::fromValue(QSize())}),
        std::invalid_argument);
    EXPECT_EQ(ids(u"SELECT id FROM t WHERE id = 1"_s).size(), 1);
    // A statement still stepping would make SQLite refuse to drop the table it reads.
    db().execute(u"DROP TABLE t"_s);
    // The statement kept for that SQL now fails when run, as a fresh one would.
    EXPECT_THROW(db().select(u"SELECT id FROM t ORDER BY id"_s).next(), SQLite::Exception);
}

} // namespace
} // namespace zavod
