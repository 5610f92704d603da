#pragma once

#include <QList>
#include <QWidget>

#include <functional>

namespace zavod {

class StatCard;

// Figures as rows of equal cards, 12 px between cards and rows; how many sit in a row follows the
// width through the owner's rule.
class StatCardGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 12;
    // Cards per row at a width (1 or more).
    using ColumnRule = std::function<int(int width)>;

    // `preferredWidth` is the width the grid asks for before it has one.
    StatCardGrid(ColumnRule columnsFor, int preferredWidth, QWidget* parent = nullptr);

    // The grid takes ownership of the cards and places them in order.
    void setCards(const QList<StatCard*>& cards);
    const QList<StatCard*>& cards() const { return m_cards; }

    // (width − gaps) / cards per row.
    static int cardWidthFor(int width, int columns);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int cardHeight() const;
    void place();

    ColumnRule m_columnsFor;
    int m_preferredWidth;
    QList<StatCard*> m_cards;
    int m_columns = 0;
};

} // namespace zavod
