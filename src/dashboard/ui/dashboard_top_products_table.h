#pragma once

#include "reports/sales_stats.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>

namespace zavod {

// The best sellers of the range: position, name, quantity, revenue and profit (red below 0);
// each row opens the products screen when a tap action is given.
class DashboardTopProductsTable : public QWidget {
    Q_OBJECT
public:
    DashboardTopProductsTable(
        const QList<TopProductRow>& rows, std::function<void()> tap = {}, QWidget* parent = nullptr);

    // The rows' widgets, top to bottom.
    QList<QWidget*> rowWidgets() const { return m_rows; }

private:
    QList<QWidget*> m_rows;
};

} // namespace zavod
