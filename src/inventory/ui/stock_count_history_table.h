#pragma once

#include "core/debouncer.h"

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

namespace zavod {

class AppDataTable;
class InventoryController;

// The past and running stock counts, newest first, one page at a time.
class StockCountHistoryTable : public QWidget {
    Q_OBJECT
public:
    explicit StockCountHistoryTable(InventoryController& controller, QWidget* parent = nullptr);

    AppDataTable* table() const { return m_table; }

private:
    void render();

    QPointer<InventoryController> m_controller;
    AppDataTable* m_table;
    std::vector<QPropertyNotifier> m_watches;
    // A load changes rows, total and page one after the other: they are drawn once.
    Debouncer m_render{std::chrono::milliseconds(0)};
};

} // namespace zavod
