/*
 * Picks the cards per row from the width: 1100 gives 5, 1099 gives 3, 759 gives 2.
 */
#include "shifts/ui/shift_stat_grid.h"

namespace zavod {

ShiftStatGrid::ShiftStatGrid(QWidget* parent)
    : StatCardGrid(&ShiftStatGrid::columnsFor, kFiveFrom, parent)
{
}

int ShiftStatGrid::columnsFor(int width)
{
    if (width >= kFiveFrom) {
        return 5;
    }
    return width >= kThreeFrom ? 3 : 2;
}

} // namespace zavod
