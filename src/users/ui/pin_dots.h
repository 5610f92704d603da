#pragma once

#include <QVariantAnimation>
#include <QWidget>

#include <array>

namespace zavod {

// Six dots in a row: as many filled as digits were typed, the rest outlined. Each dot fills or
// empties over 120 ms.
class PinDots : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDotCount = 6;
    static constexpr int kFadeMs = 120;

    explicit PinDots(QWidget* parent = nullptr);

    void setFilledCount(int count);
    int filledCount() const { return m_filled; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_filled = 0;
    std::array<qreal, kDotCount> m_levels{};
    std::array<qreal, kDotCount> m_targets{};
    std::array<QVariantAnimation*, kDotCount> m_fades{};
};

} // namespace zavod
