#pragma once

#include "cafe/cafe_table_repository.h"

#include <QByteArray>
#include <QFuture>
#include <QMetaObject>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zavod {

class ChangeEventBus;
struct DataChangeEvent;

// The floor as every waiter phone reads it: the active tables with their open orders, written
// out as the JSON list of "data". All phones see the same list, and dozens of them poll it, so it
// is read once per change of the floor: a change of tables, orders, waiters or sales drops it, and
// the requests that arrive while it is read again share that one read. Events follow the commit of
// every write before the write's caller resumes, so a phone never reads its own change back stale.
// UI thread.
class LanTablesCache {
public:
    explicit LanTablesCache(CafeTableRepository tables = {});
    ~LanTablesCache();
    LanTablesCache(const LanTablesCache&) = delete;
    LanTablesCache& operator=(const LanTablesCache&) = delete;

    // Drops the list on every change of the floor that `bus` announces, until destroyed.
    void follow(ChangeEventBus& bus);
    // The list's JSON text; a failed read reaches every request that waited for it.
    QCoro::Task<QByteArray> data();
    // The next `data()` reads the database again.
    void invalidate();
    // Whether `event` changes what the list shows.
    static bool changesFloor(const DataChangeEvent& event);

private:
    struct State {
        explicit State(CafeTableRepository repository)
            : tables(repository)
        {
        }
        CafeTableRepository tables;
        // Bumped by every change; a read begun before a change is never kept.
        quint64 generation = 0;
        std::optional<QByteArray> cached;
        std::optional<QFuture<QByteArray>> reading;
        quint64 readingGeneration = 0;
    };
    static QCoro::Task<> read(std::shared_ptr<State> state, quint64 generation);

    // Shared with the reads in flight, which may outlive the cache.
    std::shared_ptr<State> m_state;
    QMetaObject::Connection m_following;
};

} // namespace zavod
