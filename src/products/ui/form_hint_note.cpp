/*
 * Lays out an icon beside a wrapping text, both coloured by the warning flag. restyle() applies
 * the flag and the active theme, and runs at construction, when the flag changes and on a palette
 * change.
 */
#include "products/ui/form_hint_note.h"

#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace zavod {

namespace {

constexpr int kIconSize = 16;
constexpr int kTextSize = 12;

} // namespace

FormHintNote::FormHintNote(const QString& text, IconGlyph icon, bool warning, QWidget* parent)
    : QWidget(parent)
    , m_warning(warning)
{
    // Reads m_warning when it is called, so a changed flag needs only a repaint of the icon, not a
    // new GlyphView.
    m_icon = new GlyphView(icon, kIconSize, [this](const AppTheme& theme) {
        return m_warning ? warningColor(theme) : theme.scheme.onSurfaceVariant;
    });
    m_text = new QLabel(text);
    m_text->setWordWrap(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    restyle();
}

QString FormHintNote::text() const
{
    return m_text->text();
}

void FormHintNote::setText(const QString& text)
{
    m_text->setText(text);
}

void FormHintNote::setWarning(bool warning)
{
    if (m_warning == warning) {
        return;
    }
    m_warning = warning;
    restyle();
}

void FormHintNote::setGlyph(IconGlyph icon)
{
    m_icon->setGlyph(icon);
}

QColor FormHintNote::warningColor(const AppTheme& theme)
{
    return theme.isDark() ? QColor(0xFF, 0xCC, 0x80) : QColor(0x9A, 0x5B, 0x00);
}

void FormHintNote::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A theme switch sends a palette change: the text takes the new theme's colour.
    if (event->type() == QEvent::PaletteChange) {
        // Cannot loop: restyle() sets the palette of the child label, not of this widget.
        restyle();
    }
}

void FormHintNote::restyle()
{
    const AppTheme& theme = activeTheme();
    // The font is set along with the colour, because a warning is also bold.
    m_text->setFont(theme.font(kTextSize, m_warning ? QFont::Bold : QFont::Normal));
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, m_warning ? warningColor(theme) : theme.scheme.onSurfaceVariant);
    m_text->setPalette(palette);
    m_icon->update();
}

} // namespace zavod
