/*
 * Paints a label on a rounded tint of its own colour and builds the ready-made role, status and
 * "You" badges. Everything derives from color(): fillColor() works out how the tint looks on the
 * theme's surface, textColor() picks an ink readable on that, and the paint code uses both the
 * tint and the ink. Colours, font and padding are looked up in the active theme on each call, not
 * stored.
 */
#include "users/ui/user_badges.h"

#include "core/color_contrast.h"
#include "core/translations.h"
#include "core/ui/theme.h"

#include <QPainter>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {
constexpr qreal kTintOpacity = 0.12;
const QColor kOwnerPurple{0x6A, 0x1B, 0x9A};
const QColor kManagerTeal{0x00, 0x69, 0x5C};
const QColor kCashierGrey{0x52, 0x52, 0x5B};
const QColor kActiveGreen{0x2E, 0x7D, 0x32};
const QColor kInactiveGrey{0x9E, 0x9E, 0x9E};
} // namespace

TintedBadge::TintedBadge(const QString& label, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent)
    , m_label(label)
    , m_color(color)
{
    // Keeps layouts from stretching the badge past its text; minimumSizeHint() equals sizeHint(),
    // so they do not squeeze it either.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor TintedBadge::color() const
{
    return m_color.value_or(activeTheme().scheme.primary);
}

QColor TintedBadge::fillColor() const
{
    return blendOver(color(), kTintOpacity, activeTheme().scheme.surface);
}

QColor TintedBadge::textColor() const
{
    return readableInk(color(), fillColor());
}

QFont TintedBadge::labelFont() const
{
    const AppTheme& theme = activeTheme();
    return theme.font(theme.surfaces.chipTextSize, QFont::DemiBold);
}

QSize TintedBadge::sizeHint() const
{
    const SurfaceStyle& s = activeTheme().surfaces;
    const QFontMetrics metrics(labelFont());
    return {metrics.horizontalAdvance(m_label) + 2 * s.chipPaddingHorizontal,
        metrics.height() + 2 * s.chipPaddingVertical};
}

void TintedBadge::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    const QColor ink = color();
    const QColor text = textColor();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(ink, kTintOpacity));
    // The box keeps the hinted size even in a taller widget: with height 30 and a hint of 20 it
    // starts at y = 5, against the left edge.
    const QRectF box
        = QRectF(QPointF(0, 0), QSizeF(sizeHint())).translated(0, (height() - sizeHint().height()) / 2.0);
    painter.drawRoundedRect(box, theme.surfaces.chipRadius, theme.surfaces.chipRadius);
    painter.setPen(text);
    painter.setFont(labelFont());
    painter.drawText(box, Qt::AlignCenter, m_label);
}

std::optional<QColor> userRoleColor(UserRole role)
{
    switch (role) {
    case UserRole::owner:
        return kOwnerPurple;
    case UserRole::admin:
        // No fixed colour: color() then falls back to the theme's primary.
        return std::nullopt;
    case UserRole::manager:
        return kManagerTeal;
    case UserRole::cashier:
        return kCashierGrey;
    }
    return std::nullopt;
}

TintedBadge* makeUserRoleBadge(UserRole role)
{
    // The badge has no parent yet, so the caller must place it in a layout or give it one.
    return new TintedBadge(userRoleLabel(role), userRoleColor(role));
}

TintedBadge* makeUserStatusChip(bool active)
{
    return active ? new TintedBadge(trKey(u"users.statusActive"_s), kActiveGreen)
                  : new TintedBadge(trKey(u"users.statusInactive"_s), kInactiveGrey);
}

TintedBadge* makeYouBadge()
{
    return new TintedBadge(trKey(u"users.youBadge"_s), std::nullopt);
}

} // namespace zavod
