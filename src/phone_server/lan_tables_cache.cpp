/*
 * Serves the floor's JSON text from one cached copy and lets concurrent requests share a single
 * database read. A generation counter ties them together: each change raises it and drops the
 * copy, and a read keeps its result only if the number it started with still holds.
 */
#include "phone_server/lan_tables_cache.h"

#include "core/async.h"
#include "core/change_event_bus.h"
#include "phone_server/lan_json.h"

#include <QPromise>

#include <nlohmann/json.hpp>
#include <qcoro/qcorofuture.h>

#include <exception>

namespace zavod {

using namespace Qt::StringLiterals;

LanTablesCache::LanTablesCache(CafeTableRepository tables)
    : m_state(std::make_shared<State>(tables))
{
}

LanTablesCache::~LanTablesCache()
{
    QObject::disconnect(m_following);
}

void LanTablesCache::follow(ChangeEventBus& bus)
{
    QObject::disconnect(m_following);
    // The handler holds the state weakly, so the connection does not prolong its life.
    m_following = QObject::connect(&bus, &ChangeEventBus::changed, &bus,
        [state = std::weak_ptr<State>(m_state)](const DataChangeEvent& event) {
            if (const std::shared_ptr<State> alive = state.lock(); alive && changesFloor(event)) {
                ++alive->generation;
                alive->cached.reset();
            }
        });
}

bool LanTablesCache::changesFloor(const DataChangeEvent& event)
{
    switch (event.domain) {
    case DataDomain::tables:
    case DataDomain::orders:
    case DataDomain::waiters:
    case DataDomain::sales:
        return true;
    default:
        return false;
    }
}

void LanTablesCache::invalidate()
{
    ++m_state->generation;
    m_state->cached.reset();
}

QCoro::Task<QByteArray> LanTablesCache::data()
{
    // The local pointer keeps the state alive if the cache is destroyed while this coroutine
    // waits.
    const std::shared_ptr<State> state = m_state;
    if (state->cached) {
        co_return *state->cached;
    }
    // A read begun before a change is not joined: with one running for generation 4 and the
    // counter now at 5, a second read starts.
    if (!state->reading || state->readingGeneration != state->generation) {
        runDetached(u"LanTablesCache.read"_s, read(state, state->generation));
    }
    // Copied before waiting, because read() resets `reading` when it ends.
    const QFuture<QByteArray> reading = *state->reading;
    co_return co_await reading;
}

QCoro::Task<> LanTablesCache::read(std::shared_ptr<State> state, quint64 generation)
{
    auto promise = std::make_shared<QPromise<QByteArray>>();
    promise->start();
    state->reading = promise->future();
    state->readingGeneration = generation;
    try {
        const QList<TableWithOrder> rows = co_await state->tables.listTablesWithOrders();
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const TableWithOrder& row : rows) {
            list.push_back(tableJson(row));
        }
        // Invalid UTF-8 is replaced, where the default handler would throw and fail the whole
        // list.
        const QByteArray text = QByteArray::fromStdString(
            list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
        // After a change during the read, those already waiting still get this text, but it is not
        // cached.
        if (state->generation == generation) {
            state->cached = text;
        }
        promise->addResult(text);
    } catch (...) {
        promise->setException(std::current_exception());
    }
    promise->finish();
    // An older read that ends late must not clear the future of a newer one.
    if (state->readingGeneration == generation) {
        state->reading.reset();
    }
}

} // namespace zavod
