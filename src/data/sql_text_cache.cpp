/*
 * Hashes the same fields that equality compares and stores new SQL texts, which text() asks for
 * only on a miss.
 */
#include "data/sql_text_cache.h"

namespace zavod {

size_t qHash(const SqlShape& shape, size_t seed) noexcept
{
    return qHashMulti(seed, static_cast<int>(shape.kind), shape.table, shape.columns, shape.where,
        shape.orderBy, static_cast<int>(shape.paging));
}

SqlTextCache::SqlTextCache(int capacity)
    : m_capacity(capacity < 1 ? 1 : capacity)
{
}

QString SqlTextCache::add(const SqlShape& shape, QString sql)
{
    // A full cache is emptied whole, so the 513th shape at the default capacity starts it afresh.
    if (m_texts.size() >= m_capacity) {
        m_texts.clear();
    }
    m_texts.insert(shape, sql);
    return sql;
}

} // namespace zavod
