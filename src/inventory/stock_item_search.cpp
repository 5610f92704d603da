/*
 * Waits for typing to settle, runs the search function it was given and publishes the answer if
 * `m_latest` still holds the same text.
 */
#include "inventory/stock_item_search.h"

#include "core/async.h"

#include <QPointer>

namespace zavod {

using namespace Qt::StringLiterals;

StockItemSearch::StockItemSearch(SearchFunction search, QObject* parent)
    : QObject(parent)
    , m_search(std::move(search))
{
}

void StockItemSearch::textChanged(const QString& text)
{
    m_debouncer.run([this, text] { runDetached(u"StockItemSearch.search"_s, search(text)); });
}

QCoro::Task<> StockItemSearch::search(QString text)
{
    m_debouncer.cancel();
    const QString trimmed = text.trimmed();
    m_latest = trimmed;
    loading = true;
    QPointer<StockItemSearch> self(this);
    QList<StockItem> found = co_await m_search(trimmed);
    // An outdated answer leaves `loading` on, because the newer search is the one that clears it.
    if (!stillAlive(self) || m_latest != trimmed) {
        co_return;
    }
    results = std::move(found);
    loading = false;
}

} // namespace zavod
