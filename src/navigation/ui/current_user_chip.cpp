/*
 * Paints the signed-in user's name and role as a small bordered chip. The label is kept nowhere:
 * text() builds it from the session at each call, and the size, the painting, the tool tip and the
 * accessible name all start from it. A change of user calls refresh, which renews those texts and
 * asks for a new layout and a repaint.
 */
#include "navigation/ui/current_user_chip.h"

#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "users/session_service.h"

#include <QPainter>
#include <QTextOption>

namespace zavod {

using namespace Qt::StringLiterals;

CurrentUserChip::CurrentUserChip(QWidget* parent)
    : QWidget(parent)
    , m_session(findSessionService())
{
    setObjectName(u"currentUserChip"_s);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // With no session service text() stays empty, so the chip simply has no size.
    if (m_session) {
        connect(m_session, &SessionService::currentUserChanged, this, &CurrentUserChip::refresh);
    }
    refresh();
}

QString CurrentUserChip::text() const
{
    const std::optional<User> user = m_session ? m_session->currentUser() : std::nullopt;
    if (!user) {
        return {};
    }
    return user->fullName + u" · "_s + userRoleLabel(user->role);
}

void CurrentUserChip::refresh()
{
    setAccessibleName(text());
    setToolTip(text());
    // The size policy is fixed, so the width comes from sizeHint; a repaint alone would squeeze a
    // longer name into the old width.
    updateGeometry();
    update();
}

QSize CurrentUserChip::sizeHint() const
{
    const QString label = text();
    if (label.isEmpty()) {
        return {0, 0};
    }
    const QFontMetrics metrics(activeTheme().font(kTextSize, QFont::Medium));
    const int contentHeight = qMax(kGlyphSize, metrics.height());
    // The last pixel is slack for the text. A label 100 px wide gives 20 + 16 + 6 + 100 + 1 = 143;
    // one of 250 px gives 293 and is capped at 280.
    const int natural = 2 * kPaddingHorizontal + kGlyphSize + kGap + metrics.horizontalAdvance(label) + 1;
    return {qMin(natural, kMaxWidth), 2 * kPaddingVertical + contentHeight};
}

void CurrentUserChip::paintEvent(QPaintEvent*)
{
    const QString label = text();
    if (label.isEmpty()) {
        return;
    }
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme.scheme.outlineVariant, 1.0));
    painter.setBrush(theme.scheme.surfaceContainerLow);
    // The half-pixel inset centres the one-pixel pen on the outermost pixels instead of letting it
    // be clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRect inner
        = rect().adjusted(kPaddingHorizontal, kPaddingVertical, -kPaddingHorizontal, -kPaddingVertical);
    // QRect::right() is the last pixel inside, hence the + 1. In a chip 143 px wide the
    // right-to-left glyph starts at 132 + 1 - 16 = 117.
    const int glyphX = rtl ? inner.right() + 1 - kGlyphSize : inner.left();
    paintGlyph(painter,
        QRectF(glyphX, inner.top() + (inner.height() - kGlyphSize) / 2.0, kGlyphSize, kGlyphSize),
        IconGlyph::person, theme.scheme.onSurfaceVariant);
    const QRect textRect = inner.adjusted(rtl ? 0 : kGlyphSize + kGap, 0, rtl ? -(kGlyphSize + kGap) : 0, 0);
    painter.setFont(theme.font(kTextSize, QFont::Medium));
    painter.setPen(theme.scheme.onSurface);
    // Name, then role, in the screen's reading order, even for a Latin name in an Arabic screen.
    QTextOption option(Qt::AlignLeading | Qt::AlignVCenter);
    option.setTextDirection(layoutDirection());
    option.setWrapMode(QTextOption::NoWrap);
    const QString shown = QFontMetrics(painter.font()).elidedText(label, Qt::ElideRight, textRect.width());
    painter.drawText(textRect, shown, option);
}

} // namespace zavod
