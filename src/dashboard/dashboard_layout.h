#pragma once

namespace zavod {

// The dashboard's body is wide (chart cards side by side) from this many logical pixels.
inline constexpr int kDashboardWideWidth = 980;
inline constexpr int kKpiMinCardWidth = 230;

// How many KPI cards each row holds for `cards` cards in `width` pixels: as many columns of at
// least 230 pixels as fit (1..cards), then the rows balanced so that no row is much shorter.
int kpiCardsPerRow(int cards, int width);
bool isWideDashboard(int width);

} // namespace zavod
