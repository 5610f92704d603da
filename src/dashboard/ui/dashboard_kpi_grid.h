#pragma once

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace zavod {

class DashboardKpiCard;

// The KPI cards in balanced rows: as many columns of at least 230 pixels as the width allows,
// 12 pixels apart; the cells of a short last row stay empty.
class DashboardKpiGrid : public QWidget {
    Q_OBJECT
public:
    explicit DashboardKpiGrid(QWidget* parent = nullptr);

    // Takes the cards over (the earlier ones are deleted).
    void setCards(const QList<DashboardKpiCard*>& cards);
    const QList<DashboardKpiCard*>& cards() const { return m_cards; }
    int cardsPerRow() const { return m_perRow; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int width);

    QList<DashboardKpiCard*> m_cards;
    QVBoxLayout* m_rows;
    int m_perRow = 0;
};

} // namespace zavod
