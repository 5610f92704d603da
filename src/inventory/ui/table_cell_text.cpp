/*
 * Gives a table cell's text its font, line limit and tool tip, and asks for slightly more width
 * than measured.
 */
#include "inventory/ui/table_cell_text.h"

#include "core/ui/theme.h"

namespace zavod {

TableCellText::TableCellText(const QString& text, int maxLines, QWidget* parent)
    : AutoDirectionText(text, parent)
{
    setFont(activeTheme().font(activeTheme().dataTable.cellTextSize));
    setMaxLines(maxLines);
    setElide(true);
    setToolTip(text);
}

QSize TableCellText::sizeHint() const
{
    QSize size = AutoDirectionText::sizeHint();
    // Based on the font, so the spare room grows with the text size.
    size.rwidth() += QFontMetrics(font()).averageCharWidth();
    return size;
}

} // namespace zavod
