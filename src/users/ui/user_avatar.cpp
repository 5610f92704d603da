/*
 * Paints the initials centred on a filled circle, reading the theme's colours at each paint, so
 * the setters just store a value and ask for a repaint.
 */
#include "users/ui/user_avatar.h"

#include "core/ui/theme.h"

#include <QPainter>

namespace zavod {

UserAvatar::UserAvatar(int diameter, QWidget* parent)
    : QWidget(parent)
    , m_diameter(diameter)
{
    setFixedSize(diameter, diameter);
}

void UserAvatar::setInitials(const QString& initials)
{
    m_initials = initials;
    update();
}

void UserAvatar::setMuted(bool muted)
{
    m_muted = muted;
    update();
}

void UserAvatar::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_muted ? theme.scheme.surfaceContainerHighest : theme.scheme.primaryContainer);
    painter.drawEllipse(QRectF(rect()));
    painter.setPen(m_muted ? theme.scheme.onSurfaceVariant : theme.scheme.onPrimaryContainer);
    // The text scales with the badge: a diameter of 40 gives 40 * 0.38 = 15.2, rounded to 15.
    painter.setFont(theme.font(qRound(m_diameter * 0.38), QFont::DemiBold));
    painter.drawText(rect(), Qt::AlignCenter, m_initials);
}

} // namespace zavod
