/*
 * Writes the WHERE condition and bound values of a customers listing, then reads one page and its
 * total through basePage. customerPage puts the same condition into both statements, so the values
 * have to stay in the order of the condition's placeholders; the limit and offset are bound after
 * them.
 */
#include "customers_baseline.h"

namespace zavod::bench {

using namespace Qt::StringLiterals;

ListQuery customerListQuery(const std::optional<QString>& search, bool owingOnly)
{
    ListQuery query{u"is_active = 1"_s, {}};
    if (owingOnly) {
        query.where += u" AND credit_balance > 0"_s;
    }
    if (search && !search->isEmpty()) {
        const QString pattern = BaseRepository::escapeLike(*search) + u'%';
        const QString lower = search->toLower();
        QString end = lower;
        end.back() = QChar(end.back().unicode() + 1);
        const QString half = u"(%1 >= ? AND %1 < ? AND "_s + BaseRepository::likeMatch(u"%1"_s) + u")"_s;
        query.where += u" AND ("_s + half.arg(u"name"_s) + u" OR "_s + half.arg(u"phone"_s) + u")"_s;
        // Three values for name, then three for phone. "Sam" gives name "sam" to "san", phone
        // "SAM" to "san", and the pattern "Sam%" for both.
        query.args = {lower, end, pattern, search->toUpper(), end, pattern};
    }
    return query;
}

PagedResult<Customer> customerPage(Statements& statements, const ListQuery& query, int page, int pageSize)
{
    return basePage<Customer>(statements, kCustomerPage.arg(query.where), kCustomerCount.arg(query.where),
        query.args, page, pageSize, [](sqlite3_stmt* s) {
            return [columns = CustomerColumns(s)](sqlite3_stmt* row) { return customerAt(row, columns); };
        });
}

} // namespace zavod::bench
