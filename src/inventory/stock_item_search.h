#pragma once

#include "core/debouncer.h"
#include "inventory/stock_item.h"

#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace zavod {

// The search behind the product picker: typing restarts a 300 ms wait, then the trimmed text is
// searched; only the answer for the latest text searched replaces the results, so a slow answer
// for an older text never overwrites a newer list. Destroying it (closing the picker) cancels a
// pending search and drops answers still under way. UI thread only.
class StockItemSearch : public QObject {
    Q_OBJECT
public:
    using SearchFunction = std::function<QCoro::Task<QList<StockItem>>(QString)>;
    static constexpr std::chrono::milliseconds kQuietTime{300};

    explicit StockItemSearch(SearchFunction search, QObject* parent = nullptr);

    QProperty<QList<StockItem>> results;
    QProperty<bool> loading{false};

    // Each call restarts the wait; when it ends, the text (trimmed) is searched.
    void textChanged(const QString& text);
    // Searches `text` (trimmed) at once, dropping a pending search.
    QCoro::Task<> search(QString text);
    void cancel() { m_debouncer.cancel(); }
    bool isPending() const { return m_debouncer.isPending(); }

private:
    SearchFunction m_search;
    Debouncer m_debouncer{kQuietTime};
    QString m_latest;
};

} // namespace zavod
