/*
 * Shows a glyph as a button that runs one stored action and enables itself when given one; the
 * icon is built again whenever its colour or the palette changes.
 */
#include "core/ui/tooltip_icon_button.h"

#include "core/ui/icons.h"
#include "core/ui/theme.h"

#include <QEvent>

namespace zavod {

namespace {

constexpr int kIconSize = 18;
constexpr int kMinimumSize = 32;

} // namespace

TooltipIconButton::TooltipIconButton(IconGlyph glyph, const QString& tooltip, QWidget* parent)
    : QToolButton(parent)
    , m_glyph(glyph)
{
    setToolTip(tooltip);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(kIconSize, kIconSize));
    setMinimumSize(kMinimumSize, kMinimumSize);
    // No action is set yet; `setAction` enables the button.
    setEnabled(false);
    updateIcon();
    connect(this, &QToolButton::clicked, this, [this] {
        if (m_action) {
            m_action();
        }
    });
}

void TooltipIconButton::setAction(std::function<void()> action)
{
    m_action = std::move(action);
    setEnabled(static_cast<bool>(m_action));
}

void TooltipIconButton::setColor(std::optional<QColor> color)
{
    m_color = color;
    updateIcon();
}

void TooltipIconButton::changeEvent(QEvent* event)
{
    QToolButton::changeEvent(event);
    // The colour goes into the icon when it is built, so a new palette does not reach the glyph
    // until `updateIcon` runs again.
    if (event->type() == QEvent::PaletteChange) {
        updateIcon();
    }
}

void TooltipIconButton::updateIcon()
{
    setIcon(glyphIcon(m_glyph, m_color.value_or(activeTheme().scheme.onSurfaceVariant)));
}

} // namespace zavod
