#pragma once

#include <QList>
#include <QString>

namespace zavod {

class Connection;

// The version recorded in "PRAGMA user_version" by a file with the schema below.
constexpr int kSchemaVersion = 7;

// One CREATE statement of the current schema. New files are built from these statements and the
// migration steps create missing objects from the very same text, so both paths end alike.
struct SchemaObject {
    QString name;
    QString table; // the table an index belongs to; a table's or the view's own name
    QString sql;
};

// The 34 tables, in creation order.
const QList<SchemaObject>& schemaTables();
// The 83 named indexes, grouped by table in table creation order.
const QList<SchemaObject>& schemaIndexes();
// The view stock_items: one row per stock-keeping item (plain products and variants).
const SchemaObject& schemaView();

// Lookups by name; an unknown name is a programming error (std::out_of_range).
const SchemaObject& schemaTable(const QString& name);
const SchemaObject& schemaIndex(const QString& name);

// `sql` with its leading "CREATE TABLE ", "CREATE UNIQUE INDEX " or "CREATE INDEX " turned into
// the "IF NOT EXISTS" form.
QString ifNotExists(const QString& sql);

// Builds every table, index and the view on an empty database, each statement by itself, in the
// caller's transaction.
void createSchema(Connection& db);

} // namespace zavod
