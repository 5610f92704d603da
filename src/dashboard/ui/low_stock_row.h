#pragma once

#include "inventory/stock_item.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace zavod {

// One low item: a status icon (red when out of stock, orange otherwise), its name above its
// low-stock level, and a badge with what is left.
class LowStockRow : public QWidget {
    Q_OBJECT
public:
    static inline const QColor kWarning{0xEF, 0x6C, 0x00};
    static inline const QColor kDanger{0xC6, 0x28, 0x28};

    explicit LowStockRow(const StockItem& item, std::function<void()> tap = {}, QWidget* parent = nullptr);

    bool isOutOfStock() const { return m_outOfStock; }
    QString badgeText() const;
    QColor statusColor() const { return m_outOfStock ? kDanger : kWarning; }
    bool isTappable() const { return static_cast<bool>(m_tap); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_tap;
    bool m_outOfStock;
    QLabel* m_badge;
};

} // namespace zavod
