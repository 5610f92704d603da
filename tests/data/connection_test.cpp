#include "data/connection.h"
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
        test::ScratchFileTest::SetUp();
        db().execute(u"CREATE TABLE t (id INTEGER PRIMARY KEY, \"key\" TEXT, value)"_s);
    }

    int count() { return test::scalar(db(), u"SELECT COUNT(*) FROM t"_s).toInt(); }
};

struct ValueCase {
    const char* name;
    QVariant written;
    QVariant read;
};

TEST_F(ConnectionTest, ValuesAreBoundAndReadBackUnchanged)
{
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
        const ValueRows rows = db().query(u"t"_s, {.where = u"id = ?"_s, .args = {rowid}});
        ASSERT_EQ(rows.size(), 1) << c.name;
        const QVariant read = rows.first().value(u"value"_s);
        EXPECT_EQ(read.typeId(), c.read.typeId()) << c.name;
        EXPECT_EQ(read, c.read) << c.name;
    }
}

TEST_F(ConnectionTest, RefusesValuesOfOtherTypes)
{
    EXPECT_THROW(db().insert(u"t"_s, {{u"value"_s, QDateTime::currentDateTimeUtc()}}), std::invalid_argument);
    EXPECT_EQ(count(), 0);
}

TEST_F(ConnectionTest, RefusesNamesThatAreNotPlainIdentifiers)
{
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
    EXPECT_THROW(db().execute(u"INSERT INTO t (value) VALUES (1); INSERT INTO t (value) VALUES (2)"_s),
        std::invalid_argument);
    EXPECT_THROW(db().execute(u"INSERT INTO t (value) VALUES (?)"_s), std::invalid_argument);
    EXPECT_THROW(db().execute(u"INSERT INTO t (value) VALUES (?)"_s, {1, 2}), std::invalid_argument);
    EXPECT_EQ(count(), 0);
    EXPECT_NO_THROW(db().execute(u"INSERT INTO t (value) VALUES (?);\n"_s, {1}));
    EXPECT_EQ(count(), 1);
}

TEST_F(ConnectionTest, QueryOptionsSelectFilterOrderAndPage)
{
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
    EXPECT_EQ(keys(db().query(u"t"_s,
                  {.columns = {u"\"key\""_s},
                      .where = u"value > ?"_s,
                      .args = {10},
                      .orderBy = u"value DESC"_s,
                      .limit = 2,
                      .offset = 1})),
        (QStringList{u"k4"_s, u"k3"_s}));
    EXPECT_EQ(keys(db().query(u"t"_s, {.orderBy = u"id"_s, .offset = 3})), (QStringList{u"k4"_s, u"k5"_s}));
    const ValueRows narrow = db().query(u"t"_s, {.columns = {u"value"_s}, .limit = 1});
    ASSERT_EQ(narrow.size(), 1);
    EXPECT_EQ(narrow.first().keys(), QStringList{u"value"_s});
}

TEST_F(ConnectionTest, InsertUpdateAndRemoveReportRowsAndCounts)
{
    const qint64 first = db().insert(u"t"_s, {{u"id"_s, 7}, {u"key"_s, u"a"_s}});
    EXPECT_EQ(first, 7);
    db().insert(u"t"_s, {{u"key"_s, u"b"_s}});
    EXPECT_THROW(db().insert(u"t"_s, {{u"id"_s, 7}, {u"key"_s, u"c"_s}}), SQLite::Exception);
    db().insert(u"t"_s, {{u"id"_s, 7}, {u"key"_s, u"c"_s}}, InsertMode::orReplace);
    EXPECT_EQ(test::scalar(db(), u"SELECT \"key\" FROM t WHERE id = 7"_s), u"c"_s);
    EXPECT_EQ(db().update(u"t"_s, {{u"value"_s, 1}}, u"\"key\" IN (?, ?)"_s, {u"b"_s, u"c"_s}), 2);
    EXPECT_EQ(db().update(u"t"_s, {{u"value"_s, 1}}, u"\"key\" = ?"_s, {u"none"_s}), 0);
    EXPECT_EQ(db().remove(u"t"_s, u"value = ?"_s, {1}), 2);
    EXPECT_EQ(count(), 0);
}

TEST_F(ConnectionTest, BatchAppliesAllOrNothingAndKeepsAnOpenTransaction)
{
    const QList<std::pair<QString, SqlArgs>> failing = {
        {u"INSERT INTO t (id) VALUES (?)"_s, {1}},
        {u"INSERT INTO t (id) VALUES (?)"_s, {1}},
    };
    EXPECT_THROW(db().batch(failing), SQLite::Exception);
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(db().inTransaction());

    db().execute(u"BEGIN"_s);
    db().insert(u"t"_s, {{u"id"_s, 9}});
    EXPECT_THROW(db().batch(failing), SQLite::Exception);
    EXPECT_TRUE(db().inTransaction());
    db().batch({{u"INSERT INTO t (id) VALUES (?)"_s, {2}}, {u"INSERT INTO t (id) VALUES (?)"_s, {3}}});
    db().execute(u"COMMIT"_s);
    EXPECT_EQ(count(), 3);
}

} // namespace
} // namespace zavod
