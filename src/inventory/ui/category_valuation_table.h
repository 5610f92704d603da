#pragma once

#include "inventory/stock_valuation.h"

#include <QFrame>
#include <QList>

#include <array>

namespace zavod {

// The valuation by category as a card: a header row and every category's row at once, each
// underlined by a thin divider. Category, products, units, cost, retail and profit share the
// width 3 : 2 : 2 : 3 : 3 : 3.
class CategoryValuationTable : public QFrame {
    Q_OBJECT
public:
    static constexpr std::array<int, 6> kShares{3, 2, 2, 3, 3, 3};
    // Green, as profit is shown elsewhere.
    static inline const QColor kProfitColor{0x2E, 0x7D, 0x32};

    explicit CategoryValuationTable(const QList<CategoryStockValue>& rows, QWidget* parent = nullptr);

    // The cells of the header (row 0) and of each category, in column order.
    const QList<QList<QWidget*>>& cells() const { return m_cells; }
    // The text of a cell; row 0 is the header.
    QString cellText(int row, int column) const;

private:
    QList<QList<QWidget*>> m_cells;
};

} // namespace zavod
