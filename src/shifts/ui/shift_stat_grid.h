#pragma once

#include <QList>
#include <QWidget>

namespace zavod {

class StatCard;

// The figures of the open shift as rows of equal cards: five a row from 1100 px, three from
// 760 px, else two, with 12 px between cards and rows.
class ShiftStatGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 12;
    static constexpr int kFiveFrom = 1100;
    static constexpr int kThreeFrom = 760;

    explicit ShiftStatGrid(QWidget* parent = nullptr);

    // The grid takes ownership of the cards and places them in order.
    void setCards(const QList<StatCard*>& cards);
    const QList<StatCard*>& cards() const { return m_cards; }

    static int columnsFor(int width);
    static int cardWidthFor(int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int cardHeight() const;
    void place();

    QList<StatCard*> m_cards;
    int m_columns = 0;
};

} // namespace zavod
