#pragma once

#include "reports/chart_painting.h"

namespace zavod {

// How long the dashboard's charts take to grow to new values.
inline constexpr int kChartAnimationMs = 150;

// The dashboard's charts in the active theme: its colours, the profit green and the interface
// font.
ChartStyle dashboardChartStyle();

} // namespace zavod
