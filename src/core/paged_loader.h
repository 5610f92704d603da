#pragma once

#include "core/guard.h"
#include "core/load_sequence.h"
#include "core/page_summary.h"

#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <concepts>
#include <optional>
#include <utility>

namespace zavod {

// Reads `page` through `fetch` (called with a 1-based page number, giving a page result with
// `items`, `total` over all pages and `page`, the page actually used). When that page lies past
// the end while rows remain (its last row was deactivated or deleted since it was shown), reads
// the new last page instead. `fetch` is called at most twice and is kept for the whole read.
template <typename Page, typename F>
requires std::invocable<F&, int> QCoro::Task<Page> fetchPageOrLast(F fetch, int page, int pageSize)
{
    Page result = co_await fetch(page);
    if (result.items.isEmpty() && result.total > 0 && result.page > 1) {
        const int last = summarizePage(result.total, result.page, pageSize).pageCount;
        result = co_await fetch(last);
    }
    co_return result;
}

// The page loads of a paged list screen: each load runs under `guard`, falls back to the last
// page when it ran past the end, and only the newest load gives its page; the loading flag stays
// up until the last overlapping load has ended. A member of its controller. UI thread only.
template <typename Page> class PagedLoader {
public:
    // `loading` (optional) must be a member of the same owner.
    PagedLoader(int pageSize, QProperty<bool>* loading = nullptr)
        : m_pageSize(pageSize)
        , m_loads(loading)
    {
    }

    int pageSize() const { return m_pageSize; }

    // The page read for `owner`, or nothing when the read failed (already shown as an error
    // titled `errorTitle`), when a newer load began meanwhile, when the loads were invalidated or
    // when `owner` is gone.
    template <typename F>
    requires std::invocable<F&, int> QCoro::Task<std::optional<Page>> load(
        QObject* owner, int page, F fetch, QString errorTitle)
    {
        return run(QPointer<QObject>(owner), m_loads.begin(), std::move(fetch), page, m_pageSize,
            std::move(errorTitle));
    }

    // Loads still under way give nothing, as when the screen closes.
    void invalidate() { m_loads.invalidate(); }

private:
    template <typename F>
    static QCoro::Task<std::optional<Page>> run(
        QPointer<QObject> owner, LoadTicket ticket, F fetch, int page, int pageSize, QString errorTitle)
    {
        std::optional<Page> result = co_await guard(
            owner.data(), [fetch, page, pageSize] { return fetchPageOrLast<Page>(fetch, page, pageSize); },
            std::move(errorTitle));
        if (!owner || !ticket.isCurrent()) {
            co_return std::nullopt;
        }
        co_return result;
    }

    int m_pageSize;
    LoadSequence m_loads;
};

} // namespace zavod
