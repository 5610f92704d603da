#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace zavod {

// What a statement the connection writes itself is made of: the table, the columns and the clauses
// its caller gives. Two calls with equal shapes get the same SQL text, so the shape is the key of
// that text.
struct SqlShape {
    enum class Kind : quint8 { insert, insertOrReplace, update, remove, select };
    enum class Paging : quint8 { none, limit, limitAndOffset };

    Kind kind = Kind::select;
    QString table;
    // The value columns (insert, update) or the selected columns and expressions (select).
    QStringList columns;
    QString where;
    QString orderBy;
    Paging paging = Paging::none;

    friend bool operator==(const SqlShape&, const SqlShape&) = default;
};

size_t qHash(const SqlShape& shape, size_t seed = 0) noexcept;

// The SQL texts the connection has generated, by shape, so that a write repeated row after row
// neither rebuilds (and re-checks) its text nor makes the statement cache hash a fresh copy of it.
// Shapes come from code, so there are few; the cache forgets everything past its capacity rather
// than grow without bound. Database thread only, like the connection.
class SqlTextCache {
public:
    static constexpr int kDefaultCapacity = 512;

    explicit SqlTextCache(int capacity = kDefaultCapacity);

    // The text of `shape`, built by `build()` the first time (a throw caches nothing).
    template <typename Build> QString text(const SqlShape& shape, Build&& build)
    {
        const auto found = m_texts.constFind(shape);
        if (found != m_texts.cend()) {
            return *found;
        }
        return add(shape, build());
    }
    int size() const { return static_cast<int>(m_texts.size()); }

private:
    QString add(const SqlShape& shape, QString sql);

    int m_capacity;
    QHash<SqlShape, QString> m_texts;
};

} // namespace zavod
