/*
 * Searches products as the text changes and hands the picked one on. `setText` and `pick` both
 * raise the request number, so an answer that arrives after a newer text or a pick is dropped.
 * `pickFirst` during a search only marks the running request, and `setText` then picks the first
 * result when its answer comes.
 */
#include "purchases/purchase_product_search.h"

#include "core/async.h"

#include <QPointer>

namespace zavod {

using namespace Qt::StringLiterals;

PurchaseProductSearch::PurchaseProductSearch(Search search, Pick pick, QObject* parent)
    : QObject(parent)
    , m_search(std::move(search))
    , m_pick(std::move(pick))
{
}

QCoro::Task<> PurchaseProductSearch::setText(QString text)
{
    const int request = ++m_requests;
    m_text = text;
    m_pickOnAnswer = 0;
    if (text.trimmed().isEmpty()) {
        m_results.clear();
        m_searching = false;
        Q_EMIT changed();
        co_return;
    }
    m_searching = true;
    Q_EMIT changed();
    QPointer<PurchaseProductSearch> self(this);
    QList<PurchasePickItem> found;
    if (m_search) {
        found = co_await m_search(text);
    }
    // The object may be gone after the wait, so this is checked before any member is read.
    if (!stillAlive(self) || m_requests != request) {
        co_return;
    }
    m_results = std::move(found);
    m_searching = false;
    Q_EMIT changed();
    if (m_pickOnAnswer == request && !m_results.isEmpty()) {
        m_pickOnAnswer = 0;
        co_await pick(m_results.first());
    }
}

// Takes the item by value, because it may come from `m_results`, which is cleared before the item
// is passed on.
QCoro::Task<> PurchaseProductSearch::pick(PurchasePickItem item)
{
    ++m_requests;
    m_pickOnAnswer = 0;
    m_text.clear();
    m_results.clear();
    m_searching = false;
    Q_EMIT clearRequested();
    Q_EMIT changed();
    QPointer<PurchaseProductSearch> self(this);
    if (m_pick) {
        co_await m_pick(std::move(item));
    }
    if (stillAlive(self)) {
        Q_EMIT focusRequested();
    }
}

QCoro::Task<> PurchaseProductSearch::pickFirst()
{
    if (m_text.trimmed().isEmpty()) {
        co_return;
    }
    if (m_searching) {
        m_pickOnAnswer = m_requests;
        co_return;
    }
    if (!m_results.isEmpty()) {
        co_await pick(m_results.first());
    }
}

} // namespace zavod
