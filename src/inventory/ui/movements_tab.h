#pragma once

#include "core/debouncer.h"

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

namespace zavod {

class AppDataTable;
class InventoryController;
class MovementsFilterBar;

// The stock journal: the filter bar over one page of movements, newest first.
class MovementsTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumTableWidth = 980;

    explicit MovementsTab(InventoryController& controller, QWidget* parent = nullptr);

    MovementsFilterBar* filterBar() const { return m_filters; }
    AppDataTable* table() const { return m_table; }

private:
    void scheduleRender();
    void render();

    QPointer<InventoryController> m_controller;
    MovementsFilterBar* m_filters;
    AppDataTable* m_table;
    std::vector<QPropertyNotifier> m_watches;
    // A load changes names, rows, total and page one after the other: they are drawn once.
    Debouncer m_render{std::chrono::milliseconds(0)};
};

} // namespace zavod
