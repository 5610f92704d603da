#pragma once

#include "core/debouncer.h"
#include "inventory/inventory_audit.h"

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <vector>

namespace zavod {

class AppDataTable;
class FilterChip;
class InventoryController;
class StockCountToolbar;

// Shown while a stock count runs: its toolbar over the table of its lines, with the search, the
// uncounted-only filter and, on every row, the button that enters the line's count.
class StockCountInProgressView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumTableWidth = 860;
    static constexpr int kEntryColumnWidth = 56;

    explicit StockCountInProgressView(InventoryController& controller, QWidget* parent = nullptr);

    StockCountToolbar* toolbar() const { return m_toolbar; }
    AppDataTable* table() const { return m_table; }
    FilterChip* uncountedChip() const { return m_uncounted; }
    // Opens the count dialog for `line` and stores what it gives.
    QCoro::Task<> enterCount(InventoryAuditItem line);

private:
    void render();
    QWidget* entryButton(const InventoryAuditItem& line);

    QPointer<InventoryController> m_controller;
    StockCountToolbar* m_toolbar;
    AppDataTable* m_table;
    FilterChip* m_uncounted;
    std::vector<QPropertyNotifier> m_watches;
    // A load changes rows, total and page one after the other: they are drawn once.
    Debouncer m_render{std::chrono::milliseconds(0)};
};

} // namespace zavod
