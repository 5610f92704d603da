/*
 * Runs the connection against SQLite and checks that bound values come back unchanged, that bad
 * names and statements are refused, and that row counts, pages and batches come out right. The
 * fixture gives the tests one small table; they write through the connection's own calls and read
 * back by query or count, so a refused call is also seen to have left nothing behind. Statement
 * texts kept by shape are covered twice: through the connection, by counting how many texts it
 * holds, and directly on a cache with room for two.
 */
#include "data/connection.h"
#include "data/sql_text_cache.h"
#include "database_probe.h"

#include <QDateTime>

#include <SQLiteCpp/Exception.h>
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class ConnectionTest : public test::ScratchFileTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the next statement already uses db().
        test::ScratchFileTest::SetUp();
        // The value column has no declared type, so SQLite stores what is bound without converting
        // it, which the read-back test depends on. The key column is quoted because KEY is an SQL
        // keyword.
        db().execute(u"CREATE TABLE t (id INTEGER PRIMARY KEY, \"key\" TEXT, value)"_s);
    }

    int count() { return test::scalar(db(), u"SELECT COUNT(*) FROM t"_s).toInt(); }
};

// A value as the caller passes it and as it comes back. The two differ where SQLite has no
// matching type: true returns as the integer 1, and the int -250 returns as a qint64.
struct ValueCase {
    const char* name;
    QVariant written;
    QVariant read;
};

TEST_F(ConnectionTest, ValuesAreBoundAndReadBackUnchanged)
{
    // The byte array is given its length of 3, since it would otherwise end at its leading zero;
    // the _s literal likewise keeps the letter after the embedded NUL. The text with DROP TABLE
    // shows that values are bound and not pasted into the statement.
    const QList<ValueCase> cases = {
        {"quotes and SQL", u"it's \"quoted\"; DROP TABLE t; --"_s, u"it's \"quoted\"; DROP TABLE t; --"_s},
        {"Arabic and emoji", u"مقهى ☕ 😀"_s, u"مقهى ☕ 😀"_s},
        {"embedded NUL", QString(u"a\0b"_s), QString(u"a\0b"_s)},
        {"empty text", u""_s, u""_s},
        {"null", QVariant(), QVariant()},
        {"true", true, qint64(1)},
        {"false", false, qint64(0)},
        {"largest integer", std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()},
        {"negative integer", -250, qint64(-250)},
        {"real", 2.5, 2.5},
        {"bytes with zeros", QByteArray("\0\1\2", 3), QByteArray("\0\1\2", 3)},
    };
    for (const ValueCase& c : cases) {
        const qint64 rowid
            = db().insert(u"t"_s, {{u"key"_s, QString::fromUtf8(c.name)}, {u"value"_s, c.written}});
        // The row is found by the rowid that insert returned, so the cases can share the table
        // without being cleared in between.
        const ValueRows rows = db().query(u"t"_s, {.where = u"id = ?"_s, .args = {rowid}});
        ASSERT_EQ(rows.size(), 1) << c.name;
        const QVariant read = rows.first().value(u"value"_s);
        // QVariant compares numbers across types, so an int would equal a qint64 of the same
        // value. The type is therefore compared separately.
        EXPECT_EQ(read.typeId(), c.read.typeId()) << c.name;
        EXPECT_EQ(read, c.read) << c.name;
    }
}

TEST_F(ConnectionTest, RefusesValuesOfOtherTypes)
{
    // A date has no SQLite type of its own. It is refused before anything is written, as the count
    // of 0 afterwards shows, so callers have to turn it into text or a number themselves.
    EXPECT_THROW(db().insert(u"t"_s, {{u"value"_s, QDateTime::currentDateTimeUtc()}}), std::invalid_argument);
    EXPECT_EQ(count(), 0);
}

TEST_F(ConnectionTest, RefusesNamesThatAreNotPlainIdentifiers)
{
    // Names cannot be bound as parameters and end up in the SQL text, so each place that takes one
    // is tried here with SQL hidden in it: the table of insert, query and remove, and the columns
    // of insert and update.
    EXPECT_THROW(db().insert(u"t; DROP TABLE t"_s, {{u"value"_s, 1}}), std::invalid_argument);
    EXPECT_THROW(db().insert(u"t"_s, {{u"value) VALUES (1); --"_s, 1}}), std::invalid_argument);
    EXPECT_THROW(db().update(u"t"_s, {{u"value = 1, key"_s, 1}}, u"1"_s), std::invalid_argument);
    EXPECT_THROW(db().query(u"t WHERE 1"_s), std::invalid_argument);
    EXPECT_THROW(db().remove(u"t\""_s, u"1"_s), std::invalid_argument);
    // Keywords are fine as names: they are quoted.
    EXPECT_NO_THROW(db().insert(u"t"_s, {{u"key"_s, u"k"_s}}));
}

TEST_F(ConnectionTest, RunsExactlyOneStatementWithExactlyItsValues)
{
    // Both statements would be valid alone. The count of 0 further down shows that the first did
    // not run before the second was noticed.
    EXPECT_THROW(db().execute(u"INSERT INTO t (value) VALUES (1); INSERT INTO t (value) VALUES (2)"_s),
        std::invalid_argument);
    // Too few and too many values are both errors. SQLite itself would read a parameter left
    // unbound as NULL and insert the row.
    EXPECT_THROW(db().execute(u"INSERT INTO t (value) VALUES (?)"_s), std::invalid_argument);
    EXPECT_THROW(db().execute(u"INSERT INTO t (value) VALUES (?)"_s, {1, 2}), std::invalid_argument);
    EXPECT_EQ(count(), 0);
    // A closing semicolon and a line break do not count as a second statement.
    EXPECT_NO_THROW(db().execute(u"INSERT INTO t (value) VALUES (?);\n"_s, {1}));
    EXPECT_EQ(count(), 1);
}

TEST_F(ConnectionTest, QueryOptionsSelectFilterOrderAndPage)
{
    // Gives k1 to k5 the values 10 to 50, so a wrong filter, order or page shows in the keys.
    for (int i = 1; i <= 5; ++i) {
        db().insert(u"t"_s, {{u"key"_s, u"k"_s + QString::number(i)}, {u"value"_s, i * 10}});
    }
    const auto keys = [](const ValueRows& rows) {
        QStringList out;
        for (const ValueRow& row : rows) {
            out.append(row.value(u"key"_s).toString());
        }
        return out;
    };
    // The filter leaves 20 to 50, descending order makes that k5, k4, k3, k2, and skipping one and
    // taking two gives k4 and k3. The column is passed with its quotes but comes back under the
    // plain name key.
    EXPECT_EQ(keys(db().query(u"t"_s,
                  {.columns = {u"\"key\""_s},
                      .where = u"value > ?"_s,
                      .args = {10},
                      .orderBy = u"value DESC"_s,
                      .limit = 2,
                      .offset = 1})),
        (QStringList{u"k4"_s, u"k3"_s}));
    // SQLite accepts OFFSET only after a LIMIT, so an offset given alone still has to produce a
    // valid statement. Skipping three of five rows leaves k4 and k5.
    EXPECT_EQ(keys(db().query(u"t"_s, {.orderBy = u"id"_s, .offset = 3})), (QStringList{u"k4"_s, u"k5"_s}));
    const ValueRows narrow = db().query(u"t"_s, {.columns = {u"value"_s}, .limit = 1});
    ASSERT_EQ(narrow.size(), 1);
    EXPECT_EQ(narrow.first().keys(), QStringList{u"value"_s});
}

TEST_F(ConnectionTest, InsertUpdateAndRemoveReportRowsAndCounts)
{
    // An INTEGER PRIMARY KEY is SQLite's rowid, so the id given here is also what insert returns.
    const qint64 first = db().insert(u"t"_s, {{u"id"_s, 7}, {u"key"_s, u"a"_s}});
    EXPECT_EQ(first, 7);
    db().insert(u"t"_s, {{u"key"_s, u"b"_s}});
    EXPECT_THROW(db().insert(u"t"_s, {{u"id"_s, 7}, {u"key"_s, u"c"_s}}), SQLite::Exception);
    // Replacing removes the old row 7 and writes the new one, so its key is now c. The plain
    // insert just above was refused for the same id.
    db().insert(u"t"_s, {{u"id"_s, 7}, {u"key"_s, u"c"_s}}, InsertMode::orReplace);
    EXPECT_EQ(test::scalar(db(), u"SELECT \"key\" FROM t WHERE id = 7"_s), u"c"_s);
    // The assigned value is bound ahead of the values of the condition. Rows b and c match, hence
    // 2; a condition that matches nothing gives 0 and is no error.
    EXPECT_EQ(db().update(u"t"_s, {{u"value"_s, 1}}, u"\"key\" IN (?, ?)"_s, {u"b"_s, u"c"_s}), 2);
    EXPECT_EQ(db().update(u"t"_s, {{u"value"_s, 1}}, u"\"key\" = ?"_s, {u"none"_s}), 0);
    EXPECT_EQ(db().remove(u"t"_s, u"value = ?"_s, {1}), 2);
    EXPECT_EQ(count(), 0);
}

// The text written for a table is kept by shape: each different column set, mode or clause must
// get a text of its own, and repeating one must not write a new one.
TEST_F(ConnectionTest, EachShapeOfAGeneratedStatementKeepsATextOfItsOwn)
{
    // Gives an empty row when the id is absent, so the check after the remove can ask for a
    // missing column without touching first() on an empty list.
    const auto row = [this](qint64 id) {
        const ValueRows rows = db().query(u"t"_s, {.where = u"id = ?"_s, .args = {id}});
        return rows.isEmpty() ? ValueRow() : rows.first();
    };
    // The count is taken as a difference, so texts already kept before this point do not matter.
    const int textsBefore = db().cachedTextCount();
    // The second round repeats each shape with ids from 11 on. It must get the right results from
    // the kept texts and add none.
    for (int round = 0; round < 2; ++round) {
        const qint64 base = round * 10;
        db().insert(u"t"_s, {{u"id"_s, base + 1}, {u"key"_s, u"a"_s}});
        db().insert(u"t"_s, {{u"id"_s, base + 2}, {u"key"_s, u"b"_s}, {u"value"_s, 5}});
        db().insert(u"t"_s, {{u"id"_s, base + 3}, {u"value"_s, 6}});
        EXPECT_EQ(
            row(base + 1), (ValueRow{{u"id"_s, base + 1}, {u"key"_s, u"a"_s}, {u"value"_s, QVariant()}}));
        EXPECT_EQ(
            row(base + 2), (ValueRow{{u"id"_s, base + 2}, {u"key"_s, u"b"_s}, {u"value"_s, qint64(5)}}));
        EXPECT_EQ(
            row(base + 3), (ValueRow{{u"id"_s, base + 3}, {u"key"_s, QVariant()}, {u"value"_s, qint64(6)}}));
        // The same columns in the other mode: a plain insert of a taken id still fails.
        db().insert(u"t"_s, {{u"id"_s, base + 3}, {u"value"_s, 7}}, InsertMode::orReplace);
        EXPECT_THROW(db().insert(u"t"_s, {{u"id"_s, base + 3}, {u"value"_s, 8}}), SQLite::Exception);
        EXPECT_EQ(row(base + 3).value(u"value"_s), qint64(7));
        // The same column under two conditions, then two columns under the first.
        EXPECT_EQ(db().update(u"t"_s, {{u"value"_s, 1}}, u"id = ?"_s, {base + 1}), 1);
        // Just one row has key b in either round, because the row of the first round is removed at
        // its end.
        EXPECT_EQ(db().update(u"t"_s, {{u"value"_s, 2}}, u"\"key\" = ?"_s, {u"b"_s}), 1);
        EXPECT_EQ(db().update(u"t"_s, {{u"key"_s, u"c"_s}, {u"value"_s, 3}}, u"id = ?"_s, {base + 3}), 1);
        EXPECT_EQ(row(base + 1).value(u"value"_s), qint64(1));
        EXPECT_EQ(row(base + 2).value(u"value"_s), qint64(2));
        EXPECT_EQ(
            row(base + 3), (ValueRow{{u"id"_s, base + 3}, {u"key"_s, u"c"_s}, {u"value"_s, qint64(3)}}));
        // One select with no page, a limit, and a limit with an offset.
        const QueryOptions ordered{
            .columns = {u"id"_s}, .where = u"id > ?"_s, .args = {base}, .orderBy = u"id"_s};
        QueryOptions limited = ordered;
        limited.limit = 1;
        QueryOptions offset = limited;
        offset.offset = 1;
        // The condition keeps to ids above the base, so in the second round 11, 12 and 13 are
        // counted and the rows left from the first are not.
        EXPECT_EQ(db().query(u"t"_s, ordered).size(), 3);
        ASSERT_EQ(db().query(u"t"_s, limited).size(), 1);
        EXPECT_EQ(db().query(u"t"_s, limited).first().value(u"id"_s), base + 1);
        ASSERT_EQ(db().query(u"t"_s, offset).size(), 1);
        EXPECT_EQ(db().query(u"t"_s, offset).first().value(u"id"_s), base + 2);
        EXPECT_EQ(db().remove(u"t"_s, u"id = ?"_s, {base + 2}), 1);
        EXPECT_FALSE(row(base + 2).contains(u"id"_s));
    }
    // Four inserts, three updates, the row read, three selects and one delete, each written once.
    EXPECT_EQ(db().cachedTextCount() - textsBefore, 12);
}

// The list form of a write, for records that know their columns: the same checks as the map form,
// and the lengths of the two lists must agree.
TEST_F(ConnectionTest, ColumnsAndValuesGivenAsListsWriteLikeAMap)
{
    // Values pair with columns by position, here in an order that is neither alphabetical nor that
    // of the table: value 4, key x, id 3.
    EXPECT_EQ(db().insertValues(u"t"_s, {u"value"_s, u"key"_s, u"id"_s}, {4, u"x"_s, 3}), 3);
    EXPECT_EQ(db().updateValues(u"t"_s, {u"value"_s}, {5}, u"id = ?"_s, {3}), 1);
    EXPECT_EQ(db().updateValues(u"t"_s, {u"value"_s}, {6}, u"id = ?"_s, {4}), 0);
    const ValueRows rows = db().query(u"t"_s);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first(), (ValueRow{{u"id"_s, qint64(3)}, {u"key"_s, u"x"_s}, {u"value"_s, qint64(5)}}));

    EXPECT_THROW(db().insertValues(u"t"_s, {u"key"_s, u"value"_s}, {u"y"_s}), std::invalid_argument);
    EXPECT_THROW(db().insertValues(u"t"_s, {}, {}), std::invalid_argument);
    EXPECT_THROW(db().insertValues(u"t"_s, {u"value) VALUES (1); --"_s}, {1}), std::invalid_argument);
    EXPECT_THROW(db().updateValues(u"t"_s, {u"value"_s}, {1, 2}, u"id = ?"_s, {3}), std::invalid_argument);
    EXPECT_THROW(db().updateValues(u"t"_s, {u"value = 1, key"_s}, {1}, u"1"_s), std::invalid_argument);
    // The five refused calls above have left the one row as it was.
    EXPECT_EQ(db().query(u"t"_s), rows);
}

TEST(SqlTextCacheTest, BuildsEachShapeOnceAndForgetsAllPastItsCapacity)
{
    // Room for two shapes, so the third one asked for goes past the capacity.
    SqlTextCache cache(2);
    int builds = 0;
    const auto textOf = [&](const SqlShape& shape) {
        // The builder runs just when the shape has no kept text, so builds counts the misses.
        return cache.text(shape, [&] {
            ++builds;
            return shape.table + u':' + shape.columns.join(u',') + u':' + shape.where;
        });
    };
    const SqlShape a{.kind = SqlShape::Kind::insert, .table = u"t"_s, .columns = {u"a"_s}};
    SqlShape b = a;
    b.columns = QStringList{u"a"_s, u"b"_s};
    SqlShape c = a;
    c.where = u"id = ?"_s;
    EXPECT_EQ(textOf(a), u"t:a:"_s);
    EXPECT_EQ(textOf(b), u"t:a,b:"_s);
    EXPECT_EQ(textOf(a), u"t:a:"_s);
    EXPECT_EQ(builds, 2);
    // This shape differs from the first in its condition alone and is the third. The two kept
    // texts are dropped before it is stored, which leaves a size of 1, and asking for the first
    // again costs a fourth build.
    EXPECT_EQ(textOf(c), u"t:a:id = ?"_s);
    EXPECT_EQ(cache.size(), 1);
    EXPECT_EQ(textOf(a), u"t:a:"_s);
    EXPECT_EQ(builds, 4);
    // A text whose building throws is not kept.
    SqlShape d = a;
    d.table = u"u"_s;
    EXPECT_THROW(
        cache.text(d, []() -> QString { throw std::invalid_argument("bad name"); }), std::invalid_argument);
    // The cache was full when the failing build was asked for. A size of 2 shows that it neither
    // stored the shape nor dropped the others.
    EXPECT_EQ(cache.size(), 2);
}

TEST_F(ConnectionTest, BatchAppliesAllOrNothingAndKeepsAnOpenTransaction)
{
    // The second insert repeats id 1 and fails on the primary key, after the first has already
    // gone through.
    const QList<std::pair<QString, SqlArgs>> failing = {
        {u"INSERT INTO t (id) VALUES (?)"_s, {1}},
        {u"INSERT INTO t (id) VALUES (?)"_s, {1}},
    };
    EXPECT_THROW(db().batch(failing), SQLite::Exception);
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(db().inTransaction());

    db().execute(u"BEGIN"_s);
    db().insert(u"t"_s, {{u"id"_s, 9}});
    // Inside a transaction the caller opened, a failed batch undoes its own insert of 1 but leaves
    // the transaction and row 9 alone. The next batch then adds 2 and 3 without committing, so the
    // COMMIT finds a transaction to end and three rows remain; four would mean that row 1 had
    // survived.
    EXPECT_THROW(db().batch(failing), SQLite::Exception);
    EXPECT_TRUE(db().inTransaction());
    db().batch({{u"INSERT INTO t (id) VALUES (?)"_s, {2}}, {u"INSERT INTO t (id) VALUES (?)"_s, {3}}});
    db().execute(u"COMMIT"_s);
    EXPECT_EQ(count(), 3);
}

} // namespace
} // namespace zavod
