/*
 * Builds the dashboard's chart style from the active theme's colours and font. The theme is read
 * at each call, so a style obtained before a theme change has to be requested again to follow it.
 */
#include "dashboard/ui/chart_style.h"

#include "core/ui/theme.h"

namespace zavod {

namespace {

// A fixed colour outside the scheme: the second series stays green whatever theme is active.
const QColor kProfitGreen(0x2E, 0x7D, 0x32);

} // namespace

ChartStyle dashboardChartStyle()
{
    const AppTheme& theme = activeTheme();
    const ColorScheme& scheme = theme.scheme;
    return {
        .colors = {
            .series = scheme.primary,
            .secondSeries = kProfitGreen,
            .onSeries = Qt::white,
            .grid = scheme.outlineVariant,
            .axisText = scheme.onSurfaceVariant,
            .guide = scheme.outline,
            .background = scheme.surface,
            .tooltip = scheme.inverseSurface,
            .onTooltip = scheme.onInverseSurface,
        },
        .font = theme.font(12),
    };
}

} // namespace zavod
