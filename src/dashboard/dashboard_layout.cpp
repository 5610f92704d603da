/*
 * Derives the card columns and the wide or narrow layout from a width in pixels.
 */
#include "dashboard/dashboard_layout.h"

#include <algorithm>

namespace zavod {

int kpiCardsPerRow(int cards, int width)
{
    if (cards <= 0) {
        return 0;
    }
    // Five cards in 1000 pixels: 4 columns fit, which takes 2 rows, so each row holds 3 and the
    // cards fall 3 + 2 instead of 4 + 1. The lower bound of 1 keeps the divisions valid in a very
    // narrow window.
    const int columns = std::clamp(width / kKpiMinCardWidth, 1, cards);
    const int rows = (cards + columns - 1) / columns;
    return (cards + rows - 1) / rows;
}

bool isWideDashboard(int width)
{
    return width >= kDashboardWideWidth;
}

} // namespace zavod
