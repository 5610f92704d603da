#pragma once

// The customers list as the repository reads it, on the SQLite C API: the condition and values it
// writes for a listing, and one page with its count bound and read into the same records.
#include "customer_accounts/customer.h"
#include "data/base_repository.h"
#include "data/connection.h"
#include "sqlite_baseline.h"

#include <QString>

#include <optional>

namespace zavod::bench {

// The statements CustomerRepository::listCustomers prepares, around its condition.
inline const QString kCustomerPage
    = QStringLiteral("SELECT * FROM \"customers\" WHERE %1 ORDER BY name ASC, rowid ASC LIMIT ? OFFSET ?");
inline const QString kCustomerCount = QStringLiteral("SELECT COUNT(*) AS cnt FROM \"customers\" WHERE %1");

// A listing's condition and values.
struct ListQuery {
    QString where;
    SqlArgs args;
};

// The condition of the active customers, owing only or not, and of those whose name or phone
// begins with `search`: an ASCII text, for which the repository's ranges are its lower-case form
// to that form's end and its upper-case form to the same end.
ListQuery customerListQuery(const std::optional<QString>& search, bool owingOnly);

// One page with its count, read as the repository reads it: `reader(statement)` gives what reads
// one row, once per page, as the records find their columns once per statement run.
template <typename T, typename Reader>
PagedResult<T> basePage(Statements& statements, const QString& pageSql, const QString& countSql,
    const SqlArgs& args, int page, int pageSize, Reader reader)
{
    PagedResult<T> result;
    result.page = page;
    result.pageSize = pageSize;
    sqlite3_stmt* rows = statements.get(pageSql);
    bindAll(rows, SqlArgs(args) << pageSize << (page - 1) * pageSize);
    const auto read = reader(rows);
    while (sqlite3_step(rows) == SQLITE_ROW) {
        result.items.append(read(rows));
    }
    sqlite3_reset(rows);
    sqlite3_stmt* count = statements.get(countSql);
    bindAll(count, args);
    if (sqlite3_step(count) == SQLITE_ROW) {
        result.total = static_cast<int>(sqlite3_column_int64(count, 0));
    }
    sqlite3_reset(count);
    return result;
}

// A page of the customers list, `query` as customerListQuery gives it.
PagedResult<Customer> customerPage(Statements& statements, const ListQuery& query, int page, int pageSize);

} // namespace zavod::bench
