#pragma once

#include "core/ui/stat_card_grid.h"

namespace zavod {

// The figures of the open shift as rows of equal cards: five a row from 1100 px, three from
// 760 px, else two, with 12 px between cards and rows.
class ShiftStatGrid : public StatCardGrid {
    Q_OBJECT
public:
    static constexpr int kFiveFrom = 1100;
    static constexpr int kThreeFrom = 760;

    explicit ShiftStatGrid(QWidget* parent = nullptr);

    static int columnsFor(int width);
};

} // namespace zavod
