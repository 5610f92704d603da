#pragma once

#include "core/load_sequence.h"
#include "inventory/inventory_audit.h"
#include "inventory/inventory_audit_repository.h"

#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

class DatabaseService;

// The stock count tab of the inventory screen: the count in progress with its lines, the history
// of counts, and starting, recording, completing and cancelling a count, each checked, run under
// the screen's `busy` and announced by notification. Owned by `InventoryController`, which loads
// it when the tab opens and on every change. UI thread only.
class StockCountController : public QObject {
    Q_OBJECT
public:
    static constexpr int kHistoryPageSize = 50;

    // `busy` is the screen's flag, which lives as long as this controller.
    StockCountController(DatabaseService& db, QProperty<bool>& busy, QObject* parent = nullptr);

    // The count in progress, or none; a new count starts only while this is none.
    QProperty<std::optional<InventoryAudit>> currentAudit;
    // One page of every count, newest first.
    QProperty<QList<InventoryAudit>> auditHistory;
    QProperty<int> historyTotal{0};
    QProperty<int> historyPage{1};
    // One page of the current count's lines matching the search and the filter.
    QProperty<QList<InventoryAuditItem>> auditLines;
    QProperty<int> linesTotal{0};
    QProperty<int> linesPage{1};
    QProperty<QString> lineSearch;
    QProperty<bool> uncountedOnly{false};

    // Drops the answers of the loads still under way.
    void close();

    // --- true only when the count changed; refusals are shown, not thrown ---
    // A new count of the category's active items (all items for none) by the signed-in user.
    QCoro::Task<bool> startAudit(std::optional<QString> categoryId, QString notes);
    // Stores the count of one line of the current count, then reloads its page.
    QCoro::Task<bool> recordCount(InventoryAuditItem line, double counted);
    QCoro::Task<bool> completeAudit(bool reconcile);
    QCoro::Task<bool> cancelAudit();

    // The current count, its lines and the history, as the stock count tab shows them. Throws;
    // the callers guard.
    QCoro::Task<> loadAudits();
    // The newest count in progress becomes the current one. Throws.
    QCoro::Task<> loadCurrentAudit();
    // Each reports its own failure; the newest request of each list wins.
    QCoro::Task<> loadAuditHistory(int page);
    QCoro::Task<> loadAuditLines(int page);
    // Store the value and show the lines from page 1.
    QCoro::Task<> setAuditSearch(QString text);
    QCoro::Task<> setUncountedOnly(bool on);

private:
    QCoro::Task<> fetchAuditHistory(int page);
    QCoro::Task<> fetchAuditLines(int page);
    void clearAuditLines();

    InventoryAuditRepository m_audits;
    QProperty<bool>& m_busy;
    LoadSequence m_historyLoads;
    LoadSequence m_lineLoads;
    // The page each list last asked for. A change-event reload asks for it again rather than for
    // the page on show, so a reload that starts while a page request is out cannot undo it.
    int m_historyWanted = 1;
    int m_linesWanted = 1;
};

} // namespace zavod
