#pragma once

#include "core/debouncer.h"
#include "sales/sale.h"

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

namespace zavod {

class AppDataTable;
class SalesHistoryController;

// The invoices of the current page with their search field: a tap on a row opens that sale beside
// the list, and the open sale's row shows selected. Scrolls sideways below 1000 px.
class InvoicesTable : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumTableWidth = 1000;

    explicit InvoicesTable(SalesHistoryController& controller, QWidget* parent = nullptr);

    AppDataTable* table() const { return m_table; }

private:
    void scheduleRender();
    void render();
    void renderEmptyState();
    QWidget* invoiceCell(const Sale& sale) const;

    QPointer<SalesHistoryController> m_controller;
    AppDataTable* m_table;
    std::vector<QPropertyNotifier> m_watches;
    Debouncer m_render{std::chrono::milliseconds(0)};
};

} // namespace zavod
