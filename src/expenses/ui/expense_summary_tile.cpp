/*
 * Fixes the card's width, and keeps the title for the tooltip and for callers to read.
 */
#include "expenses/ui/expense_summary_tile.h"

namespace zavod {

ExpenseSummaryTile::ExpenseSummaryTile(
    const QString& title, const QString& value, IconGlyph glyph, QWidget* parent)
    : StatCard(title, value, glyph, parent)
    , m_title(title)
{
    setFixedWidth(kWidth);
    setToolTip(title);
}

} // namespace zavod
