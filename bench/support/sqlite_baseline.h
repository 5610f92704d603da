#pragma once

// The baseline side of a benchmark: the same statements run straight on the SQLite C API, with
// nothing of the data layer between.
#include "customer_accounts/customer.h"
#include "data/connection.h"
#include "users/user.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace zavod::bench {

class Prepared {
public:
    Prepared(sqlite3* db, const QString& sql);
    ~Prepared();
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;
    sqlite3_stmt* get() const { return m_stmt; }
    // The index of a result column by name; throws when the statement has none of that name.
    int column(const char* name) const;

    Prepared& text(int index, const QString& value);
    Prepared& integer(int index, qint64 value);
    // True on a row, false when done; an error throws.
    bool step();
    void reset();
    // The first column of the single row, as the repositories' firstIntOrZero reads it; resets.
    qint64 firstInt();

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// Statements prepared once each, as the connection keeps its own; get() hands one back reset and
// unbound. Destroy it before the database closes.
class Statements {
public:
    explicit Statements(sqlite3* db)
        : m_db(db)
    {
    }
    sqlite3* db() const { return m_db; }
    sqlite3_stmt* get(const QString& sql);
    // While set, every text handed to get() is appended to `log`, so that a baseline can be
    // checked to prepare the very statements ours prepared.
    void logInto(QStringList* log) { m_log = log; }

private:
    sqlite3* m_db;
    std::map<QString, std::unique_ptr<Prepared>> m_statements;
    QStringList* m_log = nullptr;
};

// The index of every result column by name, read once per prepared statement.
class ColumnIndex {
public:
    explicit ColumnIndex(sqlite3_stmt* s);
    // Stops the program when the statement has no column of that name.
    int operator()(const char* name) const;

private:
    std::map<std::string, int> m_byName;
};

// The columns of a users row, found once per statement, as User::Columns finds them.
struct UserColumns {
    explicit UserColumns(sqlite3_stmt* s)
        : UserColumns(ColumnIndex(s))
    {
    }
    explicit UserColumns(const ColumnIndex& column);
    int id, username, password, pin, name, role, phone, email, lastLogin, active, created, updated;
};

// The current row as the record UserRepository hands back, through the same parsers; an unknown
// role stops the program, as it stops the record reader.
User userAt(sqlite3_stmt* s, const UserColumns& c);

// The columns of a customers row, as Customer::Columns finds them.
struct CustomerColumns {
    explicit CustomerColumns(sqlite3_stmt* s)
        : CustomerColumns(ColumnIndex(s))
    {
    }
    explicit CustomerColumns(const ColumnIndex& column);
    int id, name, phone, email, address, balance, limit, points, notes, active, created, updated;
};

// The current row as the record CustomerRepository hands back, through the same parsers.
Customer customerAt(sqlite3_stmt* s, const CustomerColumns& c);

QString textAt(sqlite3_stmt* s, int i);
std::optional<QString> optionalAt(sqlite3_stmt* s, int i);
// A stored time read as the records read it: the written form from SQLite's bytes, any other text
// through the program's general reader, then UTC.
QDateTime timeAt(sqlite3_stmt* s, int i);
std::optional<QDateTime> optionalTimeAt(sqlite3_stmt* s, int i);
// Nothing for NULL, else the integer SQLite gives.
std::optional<qint64> optionalIntAt(sqlite3_stmt* s, int i);
void bindText(sqlite3_stmt* s, int index, const QString& text);
// Binds as the connection does: null, text, a real number, otherwise a 64-bit integer.
void bindAll(sqlite3_stmt* s, const SqlArgs& args);
// Steps a statement that returns no rows, then resets it for the next use.
void stepDone(sqlite3* db, sqlite3_stmt* s);
void exec(sqlite3* db, const char* sql);

} // namespace zavod::bench
