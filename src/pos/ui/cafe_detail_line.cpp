/*
 * Builds one row from a small icon and an eliding text label, and gives the label all the width
 * the icon does not need.
 */
#include "pos/ui/cafe_detail_line.h"

#include "core/ui/auto_direction_text.h"
#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"
#include "pos/ui/till_look.h"

#include <QHBoxLayout>

namespace zavod {

CafeDetailLine::CafeDetailLine(IconGlyph glyph, const QString& text, int maxLines, QWidget* parent)
    : QWidget(parent)
{
    auto* icon
        = new GlyphView(glyph, 15, [](const AppTheme& theme) { return theme.scheme.onSurfaceVariant; });
    m_label = new AutoDirectionText(text);
    m_label->setFont(till::font(12.5));
    m_label->setMaxLines(maxLines);
    m_label->setElide(true);
    m_label->setColor(activeTheme().scheme.onSurfaceVariant);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Aligned to the top, the icon stays beside the first line when the text wraps.
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(m_label, 1);
}

} // namespace zavod
