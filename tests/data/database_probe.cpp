#include "database_probe.h"

#include "core/clock.h"
#include "data/schema.h"

#include <QMap>
#include <QRegularExpression>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

namespace zavod::test {

using namespace Qt::StringLiterals;

std::unique_ptr<Connection> openFile(const QString& path)
{
    auto db = std::make_unique<Connection>(path);
    // SQLite keeps this setting per connection and not in the file, so it has to be switched on
    // after every open.
    db->execute(u"PRAGMA foreign_keys = ON"_s);
    return db;
}

int userVersion(Connection& db)
{
    return scalar(db, u"PRAGMA user_version"_s).toInt();
}

void setUserVersion(Connection& db, int version)
{
    db.execute(u"PRAGMA user_version = "_s + QString::number(version));
}

QVariant scalar(Connection& db, const QString& sql, const SqlArgs& args)
{
    const ValueRows rows = db.rawQuery(sql, args);
    if (rows.isEmpty() || rows.first().isEmpty()) {
        return {};
    }
    // A single-column result: its only value.
    return rows.first().first();
}

QStringList objectNames(Connection& db, const QString& type)
{
    QStringList names;
    const ValueRows rows = db.rawQuery(
        u"SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%' ORDER BY rowid"_s,
        {type});
    for (const ValueRow& row : rows) {
        names.append(row.value(u"name"_s).toString());
    }
    return names;
}

QStringList columnsOf(Connection& db, const QString& table)
{
    QStringList columns;
    const ValueRows rows = db.rawQuery(u"SELECT * FROM pragma_table_info(?) ORDER BY cid"_s, {table});
    for (const ValueRow& row : rows) {
        const QString name = row.value(u"name"_s).toString();
        QString text = name + u' ' + row.value(u"type"_s).toString();
        if (row.value(u"notnull"_s).toInt() != 0) {
            text += u" NOT NULL"_s;
        }
        // dflt_value holds the text of the default expression, so a string default keeps its
        // quotes. It is null only when the column has no DEFAULT clause.
        if (!row.value(u"dflt_value"_s).isNull()) {
            text += u" DEFAULT "_s + row.value(u"dflt_value"_s).toString();
        }
        const char* collation = nullptr;
        const QByteArray tableName = table.toUtf8();
        const QByteArray columnName = name.toUtf8();
        if (sqlite3_table_column_metadata(db.raw().getHandle(), nullptr, tableName.constData(),
                columnName.constData(), nullptr, &collation, nullptr, nullptr, nullptr)
                == SQLITE_OK
            && collation != nullptr && qstrcmp(collation, "BINARY") != 0) {
            text += u' ' + QString::fromUtf8(collation);
        }
        // pk is the 1-based position within the primary key, 0 for other columns. A key over (a,
        // b) gives PK1 and PK2, a single key column PK1.
        if (row.value(u"pk"_s).toInt() > 0) {
            text += u" PK"_s + row.value(u"pk"_s).toString();
        }
        columns.append(text);
    }
    return columns;
}

QStringList foreignKeysOf(Connection& db, const QString& table)
{
    QStringList keys;
    // The join exists for the order: keys come out by the position of their column in the table.
    // Both uses of ?1 take the one bound name.
    const ValueRows rows
        = db.rawQuery(u"SELECT f.\"from\" AS \"from\", f.\"table\" AS \"table\", f.\"to\" AS \"to\", "
                      "f.on_delete AS on_delete FROM pragma_foreign_key_list(?1) f "
                      "JOIN pragma_table_info(?1) c ON c.name = f.\"from\" ORDER BY c.cid"_s,
            {table});
    for (const ValueRow& row : rows) {
        QString text = row.value(u"from"_s).toString() + u" -> "_s + row.value(u"table"_s).toString() + u'.'
            + row.value(u"to"_s).toString();
        if (row.value(u"on_delete"_s).toString() != u"NO ACTION"_s) {
            text += u' ' + row.value(u"on_delete"_s).toString();
        }
        keys.append(text);
    }
    return keys;
}

namespace {

// ALTER TABLE appends columns as ", name TYPE" before the closing parenthesis and a renamed table
// gets its name quoted; neither changes the table.
QString normalisedStatement(QString sql)
{
    static const QRegularExpression space(u"\\s+"_s);
    static const QRegularExpression aroundPunctuation(u"\\s*([(),])\\s*"_s);
    // `CREATE TABLE "t" (id TEXT, n INT )` becomes `CREATE TABLE t(id TEXT,n INT)`. Text inside
    // literals is changed as well, so the result is for comparing, not for running.
    sql.replace(space, u" "_s);
    sql.replace(aroundPunctuation, u"\\1"_s);
    sql.remove(u'"');
    return sql.trimmed();
}

} // namespace

QStringList schemaSnapshot(Connection& db)
{
    QStringList lines;
    const ValueRows objects = db.rawQuery(
        u"SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name"_s);
    for (const ValueRow& object : objects) {
        const QString type = object.value(u"type"_s).toString();
        const QString name = object.value(u"name"_s).toString();
        const QString sql = object.value(u"sql"_s).toString();
        if (type == u"table"_s) {
            lines.append(u"table "_s + name + u": "_s + normalisedStatement(sql));
            for (const QString& column : columnsOf(db, name)) {
                lines.append(u"  column "_s + column);
            }
            for (const QString& key : foreignKeysOf(db, name)) {
                lines.append(u"  foreign key "_s + key);
            }
        } else {
            lines.append(
                type + u' ' + name + u" on "_s + object.value(u"tbl_name"_s).toString() + u": "_s + sql);
        }
    }
    // The query above skips SQLite's own objects, so the indexes behind UNIQUE and PRIMARY KEY
    // constraints enter the snapshot only as this count.
    lines.append(u"automatic indexes: "_s
        + scalar(db, u"SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'sqlite_autoindex_%'"_s)
              .toString());
    return lines;
}

QStringList dataSnapshot(Connection& db)
{
    QStringList lines;
    for (const QString& table : objectNames(db, u"table"_s)) {
        // A table name can't be bound, so it is quoted into the text. Sorting by rowid requires
        // tables that have one.
        const ValueRows rows = db.rawQuery(u"SELECT * FROM \""_s + table + u"\" ORDER BY rowid"_s);
        for (const ValueRow& row : rows) {
            QStringList cells;
            for (auto it = row.cbegin(); it != row.cend(); ++it) {
                // A null prints as `name=NULL` and an empty string as `name=`, so the two stay
                // distinct.
                cells.append(it.key() + u'=' + (it.value().isNull() ? u"NULL"_s : it.value().toString()));
            }
            lines.append(table + u": "_s + cells.join(u", "_s));
        }
    }
    return lines;
}

void insertRow(Connection& db, const QString& table, const QVariantMap& values)
{
    // Required columns whose CHECK list a made-up text would break.
    static const QMap<QString, QString> kValidChoices = {
        {u"users.role"_s, u"cashier"_s},
        {u"sale_payments.method"_s, u"cash"_s},
        {u"returns.refund_method"_s, u"cash"_s},
        {u"stock_movements.type"_s, u"in"_s},
        {u"customer_transactions.type"_s, u"payment"_s},
        {u"supplier_transactions.type"_s, u"payment"_s},
        {u"orders.order_type"_s, u"takeaway"_s},
        {u"lan_sessions.kind"_s, u"waiter"_s},
    };
    // Keeps counting across calls, so filler texts don't repeat between rows and UNIQUE columns
    // accept them.
    static int filler = 0;
    QVariantMap row = values;
    for (const ValueRow& column : db.rawQuery(u"SELECT * FROM pragma_table_info(?)"_s, {table})) {
        const QString name = column.value(u"name"_s).toString();
        // A value from the caller wins, even a null one.
        if (row.contains(name)) {
            continue;
        }
        const bool key = column.value(u"pk"_s).toInt() > 0;
        const bool required
            = column.value(u"notnull"_s).toInt() != 0 && column.value(u"dflt_value"_s).isNull();
        // The order matters: a key gets an id before anything else is considered, and a listed
        // choice applies even if its column is nullable or has a default. A required foreign key
        // column gets a mere filler, so where foreign keys are enforced the caller has to pass the
        // id of an existing row.
        if (key) {
            row.insert(name, newId());
        } else if (kValidChoices.contains(table + u'.' + name)) {
            row.insert(name, kValidChoices.value(table + u'.' + name));
        } else if (required) {
            const bool text = column.value(u"type"_s).toString() == u"TEXT"_s;
            row.insert(name, text ? QVariant(u"filler-"_s + QString::number(++filler)) : QVariant(0));
        }
    }
    db.insert(table, row);
}

void ScratchFileTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    // m_dir is declared before m_db, so the connection is closed before the folder is removed.
    m_db = openFile(path());
}

void SchemaFileTest::SetUp()
{
    // Has to come first: it opens the connection that db() dereferences.
    ScratchFileTest::SetUp();
    createSchema(db());
}

} // namespace zavod::test
