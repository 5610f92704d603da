#pragma once

#include "data/connection.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>

namespace zavod::test {

// A connection of the test's own to a database file, outside DatabaseService, with foreign keys
// enforced: for building fixtures before the service opens a file and for looking at it after.
std::unique_ptr<Connection> openFile(const QString& path);

int userVersion(Connection& db);
void setUserVersion(Connection& db, int version);
// The first column of the first row, or an invalid QVariant without rows.
QVariant scalar(Connection& db, const QString& sql, const SqlArgs& args = {});

// Names of the tables (or indexes, views) in the order they were created.
QStringList objectNames(Connection& db, const QString& type);

// One column of a table as "name TYPE [NOT NULL] [DEFAULT x] [NOCASE] [PKn]".
QStringList columnsOf(Connection& db, const QString& table);
// The foreign keys of a table as "column -> table.column [CASCADE]".
QStringList foreignKeysOf(Connection& db, const QString& table);

// Everything that makes up the schema, independent of creation order and of how a table reached
// its shape (created at once or grown by ALTER TABLE): columns, foreign keys, the table's
// statement with layout and quoting normalised, index and view statements.
QStringList schemaSnapshot(Connection& db);
// Every row of every table, in rowid order.
QStringList dataSnapshot(Connection& db);

// Inserts a row into `table` with `values`; every other NOT NULL column without a default gets a
// filler (a new id for a key, a unique text, or 0), so that a case names only what it is about.
void insertRow(Connection& db, const QString& table, const QVariantMap& values = {});

// A connection to an empty database in a temporary file, with foreign keys on.
class ScratchFileTest : public ::testing::Test {
protected:
    void SetUp() override;
    Connection& db() { return *m_db; }
    QString path() const { return m_dir.filePath(QStringLiteral("scratch.db")); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Connection> m_db;
};

// A temporary file holding the current schema without any rows.
class SchemaFileTest : public ScratchFileTest {
protected:
    void SetUp() override;
};

} // namespace zavod::test
