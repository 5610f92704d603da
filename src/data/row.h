#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <vector>

struct sqlite3_stmt;

namespace zavod {

// How SQLite stored one value.
enum class ColumnType { integer, real, text, blob, null };

class StatementCache;
struct CachedStatement;

// The current row of a `Result`, read by column index. A view, not a copy: it is valid while its
// result stays on that row, on the database thread. Column names are looked up once per result
// with `column()`; the getters then take the index and never search by name.
class Row {
public:
    int columnCount() const;
    QString columnName(int column) const;
    // The index of the column called `name` (exact spelling). Throws std::invalid_argument
    // "no column <name> in the result" when there is none, so a misspelt name fails at once.
    int column(QStringView name) const;
    // The same, or -1 when the result has no such column.
    int findColumn(QStringView name) const;

    ColumnType type(int column) const;
    bool isNull(int column) const;
    // The text of the column; SQLite's text form of a number, empty for NULL.
    QString text(int column) const;
    // Nothing for NULL.
    std::optional<QString> optionalText(int column) const;
    // The same text as SQLite holds it, in UTF-8 and without a copy: valid until the result steps
    // or the column is read as another type.
    QByteArrayView utf8(int column) const;
    // SQLite's integer form: reals truncated, NULL and non-numeric text 0.
    qint64 int64(int column) const;
    double real(int column) const;
    // Non-zero as SQLite reads it.
    bool boolean(int column) const;
    QByteArray blob(int column) const;
    // The value as SQLite stored it: a null QVariant, qint64, double, QString or QByteArray.
    QVariant value(int column) const;
    // Every column by name: for code that must handle any table (dumps, inspection), not records.
    QVariantMap values() const;

private:
    friend class Result;
    explicit Row(sqlite3_stmt* statement)
        : m_stmt(statement)
    {
    }
    const char* nameAt(int column) const;
    sqlite3_stmt* m_stmt;
    // The column names, read from SQLite once per result: each read takes the connection's lock,
    // and a record's columns search the names once per field. SQLite keeps them only until the
    // statement steps (which may prepare it again), so stepping forgets them.
    mutable std::vector<const char*> m_names;
};

// The rows of one SELECT (or PRAGMA), stepped in order on the database thread. Move-only; it keeps
// its prepared statement until destroyed, then hands it back to the connection's cache reset and
// with its values unbound. It must not outlive the connection that made it.
class Result {
public:
    Result(Result&& other) noexcept;
    Result& operator=(Result&&) = delete;
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    ~Result();

    // Steps to the next row; false once the rows are done. SQLite errors throw SQLite::Exception.
    bool next();
    // The current row. Before the first `next()` only the column names may be read from it.
    const Row& row() const { return m_row; }
    int column(QStringView name) const { return m_row.column(name); }

    // Every remaining row mapped by `Reader`: made once from the columns, then called per row.
    template <typename T, typename Reader> QList<T> all()
    {
        const Reader reader(m_row);
        QList<T> out;
        while (next()) {
            out.append(reader(m_row));
        }
        return out;
    }
    // The first row mapped by `Reader`, or nothing for an empty result.
    template <typename T, typename Reader> std::optional<T> first()
    {
        const Reader reader(m_row);
        if (!next()) {
            return std::nullopt;
        }
        return reader(m_row);
    }

private:
    friend class StatementCache;
    Result(StatementCache* cache, CachedStatement* cached, sqlite3_stmt* statement);

    StatementCache* m_cache;
    CachedStatement* m_cached; // null for a statement of its own, finalized with the result
    Row m_row;
};

// The usual `Reader` of a record type `T` that declares `struct Columns { explicit Columns(const
// Row&); … }` (the indexes it reads, looked up once) and `static T fromRow(const Row&, const
// Columns&)`.
template <typename T> class RecordReader {
public:
    explicit RecordReader(const Row& shape)
        : m_columns(shape)
    {
    }
    T operator()(const Row& row) const { return T::fromRow(row, m_columns); }

private:
    typename T::Columns m_columns;
};

// A `Reader` giving every column by name, for tables that have no record type.
class ValuesReader {
public:
    explicit ValuesReader(const Row&) { }
    QVariantMap operator()(const Row& row) const { return row.values(); }
};

} // namespace zavod
