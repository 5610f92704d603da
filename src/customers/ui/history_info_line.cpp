/*
 * Lays out a fixed-size icon beside a wrapping label that takes the remaining width, and reads the
 * text back from that label.
 */
#include "customers/ui/history_info_line.h"

#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace zavod {

HistoryInfoLine::HistoryInfoLine(IconGlyph glyph, const QString& text, QWidget* parent)
    : QWidget(parent)
{
    auto* icon = new GlyphView(glyph, 16, [](const AppTheme& t) { return t.scheme.onSurfaceVariant; });
    m_text = new QLabel(text);
    m_text->setWordWrap(true);
    m_text->setFont(activeTheme().font(13));
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Top alignment keeps the icon beside the first line when the text wraps onto several.
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
}

QString HistoryInfoLine::text() const
{
    return m_text->text();
}

} // namespace zavod
