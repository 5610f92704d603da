/*
 * Reads SQLite result rows through the raw statement handle. `Result` steps the statement and
 * holds the `Row` that looks at it; `next()` moves both on, so what a row returns depends on the
 * last step. A caller finds a column's index by name once and then reads values by index, with
 * SQLite converting between storage types where the getter asks for another one. When the result
 * ends, the statement goes back to the cache it came from.
 */
#include "data/row.h"

#include "data/statement_cache.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <stdexcept>
#include <utility>

namespace zavod {

namespace {

// Column names are nearly always ASCII; they are compared without converting either side.
bool sameName(const char* utf8, QStringView name)
{
    qsizetype i = 0;
    for (; utf8[i] != '\0'; ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte >= 0x80) {
            // From the first non-ASCII byte on, byte and UTF-16 positions no longer match, so the
            // whole names are compared again from the start.
            return QAnyStringView::equal(QUtf8StringView(utf8), name);
        }
        if (i >= name.size() || name[i].unicode() != byte) {
            return false;
        }
    }
    // Both must end together: "id" is a prefix of "idx" but not the same name.
    return i == name.size();
}

} // namespace

int Row::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

const char* Row::nameAt(int column) const
{
    if (m_names.empty()) {
        const int count = sqlite3_column_count(m_stmt);
        m_names.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            m_names.push_back(sqlite3_column_name(m_stmt, i));
        }
    }
    // Out of range: none, as SQLite answers.
    return column >= 0 && column < static_cast<int>(m_names.size())
        ? m_names[static_cast<std::size_t>(column)]
        : nullptr;
}

QString Row::columnName(int column) const
{
    return QString::fromUtf8(nameAt(column));
}

// The leftmost match wins when names repeat, so a join that returns two columns called "id" needs
// aliases to reach the second.
int Row::findColumn(QStringView name) const
{
    const int count = sqlite3_column_count(m_stmt);
    for (int i = 0; i < count; ++i) {
        const char* candidate = nameAt(i);
        if (candidate != nullptr && sameName(candidate, name)) {
            return i;
        }
    }
    return -1;
}

int Row::column(QStringView name) const
{
    const int found = findColumn(name);
    if (found < 0) {
        throw std::invalid_argument("no column " + name.toString().toStdString() + " in the result");
    }
    return found;
}

ColumnType Row::type(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return ColumnType::integer;
    case SQLITE_FLOAT:
        return ColumnType::real;
    case SQLITE_TEXT:
        return ColumnType::text;
    case SQLITE_BLOB:
        return ColumnType::blob;
    default:
        return ColumnType::null;
    }
}

bool Row::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QString Row::text(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (text == nullptr) {
        return {};
    }
    // The length is asked for after the text, because reading the text may convert the value and
    // change its size. Passing it keeps any zero characters inside the text.
    return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
}

QByteArrayView Row::utf8(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (text == nullptr) {
        return {};
    }
    return {text, sqlite3_column_bytes(m_stmt, column)};
}

std::optional<QString> Row::optionalText(int column) const
{
    if (isNull(column)) {
        return std::nullopt;
    }
    return text(column);
}

qint64 Row::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double Row::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

// Reals are compared as reals, since the integer form would cut 0.5 down to 0 and make it false.
// Text goes through its integer form, so "0" and "abc" are both false.
bool Row::boolean(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, column) != 0.0;
    case SQLITE_NULL:
        return false;
    default:
        return sqlite3_column_int64(m_stmt, column) != 0;
    }
}

QByteArray Row::blob(int column) const
{
    // For NULL and for an empty blob SQLite gives a null pointer and a length of 0, which makes an
    // empty array.
    const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
    return QByteArray(data, sqlite3_column_bytes(m_stmt, column));
}

QVariant Row::value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qint64>(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT:
        return QVariant(text(column));
    case SQLITE_BLOB:
        return QVariant(blob(column));
    default:
        return QVariant();
    }
}

QVariantMap Row::values() const
{
    QVariantMap out;
    const int count = columnCount();
    for (int i = 0; i < count; ++i) {
        // A repeated column name keeps only its last value, as inserting replaces the earlier one.
        out.insert(columnName(i), value(i));
    }
    return out;
}

Result::Result(StatementCache* cache, CachedStatement* cached, sqlite3_stmt* statement)
    : m_cache(cache)
    , m_cached(cached)
    , m_row(statement)
{
}

Result::Result(Result&& other) noexcept
    : m_cache(other.m_cache)
    , m_cached(other.m_cached)
    , m_row(std::move(other.m_row))
{
    // The moved-from result no longer has a cache, so its destructor releases nothing and the
    // statement is handed back just once.
    other.m_cache = nullptr;
}

Result::~Result()
{
    if (m_cache != nullptr) {
        m_cache->release(m_cached, m_row.m_stmt);
    }
}

bool Result::next()
{
    m_row.m_names.clear();
    const int rc = sqlite3_step(m_row.m_stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        // Callers must stop at false: SQLite would run the finished statement again from its first
        // row on another step.
        return false;
    }
    // The message comes from the connection's last error. The statement is still released when the
    // result is destroyed.
    throw SQLite::Exception(sqlite3_db_handle(m_row.m_stmt), rc);
}

} // namespace zavod
