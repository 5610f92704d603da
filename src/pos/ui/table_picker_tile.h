#pragma once

#include "cafe/table_with_order.h"

#include <QWidget>

#include <functional>

namespace zavod {

// One table of the till's table chooser: filled with its status colour while it has an open
// order (its total and waiter in white), else a plain surface with its seats; the table of the
// order in the cart has a thick primary border. A disabled tile is faded and ignores taps.
class TablePickerTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 170;
    static constexpr int kHeight = 112;

    TablePickerTile(TableWithOrder table, bool current, std::function<void()> onTap, bool enabled,
        QWidget* parent = nullptr);

    const TableWithOrder& table() const { return m_table; }
    bool isCurrent() const { return m_current; }
    bool isTappable() const { return m_tappable; }
    // The texts as drawn: the name, the total or seats line, and the waiter (empty when none).
    QString nameText() const { return m_table.table.name; }
    QString detailText() const;
    QString waiterText() const;
    // The fill and the border as painted (the border's width 0 when there is none).
    QColor fillColor() const;
    QColor borderColor() const;
    int borderWidth() const;
    // What a tap does; nothing while the tile is disabled.
    void tap();

    QSize sizeHint() const override { return {kMaxWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TableWithOrder m_table;
    bool m_current;
    std::function<void()> m_onTap;
    bool m_tappable;
};

} // namespace zavod
