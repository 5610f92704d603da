#pragma once

#include "core/debouncer.h"

#include <QColor>
#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

namespace zavod {

class AppDataTable;
class InventoryController;

// The active items at or under their low-stock level, lowest stock first, with the shortfall and
// the supplier of each item's latest purchase as a hint where to reorder; searchable and paged.
class LowStockTab : public QWidget {
    Q_OBJECT
public:
    static inline const QColor kLowStockColor{0x9A, 0x5B, 0x00};

    explicit LowStockTab(InventoryController& controller, QWidget* parent = nullptr);

    AppDataTable* table() const { return m_table; }

private:
    void scheduleRender();
    void render();

    QPointer<InventoryController> m_controller;
    AppDataTable* m_table;
    std::vector<QPropertyNotifier> m_watches;
    // A load changes rows, total, page and then each supplier: they are drawn once per burst.
    Debouncer m_render{std::chrono::milliseconds(0)};
};

} // namespace zavod
