/*
 * Runs SQL directly on SQLite's C API and reads the rows into the program's own records, as the
 * side that ours is measured against. Statements keeps one Prepared per SQL text and lends out its
 * raw handle; the caller binds values, steps, and reads columns through the helpers. Column
 * positions are looked up by name once into UserColumns or CustomerColumns, then reused for every
 * row. Failures surface as std::runtime_error, either from SQLite's message or through require.
 */
#include "sqlite_baseline.h"

#include "bench_harness.h"
#include "core/clock.h"

#include <QStringList>

#include <cstring>
#include <stdexcept>
#include <string>

namespace zavod::bench {

Prepared::Prepared(sqlite3* db, const QString& sql)
    : m_db(db)
{
    const QByteArray text = sql.toUtf8();
    // The length is given in bytes of UTF-8, not in characters. When preparing fails SQLite leaves
    // the handle null, so nothing is left to finalize although the destructor does not run after
    // this throw.
    if (sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &m_stmt, nullptr)
        != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
}

Prepared::~Prepared()
{
    sqlite3_finalize(m_stmt);
}

int Prepared::column(const char* name) const
{
    for (int i = 0; i < sqlite3_column_count(m_stmt); ++i) {
        if (std::strcmp(sqlite3_column_name(m_stmt, i), name) == 0) {
            return i;
        }
    }
    throw std::runtime_error(std::string("no column ") + name);
}

// Parameter indexes count from 1, while the column indexes used for reading count from 0.
// Returning the object lets binds be chained.
Prepared& Prepared::text(int index, const QString& value)
{
    bindText(m_stmt, index, value);
    return *this;
}

Prepared& Prepared::integer(int index, qint64 value)
{
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

bool Prepared::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    return rc == SQLITE_ROW;
}

void Prepared::reset()
{
    sqlite3_reset(m_stmt);
    // sqlite3_reset alone keeps the bound values, so without this a parameter left out next time
    // would silently reuse the old one.
    sqlite3_clear_bindings(m_stmt);
}

// No row, NULL or text gives 0, and a real number loses its fraction: 12.9 becomes 12. The closing
// reset also drops the bindings, so parameters must be bound again before another call.
qint64 Prepared::firstInt()
{
    qint64 value = 0;
    if (step()) {
        switch (sqlite3_column_type(m_stmt, 0)) {
        case SQLITE_INTEGER:
            value = sqlite3_column_int64(m_stmt, 0);
            break;
        case SQLITE_FLOAT:
            value = static_cast<qint64>(sqlite3_column_double(m_stmt, 0));
            break;
        default:
            break;
        }
    }
    reset();
    return value;
}

// The handle stays owned by the map. Asking for the same text again returns the same handle and
// rewinds it, so two readers of one text cannot be interleaved.
sqlite3_stmt* Statements::get(const QString& sql)
{
    if (m_log) {
        // Logged before the lookup, so a statement used three times appears three times, though it
        // is prepared once.
        m_log->append(sql);
    }
    // If preparing throws, the empty entry stays in the map and the next call tries again.
    std::unique_ptr<Prepared>& statement = m_statements[sql];
    if (!statement) {
        statement = std::make_unique<Prepared>(m_db, sql);
    }
    // Resetting on the way out means a caller may stop in the middle of the rows and still get a
    // fresh start next time.
    sqlite3_reset(statement->get());
    sqlite3_clear_bindings(statement->get());
    return statement->get();
}

UserColumns::UserColumns(const ColumnIndex& column)
    : id(column("id"))
    , username(column("username"))
    , password(column("password_hash"))
    , pin(column("pin_hash"))
    , name(column("full_name"))
    , role(column("role"))
    , phone(column("phone"))
    , email(column("email"))
    , lastLogin(column("last_login_at"))
    , active(column("is_active"))
    , created(column("created_at"))
    , updated(column("updated_at"))
{
}

// The column positions must come from this same statement, with the statement standing on a row.
User userAt(sqlite3_stmt* s, const UserColumns& c)
{
    User user;
    user.id = textAt(s, c.id);
    user.username = textAt(s, c.username);
    user.passwordHash = textAt(s, c.password);
    user.pinHash = optionalAt(s, c.pin);
    user.fullName = textAt(s, c.name);
    const std::optional<UserRole> role = parseUserRole(textAt(s, c.role));
    // Checked before the optional is read, because dereferencing an empty one is undefined.
    require(role.has_value(), "a stored role");
    user.role = *role;
    user.phone = optionalAt(s, c.phone);
    user.email = optionalAt(s, c.email);
    user.lastLoginAt = optionalTimeAt(s, c.lastLogin);
    // Only a stored integer 0 means inactive; NULL, text or any other number counts as active.
    user.isActive
        = !(sqlite3_column_type(s, c.active) == SQLITE_INTEGER && sqlite3_column_int64(s, c.active) == 0);
    user.createdAt = timeAt(s, c.created);
    user.updatedAt = timeAt(s, c.updated);
    return user;
}

CustomerColumns::CustomerColumns(const ColumnIndex& column)
    : id(column("id"))
    , name(column("name"))
    , phone(column("phone"))
    , email(column("email"))
    , address(column("address"))
    , balance(column("credit_balance"))
    , limit(column("credit_limit"))
    , points(column("loyalty_points"))
    , notes(column("notes"))
    , active(column("is_active"))
    , created(column("created_at"))
    , updated(column("updated_at"))
{
}

Customer customerAt(sqlite3_stmt* s, const CustomerColumns& c)
{
    Customer customer;
    customer.id = textAt(s, c.id);
    customer.name = textAt(s, c.name);
    customer.phone = optionalAt(s, c.phone);
    customer.email = optionalAt(s, c.email);
    customer.address = optionalAt(s, c.address);
    // SQLite reads NULL as 0 here, so a missing balance, limit or points value cannot be told from
    // zero.
    customer.creditBalance = sqlite3_column_int64(s, c.balance);
    customer.creditLimit = sqlite3_column_int64(s, c.limit);
    customer.loyaltyPoints = sqlite3_column_int64(s, c.points);
    customer.notes = optionalAt(s, c.notes);
    customer.isActive
        = !(sqlite3_column_type(s, c.active) == SQLITE_INTEGER && sqlite3_column_int64(s, c.active) == 0);
    customer.createdAt = timeAt(s, c.created);
    customer.updatedAt = timeAt(s, c.updated);
    return customer;
}

// Copies the text, since SQLite's buffer lasts only until the next step or reset. Taking the byte
// count from SQLite keeps text with embedded zeros whole.
QString textAt(sqlite3_stmt* s, int i)
{
    return QString::fromUtf8(
        reinterpret_cast<const char*>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
}

std::optional<QString> optionalAt(sqlite3_stmt* s, int i)
{
    if (sqlite3_column_type(s, i) == SQLITE_NULL) {
        return std::nullopt;
    }
    return textAt(s, i);
}

QDateTime timeAt(sqlite3_stmt* s, int i)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    // The view reads SQLite's buffer in place, so a time in the usual stored form needs no string
    // of its own; only the fallback builds one.
    if (std::optional<QDateTime> stored = parseStoredTime(QByteArrayView(text, sqlite3_column_bytes(s, i)))) {
        return *stored;
    }
    return parseIso(textAt(s, i)).toUTC();
}

std::optional<QDateTime> optionalTimeAt(sqlite3_stmt* s, int i)
{
    if (sqlite3_column_type(s, i) == SQLITE_NULL) {
        return std::nullopt;
    }
    return timeAt(s, i);
}

std::optional<qint64> optionalIntAt(sqlite3_stmt* s, int i)
{
    if (sqlite3_column_type(s, i) == SQLITE_NULL) {
        return std::nullopt;
    }
    return sqlite3_column_int64(s, i);
}

ColumnIndex::ColumnIndex(sqlite3_stmt* s)
{
    for (int i = 0; i < sqlite3_column_count(s); ++i) {
        // emplace keeps the first entry, so of two result columns with one name the leftmost wins,
        // as in Prepared::column.
        m_byName.emplace(sqlite3_column_name(s, i), i);
    }
}

int ColumnIndex::operator()(const char* name) const
{
    const auto found = m_byName.find(name);
    require(found != m_byName.end(), std::string("no column ") + name);
    return found->second;
}

void bindText(sqlite3_stmt* s, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy; the local buffer is gone once this function
    // returns.
    sqlite3_bind_text(s, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void bindAll(sqlite3_stmt* s, const SqlArgs& args)
{
    for (int i = 0; i < args.size(); ++i) {
        const QVariant& v = args.at(i);
        // Tested before the types, because an empty variant would otherwise reach the last branch
        // and be bound as 0.
        if (v.isNull()) {
            sqlite3_bind_null(s, i + 1);
        } else if (v.typeId() == QMetaType::QString) {
            bindText(s, i + 1, v.toString());
        } else if (v.typeId() == QMetaType::Double) {
            sqlite3_bind_double(s, i + 1, v.toDouble());
        } else {
            sqlite3_bind_int64(s, i + 1, v.toLongLong());
        }
    }
}

void stepDone(sqlite3* db, sqlite3_stmt* s)
{
    // A returned row counts as failure too, so this suits writes and not queries.
    if (sqlite3_step(s) != SQLITE_DONE) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
}

void exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message belongs to SQLite, so it is copied before being freed and then thrown.
        const std::string message = error ? error : "sqlite3_exec failed";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

} // namespace zavod::bench
