#pragma once

#include "cafe/table_card_content.h"
#include "cafe/table_with_order.h"

#include <QColor>
#include <QDateTime>
#include <QWidget>

class QMenu;
class QToolButton;
class QVariantAnimation;

namespace zavod {

// One table of the floor: filled with its status colour and drawn in white while it has an open
// order, on the plain surface with a thin border while it is free. Its name, people line, total
// and time are painted centred and scaled down to fit the square. A tap opens the table; the
// corner button offers the card's menu. The card is kept and updated in place across reloads:
// `setTable` repaints only when what it shows changed, `setClock` renews only the times.
class TableCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 180;
    static constexpr int kColourMs = 200;

    explicit TableCard(QWidget* parent = nullptr);

    void setTable(const TableWithOrder& table, const QDateTime& clock);
    void setClock(const QDateTime& clock);

    const TableWithOrder& table() const { return m_table; }
    const TableCardContent& content() const { return m_content; }
    QColor fillColour() const { return m_fill; }
    QToolButton* menuButton() const { return m_menuButton; }
    // The menu as it would open now; the caller owns it.
    QMenu* buildMenu(QWidget* parent) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void actionRequested(TableCardAction action);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QColor targetFill() const;
    void applyColours(bool animate);
    void placeMenuButton();
    void openMenu();

    TableWithOrder m_table;
    TableCardContent m_content;
    QColor m_fill;
    QVariantAnimation* m_colour;
    QToolButton* m_menuButton;
};

} // namespace zavod
